// The correction run without any window: from the files and numbers the user chose to the
// result file. The window, the batch command and the tests drive it through RunHost.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Readers.h"
#include "data/Typy.h"
#include "engine/RunHost.h"
#include "engine/RunOutputs.h"
#include "engine/RunReport.h"
#include "engine/StationResult.h"
#include "outer/OuterZone.h"

namespace kestrum {

// The state a run keeps between runs, and the run itself.
struct TerrainArrays;
class TriangleIndex;
class RegionalDem;
class WaterLayer;
class PointRaster;
struct Media;
class OuterMedia;

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    TListaMoja<Tmatrix3int> ListaTrojkatow;
    TListaMoja<TDanePunktu> ListaPunktow;
    // What the station file gives besides the numbers: names, and from a table its g.
    StationExtras Stacje;
    TListaMoja<TTripleDouble> ListaPunktowTeren;
    std::string PlikTriangulacja, PlikPunkty, PlikWynikowy, PlikPunktyTerenowe;
    int IlpPktTeren = 0;
    int IlpTrojkaty = 0;
    double Promien = 0;
    double PromienPlaski = 0;
    // The terrain and triangles in memory may serve the next run: set by a successful
    // triangulation or mesh read. Even when set, the next run builds the terrain again if
    // anything that shaped it has changed since.
    bool CzyTriangulacja = false;

    // Threads for the station loop; 0 uses every core.
    int Threads = 0;
    // The plain station loop (every triangle for every station, one thread): the reference
    // that the indexed, parallel loop must match byte for byte.
    bool PlainLoop = false;

    // The coordinate system of the terrain in memory, as WKT; empty when it has none (text
    // files, meshes, rasters without one).
    std::string TerrainSrsWkt;
    // The density of the last run, g/cm3.
    double Density = 0;
    // Stations whose height differs from the terrain's by more than this many metres are
    // named after the run.
    double HeightTolerance = 1.0;
    // What the last run kept of its stations: corrections, the lists the warnings name,
    // statistics.
    RunReport Report;

    // The whole run. Checks, reader errors and a refused overwrite return without raising;
    // an error while writing the result or computing raises (the result file is closed
    // and keeps the lines written so far).
    RunOutcome Licz(const RunInputs& in, RunHost& host);

    // For front ends that deal the stations out themselves (several processes): every step
    // of the run before the result file is opened, up to the terrain laid out for the
    // station loop. Completed: ready for ComputeStation.
    RunOutcome Prepare(const RunInputs& in, RunHost& host);
    // Station n of the stations read, after Prepare; may be called from several threads at
    // once, each with scratch space of its own. Raises what the station's computation
    // raises.
    StationResult ComputeStation(int n, std::vector<int>& scratch) const;
    // The inputs (by their contents) and settings of the prepared run, as the text of its
    // resume data.
    std::string Fingerprint(const RunInputs& in) const;

    // An input the terrain came from was changed by the user: the next run reads it anew.
    void ForgetTerrain() { CzyTriangulacja = false; }
    // Empties the lists (the window closing).
    void Clear();

    // Stages, public so that they can be driven on their own.
    bool Triangulacja(RunHost& host);
    void DodajPunktyDodatkowe(RunHost& host);
    void DodajPunktyZPomiaru();

    // A file as the reuse rule sees it: any write changes it.
    struct FileStamp {
        bool exists = false;
        long long size = 0, mtimeS = 0, mtimeNs = 0, ctimeS = 0, ctimeNs = 0;
        unsigned long long device = 0, inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp Stamp(const std::string& path);

    // What the files of the prepared run show besides each station's result; refers to
    // this engine's stations and heights.
    OutputContext ForOutputs() const;

    // Why a run would refuse the numbers of these inputs, converted by the host, or none:
    // for a front end that checks what it was given before anything is read.
    static std::optional<MsgId> NumbersProblem(const RunInputs& in, RunHost& host);
    // Station n's name as the files show it.
    std::string StationName(int n) const;
    // The coordinate system of the prepared run as WKT: the terrain raster's, else the one
    // given for the text inputs; empty when neither has one.
    const std::string& RunSrsWkt() const { return TerrainSrsWkt.empty() ? crsWkt_ : TerrainSrsWkt; }
    // The prepared run computes the Bouguer anomaly: observed gravity and latitudes.
    bool HasAnomaly() const { return !latitudes_.empty(); }
    // Station n's complete Bouguer anomaly with that terrain correction, as the tables
    // write it; none without its observed gravity or the run's latitudes.
    std::optional<double> CompleteBouguerAnomaly(int n, double correction) const;
    // The CSV the prepared run writes: the one asked for, else with a station table that
    // has observed gravity the anomaly's table; empty for none.
    std::string TablePath(const RunInputs& in) const;

    // The outer zone and curvature of the prepared run.
    bool HasOuterZone() const { return outer_.has_value(); }
    // Puts the tiles of the regional DEM read and found in its cache since Prepare into
    // Report.Stats; the station loop does it, a front end computing the stations itself
    // calls it after them.
    void CountTiles();
    bool Curvature() const { return earthRadius_ > 0; }

