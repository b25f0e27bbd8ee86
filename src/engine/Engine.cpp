#include "engine/Engine.h"

#include <sys/stat.h>
#include <tbb/info.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/Densify.h"
#include "data/GdalBand.h"
#include "data/MeshImport.h"
#include "data/RasterTerrain.h"
#include "data/Readers.h"
#include "data/TextNumbers.h"
#include "data/WaterLayers.h"
#include "engine/GridMerge.h"
#include "engine/InnerFootprint.h"
#include "engine/ResultFile.h"
#include "engine/StationLoop.h"
#include "engine/StationPool.h"
#include "engine/StationWriter.h"
#include "engine/TinHeight.h"
#include "gravity/Anomaly.h"
#include "gravity/BullardB.h"
#include "mesh/Delaunay.h"
#include "outer/OuterMedia.h"

namespace kestrum {

namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

// Runs work on a thread of its own and keeps the window alive until it is done; what it
// returns or raises comes back here. For the long single steps of a run: reading a large
// file, triangulating, laying out the terrain for the station loop.
template <class F>
auto WithWindowAlive(RunHost& host, F&& work) -> decltype(work()) {
    auto done = std::async(std::launch::async, std::forward<F>(work));
    while (done.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready)
        host.Idle();
    return done.get();
}

class Stopwatch {
  public:
    // Seconds since the last call (or since it was made).
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(now - t0_).count();
        t0_ = now;
        return s;
    }

  private:
    std::chrono::steady_clock::time_point t0_ = std::chrono::steady_clock::now();
};

