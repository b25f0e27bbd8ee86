// The correction run without any window: what the run button does, from the file names and
// numbers of the window to the result file. A window, the batch command and the tests drive
// it through RunHost.
#pragma once

#include <string>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum {

class TDelaunay;

// The window's settings as the run reads them when it starts.
struct RunInputs {
    std::string DirLabelPlikPunktyTerenowe, EditPlikPunktyTerenowe;
    std::string DirLabelPlikTriangulacja, EditPlikTriangulacja;
    std::string DirLabelPlikPunkty, EditPlikPunkty;
    std::string DirLabelPlikWynikowy, EditPlikWynikowy;
    std::string EditRo = "2", EditPromien = "50", EditPromienPlaski = "0";
    bool CheckBoxTriangulacja = false;
    bool DodajDoGeodezji = true;
    bool CheckBoxRysujTrojkaty = true;
};

// What a run needs from whatever drives it.
class RunHost {
  public:
    virtual ~RunHost() = default;
    // A plain message box with the run's fixed text; detail is an extra line (may be empty).
    virtual void Message(const std::string& text, const std::string& detail) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Shows the status line with this text and lets the window repaint it.
    virtual void Status(const std::string& text) = 0;
    // Sets the gauge (0..100) and lets the window handle pending events.
    virtual void Progress(int percent) = 0;
    // Converts a number typed into the window, in the window's locale.
    virtual bool ToDouble(const std::string& text, double& value) = 0;
    // Shows the triangles and returns when the user has closed the preview.
    virtual void Preview(const TListaMoja<TTripleDouble>& points,
                         const TListaMoja<Tmatrix3int>& triangles) = 0;
    // True once the user has asked the program to close: the run stops after a station.
    virtual bool StopRequested() { return false; }
    // Called now and then while the run waits for work on other threads, so that the
    // window can repaint and take input.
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
}  // namespace texts

inline constexpr double G = 0.006674;

// The state a run keeps between runs (fields of the main window) and the run's stages.
class Engine {
  public:
    TListaMoja<Tmatrix3int> ListaTrojkatow;
    TListaMoja<TDanePunktu> ListaPunktow;
    TListaMoja<TTripleDouble> ListaPunktowTeren;
    std::string PlikTriangulacja, PlikPunkty, PlikWynikowy, PlikPunktyTerenowe;
    int IlpPktTeren = 0;
    int IlpTrojkaty = 0;
    double Promien = 0;
    double PromienPlaski = 0;
    bool CzyTriangulacja = false;

    // Threads for the station loop; 0 uses every core.
    int Threads = 0;
    // The plain station loop (every triangle for every station, one thread): the reference
    // that the indexed, parallel loop must match byte for byte.
    bool PlainLoop = false;

    // The corrections written by the last run, one per station line, in mGal.
    std::vector<double> Corrections;
    // Stations of the last run (0-based, ascending) that had no triangle within the reading
    // radius: their correction is 0 because nothing was summed, not because the terrain
    // is flat.
    std::vector<int> StationsWithoutTriangles;

    // What the last run spent its time on, for the batch command's --stats.
    struct RunStats {
        double reading = 0;        // reading the stations and the terrain, seconds
        double densifying = 0;     // densification
        double triangulating = 0;  // mesher
        double correction = 0;     // station loop, result file included
        long long prisms = 0;      // prisms evaluated (two per triangle used)
        int threads = 1;           // threads of the station loop
        bool reused = false;       // the terrain of the run before was used again
    } Stats;

    // The whole run. Checks, reader errors and a refused overwrite return without raising;
    // an error while writing the result or computing raises (the result file is closed
    // and keeps the lines written so far).
    RunOutcome Licz(const RunInputs& in, RunHost& host);

    // What shaped the terrain in memory: the run reuses it only while all of it is as it
    // was, also when CzyTriangulacja is set.
    struct FileStamp {
        bool exists = false;
        long long size = 0, mtimeS = 0, mtimeNs = 0, ctimeS = 0, ctimeNs = 0;
        unsigned long long device = 0, inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct TerrainKey {
        bool mesh = false;  // mesh file, not terrain points
        std::string file;   // the terrain point file or the mesh file
        FileStamp stamp;
        bool merged = false;   // stations merged into the terrain points
        std::string stations;  // the station file, when merged
        FileStamp stationsStamp;
        double flatRadius = 0;  // flattening radius, when merged and positive
        bool operator==(const TerrainKey&) const = default;
    };
    static FileStamp Stamp(const std::string& path);

    // Stages, public so that they can be driven on their own.
    bool Triangulacja(RunHost& host);
    void DodajPunktyDodatkowe(RunHost& host);
    void DodajPunktyZPomiaru();

    // The directory and the file name joined with the platform's separator; a name that
    // is a full path already stands for itself.
    static std::string JoinPath(const std::string& dir, const std::string& name);

  private:
    TerrainKey KeyFor(const RunInputs& in) const;
    TerrainKey terrainKey_;  // of the terrain in memory, valid while CzyTriangulacja
};

// The warning for stations without a triangle within the reading radius: how many, and the
// numbers of the first few. Empty when there are none.
std::string NoTrianglesWarning(const Engine& run, int pokaz = 10);

// Gauge position before station n (0-based) of count: (n + 1) * 100 / count, rounded to
// the nearest integer with halves to even.
int GaugePercent(int n, int count);

// One line of the result file, CR LF included; "." as decimal point in every locale.
std::string ResultLine(int nr, double xp, double yp, double zp, double dgtot);

}  // namespace kestrum
