// Runs on an elevation raster: the result file is the one the raster's grid gives as a mesh,
// a station's line does not depend on the other stations nor on how much of the raster
// there is, refusals reach the user with their reasons, and merged stations change the grid
// only around them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/RecordingHost.h"
#include "common/Said.h"
#include "common/SurveyFolder.h"
#include "common/TestRasters.h"
#include "data/MeshExport.h"
#include "data/RasterTerrain.h"
#include "engine/Engine.h"

namespace kestrum {
namespace {

using testing::Grid;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::WriteRaster;

// Five stations, one per line: a number followed by four values. The second test reads only the
// number, x and y from each line.
const char* kSurveyStations =
    "1 1756631.896 5914335.704 122.686 1.0\n"
    "2 1756744.151 5914520.340 157.270 1.2\n"
    "3 1756861.082 5914433.191 190.117 1.2\n"
    "4 1756587.139 5914540.510 143.180 1.2\n"
    "5 1756771.490 5914454.226 177.870 1.2\n";

// Builds a survey folder around one raster. It writes the grid with the given driver, points the
// terrain input at that file, writes the station file and fixes density, radius 60 and no merging.
// Tests change `in` after construction and before calling Run.
struct RasterSurvey : testing::SurveyFolder {
    explicit RasterSurvey(const Grid& g, const char* driver = "GTiff",
                          const std::string& stations = kSurveyStations) {
        // The AAIGrid driver gets an .asc name; any other driver gets .tif.
        const std::string name =
            std::string("teren.") + (driver == std::string("AAIGrid") ? "asc" : "tif");
        WriteRaster(dir, name, g, driver);
        in.terrain = File(name);
        dir.Write("Pomiary", stations);
        in.density = "2.67";
        in.radius = "60";
        in.mergeStations = false;
    }
    // Expects the run to complete and, if it does not, prints the first host message's text and
    // detail. It still returns whatever bytes are at the result path, so a failed run surfaces as
    // a mismatch in the caller's comparison.
    std::string Run(Engine& run, RecordingHost& host) {
        EXPECT_EQ(run.Licz(in, host), RunOutcome::Completed)
            << (host.messages.empty() ? ""
                                      : host.messages[0].text + " / " + host.messages[0].detail);
        return ReadBytes(in.result.path);
    }
    // A fresh Engine and host on every call, so nothing carries over between runs. Tests that
    // inspect or reuse an engine pass their own to the other overload.
    std::string Run() {
        Engine run;
        RecordingHost host;
        return Run(run, host);
    }
};

// The whole raster, by the grid rule, written as an OFF mesh.
std::string WholeRasterAsMesh(RasterSurvey& s) {
    // Opens the same raster file the run uses, reads every cell into points and triangles, and
    // writes them as caly.off in the survey folder. Read failures only fail expectations, so the
    // path is returned regardless.
    RasterTerrain raster;
    ReadError err;
    EXPECT_TRUE(raster.Open(s.in.terrain.path, 0, &err))
        << kestrum::testing::Polish(err.Describe());
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    EXPECT_TRUE(raster.ReadWhole(points, triangles, &err))
        << kestrum::testing::Polish(err.Describe());
    const std::string path = s.dir.File("caly.off");
    WriteMesh(path, points, triangles);
    return path;
}

// With geotransform steps (8, 6) per column and (6, −8) per row, each step is 10 m long and the
// two are perpendicular, so cells stay 10 m squares turned off north.
Grid RotatedPlane() {
    // Columns along (0.8, 0.6) at 10 m: the survey's stations fall inside.
    Grid g = testing::PlaneGrid(120, 120, {1756200.0, 8.0, 6.0, 5914800.0, 6.0, -8.0});
    // A ripple of amplitude at most 3 keeps the rotated surface from being flat, so a wrong
    // triangle split would change heights.
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i)
            g.At(i, j) += 3 * std::sin(i * 0.3) * std::cos(j * 0.2);
    return g;
}

// Each case first runs on the raster, then runs on the whole raster exported as a mesh, and
// compares the two result files byte for byte.
TEST(RasterRunTest, TheResultIsTheOneTheGridGivesAsAMesh) {
    struct Case {
        const char* name;
        Grid grid;
        const char* driver;
    };
    const std::vector<Case> cases = {{"GeoTIFF", testing::SurveyGrid(), "GTiff"},
                                     {"ASCII grid", testing::SurveyGrid(), "AAIGrid"},
                                     {"nodata holes", testing::HoleyGrid(), "GTiff"},
                                     {"rotated", RotatedPlane(), "GTiff"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterSurvey s(c.grid, c.driver);
        const std::string fromRaster = s.Run();
        ASSERT_FALSE(fromRaster.empty());
        // The mesh run writes to its own result file, z_siatki.txt; the raster result has already
        // been read into fromRaster.
        s.in.meshFile = true;
        s.in.mesh = {WholeRasterAsMesh(s), "caly.off"};
        s.in.result = s.File("z_siatki.txt");
        EXPECT_EQ(s.Run(), fromRaster);
    }
}

// Pairs result lines with station lines in order and stops at whichever ends first. Each station
// is then run alone, on both the full raster and a cut around it, and must give the same line.
TEST(RasterRunTest, AStationsLineDependsOnNoOtherStationNorOnTheRastersSize) {
    RasterSurvey whole(testing::SurveyGrid());
    const std::string all = whole.Run();
    std::istringstream lines(all), stations(kSurveyStations);
    std::string line, station;
    Grid g = testing::SurveyGrid();
    while (std::getline(lines, line) && std::getline(stations, station)) {
        SCOPED_TRACE(station);
        RasterSurvey alone(g, "GTiff", station + "\n");
        EXPECT_EQ(alone.Run(), line + "\n");

        // The raster cut to the station's neighbourhood: 8 cells beyond the radius.
        double nr = 0, x = 0, y = 0;
        std::istringstream(station) >> nr >> x >> y;
        // Cell indices assume a north-up grid of 10 m cells, as SurveyGrid gives. For example, x −
        // gt[0] = 145.3 gives i = 14.
        const int i = static_cast<int>((x - g.gt[0]) / 10),
                  j = static_cast<int>((g.gt[3] - y) / 10);
        Grid cut;
        // 14 cells on each side of the station's cell: 14 × 10 m = 140 m, which is the 60 m radius
        // plus 8 cells of 10 m.
        cut.columns = cut.rows = 2 * 14 + 1;
        // The start is clamped at the top and left edges, and the count is limited by the cells
        // remaining. Near the left edge the cut therefore keeps 29 columns but extends further
        // right.
        const int i0 = std::max(0, i - 14), j0 = std::max(0, j - 14);
        cut.columns = std::min(g.columns - i0, cut.columns);
        cut.rows = std::min(g.rows - j0, cut.rows);
        // The origin moves by i0 columns and j0 rows of 10 m, keeping the cut on the same cell
        // boundaries as the full raster.
        cut.gt = {g.gt[0] + 10 * i0, 10, 0, g.gt[3] - 10 * j0, 0, -10};
        for (int r = 0; r < cut.rows; ++r)
            for (int c = 0; c < cut.columns; ++c)
                cut.z.push_back(g.At(i0 + c, j0 + r));
        RasterSurvey small(cut, "GTiff", station + "\n");
        EXPECT_EQ(small.Run(), line + "\n");
    }
}

// A non-empty reasonPart means the run must stop with exactly one terrain-file message whose
// detail contains that text, and no result file. An empty reasonPart means the run must complete.
// With three bands, band 0 and band 4 are refused while band 2 completes.
TEST(RasterRunTest, RefusalsReachTheUserWithTheirReasons) {
    struct Case {
        const char* name;
        std::function<void(Grid&)> change;
        int band;
        const char* reasonPart;  // empty: the run completes
    };
    const std::vector<Case> cases = {
        {"geographic", [](Grid& g) { g.srs = "EPSG:4326"; }, 0, "geograficzn"},
        {"feet", [](Grid& g) { g.srs = "EPSG:2272"; }, 0, "foot"},
        {"three bands", [](Grid& g) { g.bands = 3; }, 0, "kanał"},
        {"three bands, the second chosen", [](Grid& g) { g.bands = 3; }, 2, ""},
        {"band 4 of 3", [](Grid& g) { g.bands = 3; }, 4, "4"},
        {"metres", [](Grid& g) { g.srs = "EPSG:2180"; }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g = testing::SurveyGrid();
        c.change(g);
        RasterSurvey s(g);
        s.in.band = c.band;
        Engine run;
        RecordingHost host;
        const RunOutcome outcome = run.Licz(s.in, host);
        if (std::string(c.reasonPart).empty()) {
            EXPECT_EQ(outcome, RunOutcome::Completed);
            continue;
        }
        EXPECT_EQ(outcome, RunOutcome::Stopped);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].id, MsgId::TerrainFileError);
        EXPECT_NE(host.messages[0].detail.find(c.reasonPart), std::string::npos)
            << host.messages[0].detail;
        EXPECT_FALSE(std::filesystem::exists(s.Result()));
    }
}

// The defaulted comparison orders corners for std::set and gives exact equality for comparing
// triangle vectors.
struct Corner {
    double x, y, z;
    auto operator<=>(const Corner&) const = default;
};
using Triangle = std::array<Corner, 3>;

// Resolves each of the engine's index triples into corner coordinates, keeping the engine's
// triangle order so comparisons also check order.
std::vector<Triangle> Triangles(const Engine& run) {
    std::vector<Triangle> out;
    for (int t = 0; t < run.ListaTrojkatow.Count(); ++t) {
        Triangle tri;
        for (int k = 0; k < 3; ++k) {
            const TTripleDouble& p = run.ListaPunktowTeren[run.ListaTrojkatow[t][k]];
            tri[static_cast<std::size_t>(k)] = {p.x, p.y, p.z};
        }
        out.push_back(tri);
    }
    return out;
}

// Half the absolute planar cross product, ignoring z. For (0,0), (10,0), (0,10): |10·10 − 0·0| / 2
// = 50.
double Area(const Triangle& t) {
    return std::abs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) /
           2;
}