std::string ShortestText(double v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// A file by its contents: its size and a 64-bit FNV-1a hash of its bytes.
std::string FileFingerprint(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "missing";
    std::uint64_t hash = 1469598103934665603ULL;
    long long size = 0;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (std::size_t i = 0; i < n; ++i)
            hash = (hash ^ static_cast<unsigned char>(buf[i])) * 1099511628211ULL;
        size += static_cast<long long>(n);
    }
    std::fclose(f);
    char text[64];
    std::snprintf(text, sizeof text, "%lld bytes, %016llx", size,
                  static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

RunInputs RunInputs::ForFiles(const std::string& stations, const std::string& terrainOrMesh,
                              bool meshFile, const std::string& result) {
    RunInputs in;
    in.stations = {stations, stations};
    (meshFile ? in.mesh : in.terrain) = {terrainOrMesh, terrainOrMesh};
    in.result = {result, result};
    in.meshFile = meshFile;
    in.preview = false;
    return in;
}

RunInputs& RunInputs::WithNumbers(double density_, double radius_, double flatRadius_) {
    density = ShortestText(density_);
    radius = ShortestText(radius_);
    flatRadius = ShortestText(flatRadius_);
    return *this;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (!name.empty() && std::filesystem::path(name).is_absolute()) return name;
    return dir + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

bool RunHost::ToDouble(const std::string& text, double& value) {
    std::string_view t(text);
    while (!t.empty() && IsSeparator(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && IsSeparator(t.back()))
        t.remove_suffix(1);
    return ParseRealToken(t, value);
}

PolishPlural PluralOf(std::size_t n) {
    const std::size_t last = n % 10, lastTwo = n % 100;
    return n == 1                                                       ? PolishPlural::One
           : (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) ? PolishPlural::Few
                                                                        : PolishPlural::Many;
}

std::string StationCount(std::size_t n) {
    constexpr const char* kWords[] = {"stacja", "stacje", "stacji"};
    return std::to_string(n) + ' ' + kWords[static_cast<int>(PluralOf(n))];
}

namespace {

// The first stations of a list as "101, 102" (or "101 (71.5%), 102 (72.5%)" with a text
// per station), and how many more there are.
template <class Item>
std::string NamedList(const Engine& run, const std::vector<int>& stations, int shown, Item item,
                      std::size_t& more) {
    std::string out;
    const std::size_t named =
        std::min(stations.size(), static_cast<std::size_t>(std::max(shown, 1)));
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) out += ", ";
        out += run.StationName(stations[i]) + item(static_cast<std::size_t>(stations[i]));
    }
    more = stations.size() - named;
    return out;
}

std::string NoText(std::size_t) {
    return {};
}

// " (+1.25 m)": a station's height difference.
std::string Metres(const std::optional<double>& dz) {
    char text[32];
    std::snprintf(text, sizeof text, " (%+.2f m)", *dz);
    return text;
}

// " (71.5%)": a station's share.
std::string Share(double share) {
    char text[32];
    std::snprintf(text, sizeof text, " (%.1f%%)", 100 * share);
    return text;
}

void AndOthers(std::vector<Msg>& parts, std::size_t more) {
    if (more > 0) parts.push_back({MsgId::WarnAndOthers, {std::to_string(more)}});
}

}  // namespace

std::vector<Msg> NoTrianglesWarning(const Engine& run, int shown) {
    const std::vector<int>& without = run.Report.StationsWithoutTriangles;
    if (without.empty()) return {};
    std::size_t more = 0;
    const std::string names = NamedList(run, without, shown, NoText, more);
    // With an outer zone their lines hold the regional terrain around them, not 0.
    std::vector<Msg> parts{
        MsgId::Warning,
        Msg::Counted(run.HasOuterZone() ? MsgId::WarnNoTrianglesOuter : MsgId::WarnNoTriangles,
                     static_cast<int>(without.size()),
                     {std::to_string(run.ListaPunktow.Count()), names})};
    AndOthers(parts, more);
    return parts;
}

std::vector<Msg> HeightWarning(const Engine& run, int shown) {
    const std::vector<int>& off = run.Report.StationsOffTheTerrain;
    if (off.empty()) return {};
    char tolerance[32];
    std::snprintf(tolerance, sizeof tolerance, "%g", run.HeightTolerance);
    std::size_t more = 0;
    const std::string names = NamedList(
        run, off, shown, [&](std::size_t n) { return Metres(run.Report.HeightDifferences[n]); },
        more);
    std::vector<Msg> parts{
        MsgId::Warning, Msg::Counted(MsgId::WarnHeightOff, static_cast<int>(off.size()),
                                     {std::to_string(run.ListaPunktow.Count()), tolerance, names})};
    AndOthers(parts, more);
    return parts;
}

std::vector<Msg> TerrainCoverageWarning(const Engine& run, int shown) {
    const std::vector<int>& partly = run.Report.StationsPartlyOnTerrain;
    const std::vector<int>& unknown = run.Report.StationsCoverageUnknown;
    if (partly.empty() && unknown.empty()) return {};
    const std::string of = std::to_string(run.ListaPunktow.Count());
    std::vector<Msg> parts{MsgId::Warning};
    std::size_t more = 0;
    if (!partly.empty()) {
        const std::string shares = NamedList(
            run, partly, shown, [&](std::size_t n) { return Share(run.Report.InnerCoverage[n]); },
            more);
        parts.push_back({MsgId::WarnTerrainPartly, {std::to_string(partly.size()), of, shares}});
        AndOthers(parts, more);
        parts.push_back(run.HasOuterZone() ? MsgId::WarnTerrainRestOuter
                                           : MsgId::WarnTerrainRestLost);
    }
    if (!unknown.empty()) {
        // Without the terrain's index the station's triangles are not known: the outer
        // zone starts at the reading circle, and what the triangles leave inside it is lost.
        if (!partly.empty()) parts.push_back(MsgId::WarnAlso);
        const std::string names = NamedList(run, unknown, shown, NoText, more);
        parts.push_back({MsgId::WarnTerrainUnknown, {std::to_string(unknown.size()), of, names}});
        AndOthers(parts, more);
        parts.push_back(run.HasOuterZone() ? MsgId::WarnUnknownGapsOuter : MsgId::WarnUnknownGaps);
    }
    return parts;
}

std::vector<Msg> RegionalHeightWarning(const Engine& run, int shown) {
    const RunReport& r = run.Report;
    const std::vector<int>& off = r.StationsOffTheRegionalDem;
    const bool median = r.RegionalMedianOffset > r.RegionalMedianAllowed;
    if (!median && off.empty()) return {};
    char offset[32], allowed[32];
    std::snprintf(offset, sizeof offset, "%.2f", r.RegionalMedianOffset);
    std::snprintf(allowed, sizeof allowed, "%.2f", r.RegionalMedianAllowed);
    std::vector<Msg> parts{MsgId::Warning, {MsgId::WarnRegionalMedian, {offset, allowed}}};
    if (off.empty()) return parts;
    std::size_t more = 0;
    const std::string names = NamedList(
        run, off, shown, [&](std::size_t n) { return Metres(r.RegionalHeightDifferences[n]); },
        more);
    parts.push_back(Msg::Counted(MsgId::WarnRegionalFar, static_cast<int>(off.size()),
                                 {std::to_string(run.ListaPunktow.Count()), names}));
    AndOthers(parts, more);
    return parts;
}

std::vector<Msg> CoverageWarning(const Engine& run, int shown) {
    const std::vector<int>& partly = run.Report.StationsPartlyCovered;
    if (partly.empty()) return {};
    std::size_t more = 0;
    const std::string shares = NamedList(
        run, partly, shown, [&](std::size_t n) { return Share(run.Report.OuterCoverage[n]); },
        more);
    std::vector<Msg> parts{
        MsgId::Warning,
        {MsgId::WarnOuterPartly,
         {std::to_string(partly.size()), std::to_string(run.ListaPunktow.Count()), shares}}};
    AndOthers(parts, more);
    return parts;
}

Engine::FileStamp Engine::Stamp(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = static_cast<long long>(st.st_size);
    s.mtimeS = static_cast<long long>(st.st_mtim.tv_sec);
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_nsec);
    // The change time moves with every write, also one that puts the old mtime back.
    s.ctimeS = static_cast<long long>(st.st_ctim.tv_sec);
    s.ctimeNs = static_cast<long long>(st.st_ctim.tv_nsec);
    s.device = static_cast<unsigned long long>(st.st_dev);
    s.inode = static_cast<unsigned long long>(st.st_ino);
    return s;
}

Engine::TerrainKey Engine::KeyFor(const RunInputs& in) const {
    TerrainKey k;
    k.mesh = in.meshFile;
    k.file = k.mesh ? PlikTriangulacja : PlikPunktyTerenowe;
    k.stamp = Stamp(k.file);
    // Merging and flattening shape only a terrain built from points or a raster.
    k.raster = !k.mesh && IsRasterFile(k.file);
    if (k.raster) {
        k.band = in.band;
        k.radius = Promien;
        k.stations = PlikPunkty;
        k.stationsStamp = Stamp(PlikPunkty);
    }
    k.merged = !k.mesh && in.mergeStations;
    if (k.merged) {
        k.stations = PlikPunkty;
        k.stationsStamp = Stamp(PlikPunkty);
        k.flatRadius = PromienPlaski > 0 ? PromienPlaski : 0;
    }
    return k;
}

void Engine::Clear() {
    ListaTrojkatow.Clear();
    ListaPunktow.Clear();
    ListaPunktowTeren.Clear();
    CzyTriangulacja = false;
}

bool Engine::Triangulacja(RunHost& host) {
    ListaTrojkatow.Clear();
    TDelaunay TheMesh(ListaPunktowTeren, ListaTrojkatow);
    host.Status(MsgId::Triangulating);
    // The mesher's arithmetic is watched as the prism formulas are: with coordinates so
    // large that the circles overflow it would leave a wrong, often empty, triangulation
    // without a word.
    constexpr int kFpErrors = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;
    const auto [ok, errors] = WithWindowAlive(host, [&] {
        std::feclearexcept(kFpErrors);
        const bool meshed = TheMesh.Mesh();
        return std::pair<bool, int>(meshed, std::fetestexcept(kFpErrors));
    });
    if (errors != 0) {
        CzyTriangulacja = false;
        throw std::range_error((errors & FE_OVERFLOW) != 0
                                   ? "Floating-point overflow in the triangulation: terrain "
                                     "coordinates too large"
                                   : "Invalid floating-point operation in the triangulation");
    }
    CzyTriangulacja = ok;
    host.Status(MsgId::TriangulationDone);
    return CzyTriangulacja;
}

void Engine::DodajPunktyDodatkowe(RunHost& host) {
    host.Status({MsgId::AddingPoints, {AddingPointsRadius(PromienPlaski)}});
    kestrum::DodajPunktyDodatkowe(ListaPunktow, ListaPunktowTeren, PromienPlaski);
    IlpPktTeren = ListaPunktowTeren.Count();
}

void Engine::DodajPunktyZPomiaru() {
    kestrum::DodajPunktyZPomiaru(ListaPunktow, ListaPunktowTeren);
    IlpPktTeren = ListaPunktowTeren.Count();
}

Engine::Engine() = default;
Engine::~Engine() = default;

RunOutcome Engine::Licz(const RunInputs& in, RunHost& host) {
    const RunOutcome prepared = Prepare(in, host);
    if (prepared != RunOutcome::Completed) return prepared;
    return ComputeStations(in, host);
}

RunOutcome Engine::Prepare(const RunInputs& in, RunHost& host) {
    Report = {};
    outer_.reset();
    earthRadius_ = 0;
    latitudes_.clear();
    terrainArrays_.reset();
    index_.reset();
    outerMedia_.reset();
    water_.reset();
    densityMap_.reset();
    seaLevel_.reset();
    TakePaths(in);
    if (!InputsExist(in, host) || !ResultIsNoInput(in, host)) return RunOutcome::Stopped;
    // A run continued keeps the result file; nothing to ask.
    if (!in.resume && !MayOverwrite(host)) return RunOutcome::Declined;
    double rot = 0;
    if (!TakeNumbers(in, host, rot)) return RunOutcome::Stopped;
    Density = rot;
    if (!ReadStations(host) || !TakeCoordinateSystem(in, host) || !PrepareTerrain(in, host) ||
        !TakeLatitudes(host) || !PrepareOuterZone(in, host) || !PrepareMedia(in, host)) {
        return RunOutcome::Stopped;
    }
    // The triangles are shown before anything is computed.
    if (in.preview) host.Preview(ListaPunktowTeren, ListaTrojkatow);
    // The program is closing: leave the result file as it is.
    if (host.StopRequested()) return RunOutcome::Cancelled;
    LayOutTerrain(host);
    return RunOutcome::Completed;
}

// All four paths, on every run.
void Engine::TakePaths(const RunInputs& in) {
    PlikPunktyTerenowe = in.terrain.path;
    PlikTriangulacja = in.mesh.path;
    PlikPunkty = in.stations.path;
    PlikWynikowy = in.result.path;
}

// The input files must exist, also when the terrain in memory will be reused.
bool Engine::InputsExist(const RunInputs& in, RunHost& host) const {
    const RunFile* missing = !FileExists(PlikPunkty)                           ? &in.stations
                             : !in.meshFile && !FileExists(PlikPunktyTerenowe) ? &in.terrain
                             : in.meshFile && !FileExists(PlikTriangulacja)    ? &in.mesh
                                                                               : nullptr;
    if (missing == nullptr) return true;
    host.Message({MsgId::NotFound, {}, missing->shown}, {});
    return false;
}

// An input is never the result, by whatever path, link or hard link it is named: the result
// file is emptied before the stations are written.
bool Engine::ResultIsNoInput(const RunInputs& in, RunHost& host) const {
    std::error_code ec;
    if (!std::filesystem::exists(PlikWynikowy, ec)) return true;
    for (const std::string* input : {&PlikPunkty, &PlikPunktyTerenowe, &PlikTriangulacja}) {
        std::error_code eq;
        if (std::filesystem::equivalent(PlikWynikowy, *input, eq) && !eq) {
            host.Message({MsgId::ResultIsInput, {}, in.result.shown}, {});
            return false;
        }
    }
    return true;
}

// Asks before an existing result is overwritten; it is not touched until the station loop.
bool Engine::MayOverwrite(RunHost& host) const {
    std::error_code ec;
    return !std::filesystem::exists(PlikWynikowy, ec) ||
           host.AskYesNo({MsgId::Overwrite, {PlikWynikowy}});
}

// The numbers, each kept as soon as it converts, then the radii: a reading radius of zero or
// less would sum nothing and write zeros, a negative flattening radius is no radius at all,
// and the flattening radius must stay inside the reading radius.
static std::optional<MsgId> NumbersProblemOf(const RunInputs& in, RunHost& host, double& density,
                                             double& radius, double& flatRadius) {
    return !host.ToDouble(in.density, density)         ? MsgId::DensityConversion
           : !host.ToDouble(in.radius, radius)         ? MsgId::RadiusConversion
           : !host.ToDouble(in.flatRadius, flatRadius) ? MsgId::FlatRadiusConversion
           : radius <= 0                               ? MsgId::RadiusNotPositive
           : flatRadius < 0                            ? MsgId::FlatRadiusNegative
           : flatRadius >= radius                      ? MsgId::RadiiOrder
                                                       : std::optional<MsgId>();
}

std::optional<MsgId> Engine::NumbersProblem(const RunInputs& in, RunHost& host) {
    double density = 0, radius = 0, flatRadius = 0;
    std::optional<MsgId> problem = NumbersProblemOf(in, host, density, radius, flatRadius);
    if (!problem && !in.regionalDem.empty() &&
        (!(in.outerRadius > radius) || !std::isfinite(in.outerRadius))) {
        problem = MsgId::OuterRadiusTooSmall;
    }
    return problem;
}

bool Engine::TakeNumbers(const RunInputs& in, RunHost& host, double& rot) {
    const std::optional<MsgId> problem = NumbersProblemOf(in, host, rot, Promien, PromienPlaski);
    if (!problem) return true;
    host.Message(*problem, {});
    return false;
}

// The stations, read anew on every run.
bool Engine::ReadStations(RunHost& host) {
    Stopwatch clock;
    ReadError err;
    if (!WczytajPlikPomiarowy(PlikPunkty, ListaPunktow, &err, &Stacje)) {
        ListaPunktow.Clear();
        Stacje = {};
        host.Message(MsgId::StationFileError, err.Describe());
        return false;
    }
    Report.Stats.reading = clock.Lap();
    return true;
}

// The coordinate system given for the text inputs, read on every run.
bool Engine::TakeCoordinateSystem(const RunInputs& in, RunHost& host) {
    crsWkt_.clear();
    if (in.crs.empty()) return true;
    Phrase reason;
    if (!CoordinateSystemWkt(in.crs, crsWkt_, reason)) {
        crsWkt_.clear();
        host.Message(MsgId::CrsError, {reason});
        return false;
    }
    return true;
}

// The stations' latitudes, for the anomaly: only with observed gravity and a coordinate
// system. A raster in another system than the one given is refused here too.
bool Engine::TakeLatitudes(RunHost& host) {
    if (!SameCoordinateSystem(TerrainSrsWkt, crsWkt_)) {
        host.Message(
            MsgId::CrsError,
            {Phrase(KESTRUM_TRID("run-detail-crs-not-given"),
                    {CoordinateSystemName(TerrainSrsWkt), CoordinateSystemName(crsWkt_)})});
        return false;
    }
    if (!Stacje.hasGravity || RunSrsWkt().empty()) return true;
    std::vector<double> x, y;
    for (int i = 0; i < ListaPunktow.Count(); ++i) {
        x.push_back(ListaPunktow[i].x);
        y.push_back(ListaPunktow[i].y);
    }
    Phrase reason;
    if (!GeodeticLatitudes(RunSrsWkt(), x, y, latitudes_, reason)) {
        latitudes_.clear();
        host.Message(MsgId::CrsError, {reason});
        return false;
    }
    return true;
}

std::optional<double> Engine::CompleteBouguerAnomaly(int n, double correction) const {
    const auto k = static_cast<std::size_t>(n);
    if (k >= latitudes_.size() || k >= Stacje.gravity.size() || !Stacje.gravity[k]) {
        return std::nullopt;
    }
    const TDanePunktu& s = ListaPunktow[n];
    const double h = s.z + s.st;
    const double arc = outer_ ? outer_->outerRadius : kOuterRadius;
    const double earthRadius = outer_ ? outer_->earthRadius : kEarthRadius;
    return FreeAirAnomaly(*Stacje.gravity[k], latitudes_[k], h) -
           BouguerCap(h, Density, arc, earthRadius) + correction;
}

std::string Engine::StationName(int n) const {
    const auto k = static_cast<std::size_t>(n);
    return k < Stacje.names.size() ? Stacje.names[k] : std::to_string(ListaPunktow[n].nr);
}

// The terrain in memory is reused only while nothing that shaped it has changed: the files
// (name, size, times), the source, the merge switch and the flattening radius. The key is
// taken before anything is read, so that a file written while it is being read is read
// again by the next run.
bool Engine::PrepareTerrain(const RunInputs& in, RunHost& host) {
    const TerrainKey key = KeyFor(in);
    Report.Stats.reused = CzyTriangulacja && key == terrainKey_;
    if (Report.Stats.reused) return true;
    CzyTriangulacja = false;
    TerrainSrsWkt.clear();
    const bool ok = in.meshFile  ? ReadMesh(host)
                    : key.raster ? ReadRaster(host, in)
                                 : ReadTerrainPoints(host, in.mergeStations);
    if (ok) terrainKey_ = key;
    return ok;
}

// Terrain points: read, merged with the stations and flattened around them when asked,
// and triangulated.
bool Engine::ReadTerrainPoints(RunHost& host, bool merge) {
    Stopwatch clock;
    ReadError err;
    if (!WithWindowAlive(host, [&] {
            return WczytajPlikTerenowy(PlikPunktyTerenowe, ListaPunktowTeren, &err);
        })) {
        ListaPunktowTeren.Clear();
        host.Message(MsgId::TerrainFileError, err.Describe());
        return false;
    }
    IlpPktTeren = ListaPunktowTeren.Count();
    Report.Stats.reading += clock.Lap();
    heightsTakenAtBuild_ = false;
    if (merge) {
        TakeHeightsBeforeMerging(host);
        if (PromienPlaski > 0) DodajPunktyDodatkowe(host);
        DodajPunktyZPomiaru();
    }
    Report.Stats.densifying = clock.Lap();
    const bool ok = Triangulacja(host);
    Report.Stats.triangulating = clock.Lap();
    if (!ok) {
        ListaTrojkatow.Clear();
        host.Message(MsgId::TerrainFileError,
                     {Phrase(KESTRUM_TRID("run-detail-too-few-points"),
                             {std::to_string(ListaPunktowTeren.Count())})});
    }
    return ok;
}

// An elevation raster: its own grid of cell centres, read only around the stations, the
// stations merged into it by replacing the grid only around them. Its heights at the
// stations are taken from the raster itself.
bool Engine::ReadRaster(RunHost& host, const RunInputs& in) {
    Stopwatch clock;
    ReadError err;
    RasterTerrain raster;
    host.Status(MsgId::Triangulating);
    heightsTakenAtBuild_ = true;
    heightsAtBuild_.assign(static_cast<std::size_t>(ListaPunktow.Count()), std::nullopt);
    const bool read = WithWindowAlive(host, [&] {
        if (!raster.Open(PlikPunktyTerenowe, in.band, &err)) return false;
        for (int n = 0; n < ListaPunktow.Count(); ++n) {
            if (!raster.HeightAt(ListaPunktow[n].x, ListaPunktow[n].y,
                                 heightsAtBuild_[static_cast<std::size_t>(n)], &err)) {
                return false;
            }
        }
        // Merging replaces blocks reaching a cell or two beyond the flattening radius;
        // they must lie among the cells read.
        const auto& gt = raster.GeoTransform();
        const double cell = std::max(std::hypot(gt[1] + gt[2], gt[4] + gt[5]),
                                     std::hypot(gt[1] - gt[2], gt[4] - gt[5]));
        const double reach =
            in.mergeStations ? std::max(Promien, PromienPlaski + 3 * cell) : Promien;
        return raster.ReadAround(ListaPunktow, reach, ListaPunktowTeren, ListaTrojkatow, &err);
    });
    if (!read) {
        ListaPunktowTeren.Clear();
        ListaTrojkatow.Clear();
        host.Message(MsgId::TerrainFileError, err.Describe());
        return false;
    }
    TerrainSrsWkt = raster.Wkt();
    Report.Stats.reading += clock.Lap();
    if (in.mergeStations) {
        if (PromienPlaski > 0)
            host.Status({MsgId::AddingPoints, {AddingPointsRadius(PromienPlaski)}});
        WithWindowAlive(host, [&] {
            MergeIntoGrid(raster.GeoTransform(), ListaPunktow, PromienPlaski, ListaPunktowTeren,
                          ListaTrojkatow);
        });
    }
    Report.Stats.densifying = clock.Lap();
    IlpPktTeren = ListaPunktowTeren.Count();
    IlpTrojkaty = ListaTrojkatow.Count();
    CzyTriangulacja = true;
    host.Status(MsgId::TriangulationDone);
    return true;
}

// The stations are checked against the terrain as it was read: triangulated without them.
// The terrain in memory will hold them, so this takes a triangulation of its own.
void Engine::TakeHeightsBeforeMerging(RunHost& host) {
    heightsAtBuild_.assign(static_cast<std::size_t>(ListaPunktow.Count()), std::nullopt);
    heightsTakenAtBuild_ = true;
    WithWindowAlive(host, [&] {
        TListaMoja<TTripleDouble> points;
        points.Reserve(ListaPunktowTeren.Count());
        for (int i = 0; i < ListaPunktowTeren.Count(); ++i)
            points.Add(ListaPunktowTeren[i]);
        TListaMoja<Tmatrix3int> triangles;
        TDelaunay mesher(points, triangles);
        constexpr int kFpErrors = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;
        std::feclearexcept(kFpErrors);
        const bool meshed = mesher.Mesh();
        // The run's own triangulation reports a failure; here there are just no heights.
        if (!meshed || std::fetestexcept(kFpErrors) != 0) return;
        const TerrainArrays terrain = CopyTerrain(points, triangles);
        const TinHeight heights(terrain);
        for (int n = 0; n < ListaPunktow.Count(); ++n) {
            heightsAtBuild_[static_cast<std::size_t>(n)] =
                heights.At(ListaPunktow[n].x, ListaPunktow[n].y);
        }
    });
}

// Each station's height against the terrain's: taken while the terrain was built, or now
// from the terrain in memory, which is then the terrain's own triangulation.
void Engine::CheckHeights(const TerrainArrays& terrain) {
    const int count = ListaPunktow.Count();
    Report.HeightDifferences.assign(static_cast<std::size_t>(count), std::nullopt);
    Report.StationsOffTheTerrain.clear();
    std::optional<TinHeight> heights;
    if (!heightsTakenAtBuild_) heights.emplace(terrain);
    for (int n = 0; n < count; ++n) {
        const TDanePunktu& s = ListaPunktow[n];
        const std::optional<double> h = heightsTakenAtBuild_
                                            ? (static_cast<std::size_t>(n) < heightsAtBuild_.size()
                                                   ? heightsAtBuild_[static_cast<std::size_t>(n)]
                                                   : std::nullopt)
                                            : heights->At(s.x, s.y);
        if (!h) continue;
        const double dz = s.z - *h;
        Report.HeightDifferences[static_cast<std::size_t>(n)] = dz;
        if (std::abs(dz) > HeightTolerance) Report.StationsOffTheTerrain.push_back(n);
    }
}

bool Engine::ReadMesh(RunHost& host) {
    Stopwatch clock;
    ReadError err;
    if (!WithWindowAlive(host, [&] {
            return WczytajTriangulacje(PlikTriangulacja, ListaPunktowTeren, ListaTrojkatow,
                                       IlpPktTeren, IlpTrojkaty, &err);
        })) {
        ListaPunktowTeren.Clear();
        ListaTrojkatow.Clear();
        host.Message(MsgId::MeshFileRejected, err.Describe());
        return false;
    }
    CzyTriangulacja = true;
    heightsTakenAtBuild_ = false;
    Report.Stats.reading += clock.Lap();
    return true;
}

// The regional terrain of the outer zone, opened again only when its file or band changed:
// opening streams the whole raster once to build the pyramid.
bool Engine::PrepareOuterZone(const RunInputs& in, RunHost& host) {
    const OuterZoneSettings defaults;
    if (in.curvature.value_or(!in.regionalDem.empty())) earthRadius_ = defaults.earthRadius;
    if (in.regionalDem.empty()) return true;
    if (!(in.outerRadius > Promien) || !std::isfinite(in.outerRadius)) {
        host.Message(MsgId::OuterRadiusTooSmall, {});
        return false;
    }
    // Taken before the file is read, as the terrain's key is.
    const RegionalKey key{in.regionalDem, in.regionalBand, Stamp(in.regionalDem)};
    if (!regional_ || key != regionalKey_) {
        regional_.reset();
        regionalKey_ = {};
        auto dem = std::make_unique<RegionalDem>();
        ReadError err;
        if (!WithWindowAlive(host,
                             [&] { return dem->Open(in.regionalDem, in.regionalBand, &err); })) {
            host.Message(MsgId::RegionalDemError, err.Describe());
            return false;
        }
        Report.Stats.pyramid =
            dem->PyramidLoaded() ? RunStats::Pyramid::Loaded : RunStats::Pyramid::Built;
        Report.Stats.pyramidSeconds = dem->BuildSeconds();
        regional_ = std::move(dem);
        regionalKey_ = key;
    } else {
        Report.Stats.pyramid = RunStats::Pyramid::Kept;
    }
    const RegionalDem::TileCounts tiles = regional_->Tiles();
    tilesReadBefore_ = tiles.read;
    tileHitsBefore_ = tiles.hits;
    // Terrain and regional DEM in two coordinate systems would be mixed without a word.
    if (!SameCoordinateSystem(RunSrsWkt(), regional_->Wkt())) {
        host.Message(
            MsgId::RegionalDemError,
            {Phrase(KESTRUM_TRID("run-detail-crs-regional"),
                    {CoordinateSystemName(regional_->Wkt()), CoordinateSystemName(RunSrsWkt())})});
        return false;
    }
    if (!CheckRegionalHeights(host)) return false;
    OuterZoneSettings s;
    s.innerRadius = Promien;
    s.outerRadius = in.outerRadius;
    s.curvature = earthRadius_ > 0;
    s.tolerance = in.tolerance;
    outer_ = s;
    return true;
}

// Each station's height against the regional DEM's. What a station may differ from it
// without anything being wrong: the DEM's own vertical error, a few metres for regional
// models of 25-100 m cells (the floor), and what its grid cannot show of the ground between
// its centres, the height a cell's slope makes across half a cell (half the range of the
// four heights around the station). The median |dz| beyond the median of that catches a
// DEM off as a whole (another vertical datum, unit or place); a station beyond four times
// its own is far off by itself (its coordinates or height, or a pit or spike in the DEM).
bool Engine::CheckRegionalHeights(RunHost& host) {
    constexpr double kFloor = 5;   // m
    constexpr double kFarOff = 4;  // times a station's own allowance
    const int count = ListaPunktow.Count();
    Report.RegionalHeightDifferences.assign(static_cast<std::size_t>(count), std::nullopt);
    Report.RegionalOffsetAllowed.assign(static_cast<std::size_t>(count), std::nan(""));
    Report.StationsOffTheRegionalDem.clear();
    std::vector<double> offsets, allowed;
    for (int n = 0; n < count; ++n) {
        const TDanePunktu& s = ListaPunktow[n];
        std::optional<RegionalDem::CellHeight> h;
        ReadError err;
        if (!regional_->HeightAt(s.x, s.y, h, &err)) {
            host.Message(MsgId::RegionalDemError, err.Describe());
            return false;
        }
        if (!h) continue;
        const double dz = h->z - s.z, allow = kFloor + 0.5 * h->relief;
        const auto k = static_cast<std::size_t>(n);
        Report.RegionalHeightDifferences[k] = dz;
        Report.RegionalOffsetAllowed[k] = allow;
        if (std::abs(dz) > kFarOff * allow) Report.StationsOffTheRegionalDem.push_back(n);
        offsets.push_back(std::abs(dz));
        allowed.push_back(allow);
    }
    const auto median = [](std::vector<double>& v) {
        if (v.empty()) return std::nan("");
        const std::size_t mid = v.size() / 2;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
        const double upper = v[mid];
        if (v.size() % 2 == 1) return upper;
        return 0.5 *
               (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)) + upper);
    };
    Report.RegionalMedianOffset = median(offsets);
    Report.RegionalMedianAllowed = median(allowed);
    return true;
}

