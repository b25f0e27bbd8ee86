// What a correction run reads when it starts, and what it needs from whatever drives it: a
// window, the batch command, the tests.
#pragma once

#include <optional>
#include <string>

#include "data/ListaMoja.h"
#include "data/Typy.h"
#include "gravity/Constants.h"
#include "outer/OuterZone.h"

namespace kestrum {

// A file of the run: the path it is opened by, and the name the user gave it, which the
// run's messages show.
struct RunFile {
    std::string path;
    std::string shown;
};

struct RunInputs {
    RunFile stations, terrain, mesh, result;
    // Numbers as the user gave them; RunHost::ToDouble converts them.
    std::string density = "2", radius = "50", flatRadius = "0";
    bool meshFile = false;      // the terrain comes from the mesh file, not the points
    bool mergeStations = true;  // stations join the terrain points, flattened around them
    bool preview = true;        // the triangles are shown before the stations are computed
    int band = 0;  // of an elevation raster given as the terrain, 1-based; 0 for its only one
    // Tables written beside the result file; empty for none.
    std::string csv, gpkg;
    // Write the resume data beside the result file, so that a stopped run can be continued.
    bool resumeData = false;
    // Continue the result file (and tables) from where an earlier run of the same inputs
    // and settings stopped, instead of asking to overwrite it.
    bool resume = false;
    // The outer zone: the terrain of a regional elevation raster beyond the reading radius
    // out to outerRadius (metres); an empty path for none.
    std::string regionalDem;
    int regionalBand = 0;
    double outerRadius = kOuterRadius;
    // Lower the terrain by the Earth's curvature; unset: on exactly when there is an outer
    // zone.
    std::optional<bool> curvature;
    // mGal: how far the outer zone's hierarchical sum may be from the sum of every triangle;
    // 0 sums every triangle.
    double tolerance = kOuterTolerance;

    // For callers without a window: paths as they are given (and shown), the terrain
    // points or the mesh, and no preview.
    static RunInputs ForFiles(const std::string& stations, const std::string& terrainOrMesh,
                              bool meshFile, const std::string& result);
    // The numbers as their shortest exact text, which the default conversion reads back
    // to the same doubles.
    RunInputs& WithNumbers(double density, double radius, double flatRadius);
};

// The directory and the file name joined with the platform's separator; a name that is a
// full path already stands for itself.
std::string JoinPath(const std::string& dir, const std::string& name);

class RunHost {
  public:
    virtual ~RunHost() = default;
    // A message with the run's fixed text; detail is an extra line (may be empty).
    virtual void Message(const std::string& text, const std::string& detail) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Shows the status line with this text.
    virtual void Status(const std::string&) {}
    // Sets the gauge (0..100).
    virtual void Progress(int) {}
    // Stations written of all, done of total: first with those an earlier run kept, then
    // after each station.
    virtual void StationsDone(int /*done*/, int /*total*/) {}
    // Converts a number the user gave. By default: "." as the decimal point, blanks around
    // it allowed, nothing else; a window converts in its locale instead.
    virtual bool ToDouble(const std::string& text, double& value);
    // Shows the triangles and returns when the user has closed the preview.
    virtual void Preview(const TListaMoja<TTripleDouble>&, const TListaMoja<Tmatrix3int>&) {}
    // True once the user has asked the program to close: the run stops after a station.
    virtual bool StopRequested() { return false; }
    // Called now and then while the run waits for work on other threads, so that a window
    // can repaint and take input.
    virtual void Idle() {}
};

enum class RunOutcome {
    Completed,  // every station written
    Stopped,    // a check or a reader stopped the run with a message; no result written
    Declined,   // the user refused to overwrite the result file
    Cancelled,  // the program is closing; the lines written so far stay
};

// Fixed texts of the run.
namespace texts {
inline constexpr const char* NotFound = "Nie znaleziono pliku:";
inline constexpr const char* Overwrite =
    "Plik wynikowy o tej nazwie istnieje\n\r         Czy nadpisać?";
inline constexpr const char* DensityConversion =
    "Błąd konwersji gęstości podanej w oknie na liczbę";
inline constexpr const char* RadiusConversion =
    "Błąd konwersji promienia podanego w oknie na liczbę";
inline constexpr const char* FlatRadiusConversion =
    "Błąd konwersji promienia do wypłaszczenia podanego w oknie na liczbę";
inline constexpr const char* RadiiOrder = "Promierń pominięcia większy od promienia sczytywania";
inline constexpr const char* RadiusNotPositive =
    "Promień sczytywania poprawki musi być większy od zera";
inline constexpr const char* FlatRadiusNegative = "Promień do wypłaszczenia nie może być ujemny";
inline constexpr const char* ResultIsInput = "Plik wynikowy jest jednym z plików wejściowych:";
inline constexpr const char* StationFileError = "Błąd w pliku pomiarowym";
inline constexpr const char* TerrainFileError = "Błąd w pliku terenowym";
inline constexpr const char* MeshFileRejected = "Błąd w pliku z trójkatami";
inline constexpr const char* AddingPoints = "Dodaję punkty w promieniu";
inline constexpr const char* Triangulating = "Liczę triangulację";
inline constexpr const char* TriangulationDone = "Triangulacja zakończona";
inline constexpr const char* ComputingCorrection = "Liczę poprawkę";
inline constexpr const char* Finished = "Obliczenia zakończone";
inline constexpr const char* CannotResume = "Nie można wznowić obliczeń";
inline constexpr const char* RegionalDemError = "Błąd w regionalnym modelu terenu";
inline constexpr const char* OuterRadiusTooSmall =
    "Promień strefy zewnętrznej musi być większy od promienia sczytywania";
inline constexpr const char* ComputingWithOuterZone = "Liczę poprawkę ze strefą zewnętrzną";
}  // namespace texts

}  // namespace kestrum