TEST(RasterRunTest, MergedStationsChangeTheGridOnlyAroundThem) {
    // Each flattening radius is parsed with stod for the distance checks and passed unchanged as
    // text to the engine.
    for (const char* flat : {"0", "15"}) {
        SCOPED_TRACE(std::string("flattening ") + flat);
        const double f = std::stod(flat);
        RasterSurvey s(testing::SurveyGrid());
        Engine plain;
        RecordingHost host;
        s.Run(plain, host);
        const std::vector<Triangle> grid = Triangles(plain);

        s.in.mergeStations = true;
        s.in.flatRadius = flat;
        Engine merged;
        RecordingHost mergedHost;
        s.Run(merged, mergedHost);
        const std::vector<Triangle> after = Triangles(merged);

        std::vector<TDanePunktu> stations;
        for (int n = 0; n < merged.ListaPunktow.Count(); ++n)
            stations.push_back(merged.ListaPunktow[n]);
        // The distance to the closest merged station; it stays 1e300 if there are none.
        auto nearest = [&](double x, double y) {
            double d = 1e300;
            for (const TDanePunktu& st : stations)
                d = std::min(d, std::hypot(x - st.x, y - st.y));
            return d;
        };
        // Far from every station the grid's own triangles stay, in their order.
        std::vector<Triangle> farBefore, farAfter;
        for (const Triangle& t : grid)
            if (nearest(t[0].x, t[0].y) > f + 60) farBefore.push_back(t);
        for (const Triangle& t : after)
            if (nearest(t[0].x, t[0].y) > f + 60) farAfter.push_back(t);
        EXPECT_EQ(farAfter, farBefore);
        // Requires enough far triangles that the equality above is not trivially true.
        EXPECT_GT(farAfter.size(), 100u);

        // The new triangles fill the blocks taken out exactly: no gap, no overlap.
        double areaBefore = 0, areaAfter = 0;
        for (const Triangle& t : grid)
            areaBefore += Area(t);
        for (const Triangle& t : after) {
            EXPECT_GT(Area(t), 0);
            areaAfter += Area(t);
        }
        // A relative tolerance of 1e-6 allows for rounding in the summed areas.
        EXPECT_NEAR(areaAfter, areaBefore, 1e-6 * areaBefore);

        // Every station is a corner; with flattening, nothing used lies nearer than the
        // flattening radius but the station itself.
        std::set<Corner> used;
        for (const Triangle& t : after)
            for (const Corner& c : t)
                used.insert(c);
        for (const TDanePunktu& st : stations) {
            EXPECT_TRUE(used.count({st.x, st.y, st.z})) << st.nr;
            for (const Corner& c : used) {
                const double d = std::hypot(c.x - st.x, c.y - st.y);
                // The factor 1 − 1e-12 accepts corners placed exactly on the flattening radius.
                // With f = 0 no corner can fail.
                if (d > 0 && d < f * (1 - 1e-12))
                    ADD_FAILURE() << "corner " << d << " m from " << st.nr;
            }
        }
    }
}