// The water layer and the density map, read anew on every run, each in the terrain's
// coordinate system (or none).
bool Engine::PrepareMedia(const RunInputs& in, RunHost& host) {
    const auto sameSystem = [&](MsgId error, const char* words, const std::string& wkt) {
        if (SameCoordinateSystem(RunSrsWkt(), wkt)) return true;
        host.Message(
            error, {Phrase(words, {CoordinateSystemName(wkt), CoordinateSystemName(RunSrsWkt())})});
        return false;
    };
    if (!in.water.empty()) {
        auto water = std::make_unique<WaterLayer>();
        ReadError err;
        if (!WithWindowAlive(host,
                             [&] { return water->Open(in.water, in.waterLevelField, &err); })) {
            host.Message(MsgId::WaterLayerError, err.Describe());
            return false;
        }
        if (!sameSystem(MsgId::WaterLayerError, KESTRUM_TRID("run-detail-crs-water"), water->Wkt()))
            return false;
        water_ = std::move(water);
    }
    if (!in.densityRaster.empty()) {
        auto map = std::make_unique<PointRaster>();
        ReadError err;
        if (!WithWindowAlive(host, [&] { return map->Open(in.densityRaster, &err); })) {
            host.Message(MsgId::DensityMapError, err.Describe());
            return false;
        }
        if (!sameSystem(MsgId::DensityMapError, KESTRUM_TRID("run-detail-crs-density"), map->Wkt()))
            return false;
        densityMap_ = std::move(map);
    }
    seaLevel_ = in.seaLevel;
    waterDensity_ = in.waterDensity;
    if (HasMedia() && outer_) {
        WithWindowAlive(
            host, [&] { outerMedia_ = std::make_unique<const OuterMedia>(*regional_, MediaOf()); });
    }
    return true;
}

