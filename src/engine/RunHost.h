// What a correction run reads when it starts, and what it needs from whatever drives it: a
// window, the batch command, the tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Phrase.h"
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
    // The coordinate system of the text inputs as OSR takes it ("EPSG:2180", a WKT file);
    // empty for none. Rasters must be in it; it gives the stations their latitudes.
    std::string crs;
    // The CSV written when the stations come from a table with observed gravity and no csv
    // is asked for (the window's table of the anomaly beside its result file); empty: none.
    std::string anomalyCsv;
    // Water and rock of more than one density: a layer of water bodies (polygons with the
    // height of their surface in the field waterLevelField, or a raster of surface heights),
    // the sea wherever the terrain lies below seaLevel outside them, the water's density
    // (g/cm3), and a raster of rock densities; empty paths and no sea level for none.
    std::string water, waterLevelField = "level", densityRaster;
    std::optional<double> seaLevel;
    double waterDensity = 1.0;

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

// What the run tells its user, by identity: each front end words it in its own language.
enum class MsgId {
    NotFound,  // subject: the file
    Overwrite,
    DensityConversion,
    RadiusConversion,
    FlatRadiusConversion,
    RadiiOrder,
    RadiusNotPositive,
    FlatRadiusNegative,
    ResultIsInput,  // subject: the result file
    StationFileError,
    TerrainFileError,
    MeshFileRejected,
    AddingPoints,  // args: the flattening radius in whole metres
    Triangulating,
    TriangulationDone,
    ComputingCorrection,
    Finished,
    CannotResume,
    RegionalDemError,
    OuterRadiusTooSmall,
    ComputingWithOuterZone,
    CrsError,
    WaterLayerError,
    DensityMapError,
    Warning,
    WarnNoTriangles,
    WarnNoTrianglesOuter,
    WarnHeightOff,
    WarnTerrainPartly,
    WarnTerrainRestOuter,
    WarnTerrainRestLost,
    WarnAlso,
    WarnTerrainUnknown,
    WarnUnknownGapsOuter,
    WarnUnknownGaps,
    WarnOuterPartly,
    WarnRegionalMedian,
    WarnRegionalFar,
    WarnAndOthers,
    RunFailed,  // args: the program, what went wrong
};
// One past the last id, for the checks that every id has its words.
inline constexpr int kMsgIds = static_cast<int>(MsgId::RunFailed) + 1;

struct Msg {
    MsgId id;
    // The values the words put in (%1, %2, ...), already written out.
    std::vector<std::string> args;
    // A file the message is about, shown after its words.
    std::string subject;
    // For words whose form follows a count (%n): the count; -1 for none.
    int count = -1;

    Msg(MsgId i) : id(i) {}  // NOLINT: an id alone is a whole message
    Msg(MsgId i, std::vector<std::string> a, std::string s = {})
        : id(i), args(std::move(a)), subject(std::move(s)) {}
    static Msg Counted(MsgId i, int n, std::vector<std::string> a) {
        Msg m(i, std::move(a));
        m.count = n;
        return m;
    }
    bool operator==(const Msg&) const = default;
};

class RunHost {
  public:
    virtual ~RunHost() = default;
    // A message of the run; detail is an extra line (may be empty).
    virtual void Message(const Msg& msg, const Detail& detail) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const Msg& question) = 0;
    // Shows the status line with this message.
    virtual void Status(const Msg&) {}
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

}  // namespace kestrum