// Merges with flattening 10 and radius 40, then compares the first station's line from the
// five-station run with its line when run alone. If the output had no newline, find would return
// npos, npos + 1 wraps to 0, and the compared substring would be empty.
TEST(RasterRunTest, AMergedStationFarFromTheOthersGetsTheLineItGetsAlone) {
    std::istringstream in(kSurveyStations);
    std::string first;
    std::getline(in, first);
    RasterSurvey all(testing::SurveyGrid());
    all.in.mergeStations = true;
    all.in.flatRadius = "10";
    all.in.radius = "40";
    const std::string lines = all.Run();
    RasterSurvey alone(testing::SurveyGrid(), "GTiff", first + "\n");
    alone.in.mergeStations = true;
    alone.in.flatRadius = "10";
    alone.in.radius = "40";
    EXPECT_EQ(alone.Run(), lines.substr(0, lines.find('\n') + 1));
}

TEST(RasterRunTest, StationHeightsComeFromTheRasterAndItIsReadAgainForOtherStations) {
    // A plane: bilinear heights are exact.
    Grid g = testing::PlaneGrid(100, 80, {1000.0, 10.0, 0.0, 3000.0, 0.0, -10.0});
    std::ostringstream st;
    // 17 significant digits let x, y and the height round-trip exactly as doubles.
    st.precision(17);
    const double x = 1234.5, y = 2567.25;
    // Pixel-centre coordinates: x = 1234.5 gives i = 23.45 − 0.5 = 22.95, and y = 2567.25 gives j
    // = 43.275 − 0.5 = 42.775.
    const double i = (x - 1000) / 10 - 0.5, j = (3000 - y) / 10 - 0.5;
    // The station's height is set 1.5 above the plane value 100 + 0.25 i − 0.5 j at that point:
    // 84.35 + 1.5 = 85.85. The reported difference should therefore be 1.5.
    st << "7 " << x << ' ' << y << ' ' << 100 + 0.25 * i - 0.5 * j + 1.5 << " 1\n";
    // At (500, 500) this station lies outside the raster's extent of x 1000 to 2000 and y 2200 to
    // 3000, so it gets no height difference.
    st << "8 500 500 100 1\n";
    RasterSurvey s(g, "GTiff", st.str());
    Engine run;
    RecordingHost host;
    s.Run(run, host);
    ASSERT_EQ(run.Report.HeightDifferences.size(), 2u);
    EXPECT_NEAR(*run.Report.HeightDifferences[0], 1.5, 1e-9);
    EXPECT_FALSE(run.Report.HeightDifferences[1].has_value());
    EXPECT_EQ(run.Report.StationsOffTheTerrain, std::vector<int>{0});

    // The same stations: the terrain read before serves; other stations: read again.
    RecordingHost again;
    // Running the same engine on the same stations must reuse the terrain already read.
    s.Run(run, again);
    EXPECT_TRUE(run.Report.Stats.reused);
    // Replacing the stations with one at (1500, 2500), inside the extent, forces a new read, and
    // that station gets a height difference.
    s.dir.Write("Pomiary", "9 1500 2500 99 1\n");
    RecordingHost other;
    s.Run(run, other);
    EXPECT_FALSE(run.Report.Stats.reused);
    EXPECT_TRUE(run.Report.HeightDifferences[0].has_value());
}

}  // namespace
}  // namespace kestrum