Media Engine::MediaOf() const {
    Media m;
    m.water = water_.get();
    m.seaLevel = seaLevel_;
    m.waterDensity = waterDensity_;
    m.densities = densityMap_.get();
    m.density = Density;
    return m;
}

double Engine::DensityAt(double x, double y) const {
    return MediaOf().DensityAt(x, y);
}

// Each triangle takes the water and the density at its centroid: a triangle on the shore is
// wet or dry as a whole, by where its middle lies. The sea fills what lies below its level
// outside the lakes; a surface below the ground at the centroid leaves the triangle dry.
void Engine::LayOutMedia(TerrainArrays& terrain) const {
    if (!HasMedia()) return;
    const std::size_t n = terrain.triangles.size();
    constexpr double dry = std::numeric_limits<double>::quiet_NaN();
    if (water_ || seaLevel_) terrain.waterLevel.assign(n, dry);
    if (densityMap_) terrain.density.assign(n, Density);
    terrain.waterDensity = waterDensity_;
    const Media media = MediaOf();
    for (std::size_t j = 0; j < n; ++j) {
        double x = 0, y = 0, z = 0;
        for (int k : terrain.triangles[j]) {
            const TTripleDouble& v = terrain.points[static_cast<std::size_t>(k)];
            x += v.x / 3;
            y += v.y / 3;
            z += v.z / 3;
        }
        if (densityMap_) terrain.density[j] = media.DensityAt(x, y);
        if (terrain.waterLevel.empty()) continue;
        if (const std::optional<double> level = media.LevelOver(x, y, z))
            terrain.waterLevel[j] = *level;
    }
}