  private:
    // What shaped the terrain in memory.
    struct TerrainKey {
        bool mesh = false;  // mesh file, not terrain points
        std::string file;   // the terrain point file or the mesh file
        FileStamp stamp;
        bool merged = false;   // stations merged into the terrain points
        std::string stations;  // the station file, when merged
        FileStamp stationsStamp;
        double flatRadius = 0;  // flattening radius, when merged and positive
        // An elevation raster is read around the stations: the stations and the reading
        // radius shape what is read.
        bool raster = false;
        int band = 0;
        double radius = 0;
        bool operator==(const TerrainKey&) const = default;
    };

    // The steps of Licz, in order. Those returning bool have stopped the run (after their
    // message) when they return false.
    void TakePaths(const RunInputs& in);
    bool InputsExist(const RunInputs& in, RunHost& host) const;
    bool ResultIsNoInput(const RunInputs& in, RunHost& host) const;
    bool MayOverwrite(RunHost& host) const;
    bool TakeNumbers(const RunInputs& in, RunHost& host, double& rot);
    bool ReadStations(RunHost& host);
    bool TakeCoordinateSystem(const RunInputs& in, RunHost& host);
    bool TakeLatitudes(RunHost& host);
    bool PrepareTerrain(const RunInputs& in, RunHost& host);
    bool ReadTerrainPoints(RunHost& host, bool merge);
    bool ReadMesh(RunHost& host);
    bool ReadRaster(RunHost& host, const RunInputs& in);
    bool PrepareOuterZone(const RunInputs& in, RunHost& host);
    bool PrepareMedia(const RunInputs& in, RunHost& host);
    void LayOutMedia(TerrainArrays& terrain) const;
    double DensityAt(double x, double y) const;
    Media MediaOf() const;
    void LayOutTerrain(RunHost& host);
    RunOutcome ComputeStations(const RunInputs& in, RunHost& host);

    // The terrain's heights at the stations, when they must be taken while the terrain is
    // built (the terrain in memory then holds the merged stations).
    void TakeHeightsBeforeMerging(RunHost& host);
    void CheckHeights(const TerrainArrays& terrain);
    bool CheckRegionalHeights(RunHost& host);

    TerrainKey KeyFor(const RunInputs& in) const;
    TerrainKey terrainKey_;  // of the terrain in memory, valid while CzyTriangulacja
    // Taken while the terrain in memory was built, for its station file; empty otherwise.
    std::vector<std::optional<double>> heightsAtBuild_;
    bool heightsTakenAtBuild_ = false;
    // The terrain as the station loop reads it, laid out by Prepare.
    std::unique_ptr<const TerrainArrays> terrainArrays_;
    std::unique_ptr<const TriangleIndex> index_;
    // With an outer zone: each triangle's neighbours, for the footprint of a station's
    // triangles.
    std::vector<std::array<int, 3>> neighbours_;
    std::vector<TDanePunktu> stations_;
    // The regional terrain, kept between runs while its file is unchanged, and the outer
    // zone's settings of the prepared run.
    struct RegionalKey {
        std::string file;
        int band = 0;
        FileStamp stamp;
        bool operator==(const RegionalKey&) const = default;
    };
    std::unique_ptr<RegionalDem> regional_;
    RegionalKey regionalKey_;
    std::optional<OuterZoneSettings> outer_;
    long long tilesReadBefore_ = 0, tileHitsBefore_ = 0;  // the DEM's counts at Prepare
    double earthRadius_ = 0;                              // 0: no curvature
    // The coordinate system given for the text inputs, as WKT; empty for none.
    std::string crsWkt_;
    // With observed gravity and a coordinate system: each station's geodetic latitude.
    std::vector<double> latitudes_;
    // Water and the density map of the prepared run; none without them.
    std::unique_ptr<WaterLayer> water_;
    std::unique_ptr<PointRaster> densityMap_;
    std::optional<double> seaLevel_;
    double waterDensity_ = 0;
    // The layers as the outer zone reads them, with its blocks that hold any of them.
    std::unique_ptr<const OuterMedia> outerMedia_;
    bool HasMedia() const { return water_ || densityMap_ || seaLevel_; }
};

// The Polish form a count takes: "1 stacja", "3 stacje" (and 22, 104), "5 stacji" (and 0,
// 12 to 14, 112).
enum class PolishPlural { One, Few, Many };
PolishPlural PluralOf(std::size_t n);
// A count of stations in words: "1 stacja", "3 stacje", "12 stacji".
std::string StationCount(std::size_t n);

// The warning for stations without a triangle within the reading radius: how many, and the
// numbers of the first few, in parts the front end words. Empty when there are none.
std::vector<Msg> NoTrianglesWarning(const Engine& run, int shown = 10);

// The warning for stations whose height differs from the terrain's by more than the
// tolerance. Empty when there are none.
std::vector<Msg> HeightWarning(const Engine& run, int shown = 10);

// The warning for stations whose outer zone the regional terrain does not cover whole,
// with the share it covers. Empty when there are none.
std::vector<Msg> CoverageWarning(const Engine& run, int shown = 10);

// The warning for stations whose reading disc the terrain covers less than 99 % of, with the
// share it covers and what took the rest. Empty when there are none.
std::vector<Msg> TerrainCoverageWarning(const Engine& run, int shown = 10);

// The warning for a regional DEM far from the stations' heights: the median offset beyond
// what the DEM's cells and relief allow, and the stations far off on their own with their
// offsets. Empty when neither.
std::vector<Msg> RegionalHeightWarning(const Engine& run, int shown = 10);

}  // namespace kestrum