// The terrain as the station loop reads it: plain arrays, the index over its triangles,
// and each station's height against it.
void Engine::LayOutTerrain(RunHost& host) {
    host.Status(outer_ ? MsgId::ComputingWithOuterZone : MsgId::ComputingCorrection);
    Stopwatch clock;
    WithWindowAlive(host, [&] {
        TerrainArrays arrays = CopyTerrain(ListaPunktowTeren, ListaTrojkatow);
        LayOutMedia(arrays);
        terrainArrays_ = std::make_unique<const TerrainArrays>(std::move(arrays));
        index_ = std::make_unique<const TriangleIndex>(*terrainArrays_, Promien);
        neighbours_.clear();
        if (outer_) neighbours_ = TriangleNeighbours(*terrainArrays_);
        stations_ = ToVector(ListaPunktow);
        CheckHeights(*terrainArrays_);
    });
    Report.Stats.correction = clock.Lap();
}

StationResult Engine::ComputeStation(int n, std::vector<int>& scratch) const {
    StationResult r;
    const TDanePunktu& s = stations_[static_cast<std::size_t>(n)];
    const bool indexed = index_->Usable();
    if (PlainLoop || !indexed) {
        long long used = 0;
        r.correction =
            StationCorrection(s, *terrainArrays_, Promien, Density, &used, earthRadius_, &r.water);
        r.triangles = static_cast<int>(used);
        if (indexed && outer_) index_->Used(s.x, s.y, scratch);
    } else {
        r.correction = index_->Correction(s, Density, scratch, earthRadius_, &r.water);
        r.triangles = static_cast<int>(scratch.size());
    }
    r.density = DensityAt(s.x, s.y);
    constexpr double kPi = 3.14159265358979323846;
    if (indexed) {
        // A share within rounding of the whole disc is the whole disc.
        const double share = index_->CoveredArea(s.x, s.y) / (kPi * Promien * Promien);
        r.innerCoverage = share > 1 - 1e-12 ? 1.0 : share;
    } else {
        r.innerCoverage = std::numeric_limits<double>::quiet_NaN();
    }
    if (outer_) {
        // The outer zone counts everything the station's triangles leave: the band at the
        // reading circle, holes and ground beyond the terrain's edge. Without an index the
        // triangles are not known, and the zone stops at the reading circle.
        std::optional<InnerFootprint> footprint;
        if (indexed) footprint = FootprintOf(*terrainArrays_, neighbours_, scratch);
        const auto t0 = std::chrono::steady_clock::now();
        const OuterZoneResult zone = ComputeOuterZone(
            *regional_, s, Density, *outer_, footprint ? &*footprint : nullptr, outerMedia_.get());
        r.outerSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.outerElements = zone.elements;
        r.outerZone = true;
        r.inner = r.correction;
        r.outer = zone.mgal;
        r.coverage = zone.coverage;
        r.correction = r.inner + r.outer;
        r.water += zone.water;
        r.bullardB = BullardB(s.z + s.st, Density, outer_->outerRadius, outer_->earthRadius);
    }
    return r;
}

std::string Engine::Fingerprint(const RunInputs& in) const {
    const auto number = [](double v) { return ShortestText(v); };
    std::string f = "kestrum " KESTRUM_VERSION "\n";
    f += "stations " + FileFingerprint(PlikPunkty) + "\n";
    if (in.meshFile) {
        f += "mesh " + FileFingerprint(PlikTriangulacja) + "\n";
    } else {
        f += "terrain " + FileFingerprint(PlikPunktyTerenowe) + "\n";
        f += std::string("merge ") + (in.mergeStations ? "yes" : "no") + "\n";
        f += "band " + std::to_string(in.band) + "\n";
    }
    f += "density " + number(Density) + "\n";
    f += "radius " + number(Promien) + "\n";
    f += "flat_radius " + number(PromienPlaski) + "\n";
    f += std::string("curvature ") + (earthRadius_ > 0 ? "yes" : "no") + "\n";
    if (outer_) {
        f += "regional_dem " + FileFingerprint(in.regionalDem) + "\n";
        f += "regional_band " + std::to_string(in.regionalBand) + "\n";
        f += "outer_radius " + number(outer_->outerRadius) + "\n";
        f += "tolerance " + number(outer_->tolerance) + "\n";
    }
    if (water_) {
        f += "water " + FileFingerprint(in.water) + "\n";
        f += "water_level_field " + in.waterLevelField + "\n";
    }
    if (seaLevel_) f += "sea_level " + number(*seaLevel_) + "\n";
    if (water_ || seaLevel_) f += "water_density " + number(waterDensity_) + "\n";
    if (densityMap_) f += "density_raster " + FileFingerprint(in.densityRaster) + "\n";
    if (!in.crs.empty()) f += "crs " + in.crs + "\n";
    f += std::string("csv ") + (TablePath(in).empty() ? "no" : "yes") + "\n";
    f += std::string("gpkg ") + (in.gpkg.empty() ? "no" : "yes") + "\n";
    return f;
}

std::string Engine::TablePath(const RunInputs& in) const {
    if (!in.csv.empty() || !Stacje.hasGravity || in.anomalyCsv.empty()) return in.csv;
    // Never over the station table itself.
    std::error_code ec;
    if (std::filesystem::equivalent(in.anomalyCsv, PlikPunkty, ec) && !ec) return {};
    return in.anomalyCsv;
}

OutputContext Engine::ForOutputs() const {
    OutputContext c;
    c.stations = stations_;
    c.heightDifferences = Report.HeightDifferences;
    c.density = Density;
    c.radius = Promien;
    c.flatRadius = PromienPlaski;
    c.outerZone = HasOuterZone();
    c.srsWkt = RunSrsWkt();
    c.regionalHeightDifferences = Report.RegionalHeightDifferences;
    c.names = Stacje.names;
    c.textNames = Stacje.table;
    if (HasAnomaly()) {
        c.anomaly = true;
        c.gravity = Stacje.gravity;
        c.latitudes = latitudes_;
        // The cap reaches as far as the terrain correction's outer zone, else as far as
        // the standard's terrain correction does.
        if (outer_) {
            c.capArc = outer_->outerRadius;
            c.capEarthRadius = outer_->earthRadius;
        }
    }
    c.media = HasMedia();
    return c;
}

void Engine::CountTiles() {
    if (!regional_ || !outer_) return;
    const RegionalDem::TileCounts now = regional_->Tiles();
    Report.Stats.tilesRead = now.read - tilesReadBefore_;
    Report.Stats.tileHits = now.hits - tileHitsBefore_;
}

// The station loop, one flushed line per station (and table row) in station order. With
// every core at work, stations are taken in file order and this thread writes each line as
// soon as it and all before it are done, keeping the window alive meanwhile. The plain loop
// is the reference.
RunOutcome Engine::ComputeStations(const RunInputs& in, RunHost& host) {
    Stopwatch clock;
    StationWriter writer(ForOutputs(), Report, host);
    Detail why;
    const std::optional<int> start = writer.Open(
        {PlikWynikowy, TablePath(in), in.gpkg, in.resumeData}, in.resume, Fingerprint(in), why);
    if (!start) {
        host.Message(MsgId::CannotResume, why);
        return RunOutcome::Stopped;
    }
    const int first = *start;
    const int count = ListaPunktow.Count();

    if (PlainLoop || !index_->Usable() || count == first) {
        std::vector<int> scratch;
        for (int n = first; n < count; ++n) {
            if (!writer.Write(n, ComputeStation(n, scratch))) {
                writer.Close();
                return RunOutcome::Cancelled;
            }
        }
        writer.Close();
        Report.Stats.correction += clock.Lap();
        CountTiles();
        return RunOutcome::Completed;
    }

    // The regional tiles kept for the stations to come: 224 (about 250 MB), or 32 a thread
    // (tiles of 128 x 128 squares, about 1.1 MB; a station holds 20 to 50 while it runs,
    // more near the raster's edge, whether they are kept or not).
    if (regional_) {
        const int threads = Threads > 0 ? Threads : tbb::info::default_concurrency();
        regional_->SetCacheTiles(std::max(224, 32 * threads));
    }
    StationPool pool(Threads, count - first, [&](int k, std::vector<int>& scratch) {
        return ComputeStation(first + k, scratch);
    });
    Report.Stats.threads = pool.Threads();
    const auto idle = [&host] { host.Idle(); };
    for (int n = first; n < count; ++n) {
        // Raises the station's error.
        if (!writer.Write(n, pool.Wait(n - first, idle))) {
            pool.Stop();
            writer.Close();
            return RunOutcome::Cancelled;
        }
    }
    pool.Stop();
    writer.Close();
    Report.Stats.correction += clock.Lap();
    CountTiles();
    return RunOutcome::Completed;
}

}  // namespace kestrum
