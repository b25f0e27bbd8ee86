// Runs with water and a density map on flat land at the stations' height with a basin in
// it: relations that hold exactly whatever the prisms give, and the layers' coordinate
// systems checked against the terrain's.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/RecordingHost.h"
#include "common/SurveyFolder.h"
#include "common/TempDir.h"
#include "common/TestRasters.h"
#include "engine/Engine.h"
#include "engine/StationLoop.h"
#include "gravity/Constants.h"
#include "outer/OuterZone.h"

namespace kestrum {
namespace {

using testing::Grid;
using testing::RecordingHost;

constexpr double kX0 = 500000, kY0 = 300000;  // the grid's corner; 10 m cells
constexpr double kRho = 2.67, kRhoWater = 1.03;

// Land at 100 with a basin 10 m deep (15 m in its middle) in columns 25..40, rows 20..35.
Grid BasinGrid(const std::string& srs = "EPSG:2180") {
    Grid g;
    g.columns = g.rows = 60;
    g.gt = {kX0, 10, 0, kY0, 0, -10};
    g.srs = srs;
    for (int j = 0; j < g.rows; ++j) {
        for (int i = 0; i < g.columns; ++i) {
            const bool basin = i >= 25 && i <= 40 && j >= 20 && j <= 35;
            const bool deep = i >= 30 && i <= 35 && j >= 25 && j <= 30;
            g.z.push_back(deep ? 85 : basin ? 90 : 100);
        }
    }
    return g;
}

// The grid with the same value everywhere, but with holes in a few nodata cells.
Grid Constant(double value, const std::string& srs = "EPSG:2180", bool holes = true) {
    Grid g = BasinGrid(srs);
    g.nodata = -9999;
    for (std::size_t k = 0; k < g.z.size(); ++k)
        g.z[k] = holes && k % 7 == 3 ? -9999 : value;
    return g;
}

// The basin's outline with a margin of land, at the level given.
std::string Lake(double level, const char* crs = "EPSG::2180") {
    const auto x = [](double i) { return std::to_string(kX0 + 10 * i); };
    const auto y = [](double j) { return std::to_string(kY0 - 10 * j); };
    const std::string ring = "[[" + x(23) + "," + y(18) + "],[" + x(43) + "," + y(18) + "],[" +
                             x(43) + "," + y(38) + "],[" + x(23) + "," + y(38) + "],[" + x(23) +
                             "," + y(18) + "]]";
    return std::string(R"({"type":"FeatureCollection","crs":{"type":"name","properties":)") +
           R"({"name":"urn:ogc:def:crs:)" + crs + R"("}},"features":[{"type":"Feature",)" +
           R"("properties":{"level":)" + std::to_string(level) +
           R"(},"geometry":{"type":"Polygon","coordinates":[)" + ring + "]}}]}";
}

// A station on the shore west of the basin and one on the water in its middle, both at
// the land's height (cell centres).
struct BasinSurvey : testing::SurveyFolder {
    BasinSurvey() {
        testing::WriteRaster(dir, "teren.tif", BasinGrid());
        in.terrain = File("teren.tif");
        dir.Write("Pomiary", "1 " + std::to_string(kX0 + 225) + " " + std::to_string(kY0 - 285) +
                                 " 100 1.2\n2 " + std::to_string(kX0 + 325) + " " +
                                 std::to_string(kY0 - 285) + " 100 0.5\n");
        in.density = "2.67";
        in.radius = "200";
        in.mergeStations = false;
    }
    std::vector<StationResult> Run(const RunInputs& inputs) {
        Engine run;
        RecordingHost host;
        std::vector<StationResult> r;
        EXPECT_EQ(run.Prepare(inputs, host), RunOutcome::Completed)
            << (host.messages.empty() ? ""
                                      : host.messages[0].text + " / " + host.messages[0].detail);
        if (!host.messages.empty()) return r;
        std::vector<int> scratch;
        for (int n = 0; n < 2; ++n)
            r.push_back(run.ComputeStation(n, scratch));
        return r;
    }
};

TEST(WaterRunTest, WaterAndSeaAgainstTheDryBasin) {
    BasinSurvey s;
    const std::vector<StationResult> dry = s.Run(s.in);
    ASSERT_EQ(dry.size(), 2u);
    for (const StationResult& r : dry) {
        EXPECT_GT(r.correction, 0.01);
        EXPECT_EQ(r.water, 0);
        EXPECT_EQ(r.density, kRho);
    }
    const auto with = [&](auto set) {
        RunInputs in = s.in;
        in.waterDensity = kRhoWater;
        set(in);
        return s.Run(in);
    };
    testing::Grid levels = BasinGrid();
    levels.nodata = -9999;
    for (int j = 0; j < levels.rows; ++j)
        for (int i = 0; i < levels.columns; ++i)
            levels.At(i, j) = i >= 23 && i <= 42 && j >= 18 && j <= 37 ? 100 : -9999;
    testing::WriteRaster(s.dir, "lustro.tif", levels);

    // Full to the brim, whichever way the water is given: the rock the correction adds
    // in the basin is short of the water's mass only.
    const std::vector<StationResult> brim[] = {
        with([&](RunInputs& in) { in.water = s.dir.Write("jezioro.geojson", Lake(100)); }),
        with([&](RunInputs& in) { in.seaLevel = 100; }),
        with([&](RunInputs& in) { in.water = s.dir.File("lustro.tif"); }),
    };
    for (const auto& wet : brim) {
        ASSERT_EQ(wet.size(), 2u);
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n);
            const double expected = dry[n].correction * (kRho - kRhoWater) / kRho;
            EXPECT_NEAR(wet[n].correction, expected, 1e-12 * expected);
            EXPECT_NEAR(wet[n].water, wet[n].correction - dry[n].correction, 1e-12 * expected);
            EXPECT_EQ(wet[n].correction, brim[0][n].correction);
        }
    }
    // A lower lake, as polygon or sea: between the dry basin and the full one.
    const std::vector<StationResult> low[] = {
        with([&](RunInputs& in) { in.water = s.dir.Write("niskie.geojson", Lake(95)); }),
        with([&](RunInputs& in) { in.seaLevel = 95; }),
    };
    for (const auto& wet : low) {
        ASSERT_EQ(wet.size(), 2u);
        for (int n = 0; n < 2; ++n) {
            EXPECT_LT(wet[n].correction, dry[n].correction - 1e-6);
            EXPECT_GT(wet[n].correction, brim[0][n].correction + 1e-6);
            EXPECT_EQ(wet[n].correction, low[0][n].correction);
        }
    }
    // A lake polygon keeps the sea out of it.
    const std::vector<StationResult> both = with([&](RunInputs& in) {
        in.water = s.dir.File("niskie.geojson");
        in.seaLevel = 100;
    });
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].correction, low[0][1].correction);
}

TEST(WaterRunTest, DensityMapTakesThePlaceOfTheDensity) {
    BasinSurvey s;
    const std::vector<StationResult> plain = s.Run(s.in);
    const auto mapped = [&](double value, bool holes) {
        RunInputs in = s.in;
        in.densityRaster =
            testing::WriteRaster(s.dir, "gestosc.tif", Constant(value, "EPSG:2180", holes));
        return s.Run(in);
    };
    // Nodata cells fall back to --density: the constant map is --density everywhere.
    const std::vector<StationResult> same = mapped(kRho, true);
    const std::vector<StationResult> twice = mapped(2 * kRho, false);
    // Most cells twice as dense, the nodata ones at --density.
    const std::vector<StationResult> mixed = mapped(2 * kRho, true);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(same.size(), 2u);
    ASSERT_EQ(twice.size(), 2u);
    ASSERT_EQ(mixed.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(same[n].correction, plain[n].correction);
        EXPECT_EQ(twice[n].correction, 2 * plain[n].correction);
        EXPECT_EQ(twice[n].density, 2 * kRho);
        EXPECT_LT(mixed[n].correction, twice[n].correction - 1e-6);
        EXPECT_GT(mixed[n].correction, plain[n].correction + 1e-6);
    }
}

// The tables gain the water's part and the station's density as their last columns, only
// when the run has water or a density map.
TEST(WaterRunTest, TablesEndWithTheWaterAndTheDensity) {
    BasinSurvey s;
    const auto header = [&](const RunInputs& in) {
        Engine run;
        RecordingHost host;
        EXPECT_EQ(run.Licz(in, host), RunOutcome::Completed);
        const std::string csv = testing::ReadBytes(in.csv);
        return std::pair{csv.substr(0, csv.find('\r')), run.Report.Corrections};
    };
    RunInputs in = s.in;
    in.csv = s.dir.File("stacje.csv");
    const auto [dryHeader, dry] = header(in);
    EXPECT_EQ(dryHeader.find("water"), std::string::npos) << dryHeader;
    in.water = s.dir.Write("jezioro.geojson", Lake(100));
    RecordingHost host;
    Engine run;
    ASSERT_EQ(run.Licz(in, host), RunOutcome::Completed);
    const std::string csv = testing::ReadBytes(in.csv);
    const std::string head = csv.substr(0, csv.find('\r'));
    ASSERT_EQ(head, dryHeader + ",water_mgal,density");
    // The first station's row: its water is what the lake took from the dry correction.
    const std::string row =
        csv.substr(head.size() + 2, csv.find('\r', head.size() + 2) - head.size() - 2);
    const std::size_t last = row.rfind(','), before = row.rfind(',', last - 1);
    EXPECT_EQ(std::stod(row.substr(last + 1)), kRho);
    EXPECT_NEAR(std::stod(row.substr(before + 1, last - before - 1)),
                run.Report.Corrections[0] - dry[0], 1e-12);
    EXPECT_LT(run.Report.Corrections[0], dry[0]);
}

// A layer in another coordinate system than the terrain is refused, naming both.
TEST(WaterRunTest, LayersInAnotherCoordinateSystemAreRefused) {
    BasinSurvey s;
    struct Case {
        const char* name;
        RunInputs in;
        MsgId message;
    };
    Case cases[] = {{"water polygons", s.in, MsgId::WaterLayerError},
                    {"water raster", s.in, MsgId::WaterLayerError},
                    {"density map", s.in, MsgId::DensityMapError}};
    cases[0].in.water = s.dir.Write("inne.geojson", Lake(100, "EPSG::2177"));
    cases[1].in.water = testing::WriteRaster(s.dir, "inne.tif", Constant(100, "EPSG:2177"));
    cases[2].in.densityRaster = cases[1].in.water;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine run;
        RecordingHost host;
        EXPECT_EQ(run.Prepare(c.in, host), RunOutcome::Stopped);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].id, c.message);
        EXPECT_NE(host.messages[0].detail.find("2177"), std::string::npos)
            << host.messages[0].detail;
        EXPECT_NE(host.messages[0].detail.find("2180"), std::string::npos)
            << host.messages[0].detail;
    }
}

// A basin wholly beyond a reading radius of 20 m from the shore station is the outer zone's:
// full to the brim it gives the dry result times (rho - rho_w) / rho there too, whichever way
// the water is given and wherever the inner terrain's edge cuts the regional triangles, and
// the water column is inner plus outer.
TEST(WaterRunTest, OuterZoneBasinFullToTheBrim) {
    // The inner terrain on the regional grid, and off it: the regional triangles at the
    // inner terrain's edge are then taken less the part it covers, water and all.
    for (const bool shifted : {false, true}) {
        SCOPED_TRACE(shifted ? "inner grid shifted" : "inner grid on the regional one");
        BasinSurvey s;
        if (shifted) {
            Grid off = BasinGrid();
            off.gt[0] += 3.3;
            off.gt[3] -= 4.1;
            testing::WriteRaster(s.dir, "teren.tif", off);
        }
        s.in.radius = "20";
        s.in.regionalDem = testing::WriteRaster(s.dir, "regionalny.tif", BasinGrid());
        s.in.outerRadius = 250;
        s.in.tolerance = 0;
        s.in.curvature = false;  // flat land at the stations' height then adds nothing
        const std::vector<StationResult> dry = s.Run(s.in);
        ASSERT_EQ(dry.size(), 2u);
        // The shore station's basin lies in the outer zone only; the other's in both.
        EXPECT_GT(dry[0].outer, 0.01);
        EXPECT_EQ(dry[0].inner, 0);
        EXPECT_GT(dry[1].outer, 0.01);
        EXPECT_GT(dry[1].inner, 0.01);
        testing::Grid levels = BasinGrid();
        levels.nodata = -9999;
        for (int j = 0; j < levels.rows; ++j)
            for (int i = 0; i < levels.columns; ++i)
                levels.At(i, j) = i >= 23 && i <= 42 && j >= 18 && j <= 37 ? 100 : -9999;
        struct Case {
            const char* name;
            RunInputs in;
        };
        Case cases[] = {{"lake", s.in}, {"sea", s.in}, {"raster", s.in}};
        cases[0].in.water = s.dir.Write("jezioro.geojson", Lake(100));
        cases[1].in.seaLevel = 100;
        cases[2].in.water = testing::WriteRaster(s.dir, "lustro.tif", levels);
        for (Case& c : cases) {
            c.in.waterDensity = kRhoWater;
            const std::vector<StationResult> wet = s.Run(c.in);
            ASSERT_EQ(wet.size(), 2u);
            for (int n = 0; n < 2; ++n) {
                SCOPED_TRACE(std::string(c.name) + ", station " + std::to_string(n + 1));
                const double factor = (kRho - kRhoWater) / kRho;
                EXPECT_NEAR(wet[n].outer, dry[n].outer * factor, 1e-12 * dry[n].outer);
                EXPECT_NEAR(wet[n].correction, dry[n].correction * factor,
                            1e-12 * dry[n].correction);
                EXPECT_NEAR(wet[n].water, wet[n].correction - dry[n].correction,
                            1e-12 * dry[n].correction);
                EXPECT_EQ(wet[n].density, kRho);
            }
        }
    }
}

// Rolling land around 100 m with a hollow to the south-west, 10 m cells, 1.2 km a side.
Grid Rolling(double x0, double y0, int cells = 120) {
    Grid g;
    g.columns = g.rows = cells;
    g.gt = {x0, 10, 0, y0, 0, -10};
    g.srs = "EPSG:2180";
    for (int j = 0; j < g.rows; ++j) {
        for (int i = 0; i < g.columns; ++i) {
            const double x = 10 * (i + 0.5), y = 10 * (j + 0.5);
            g.z.push_back(100 + 6 * std::sin(0.013 * x + 0.4) * std::cos(0.011 * y) +
                          0.012 * (x - 600) - 0.01 * (y - 600) +
                          1.5 * std::sin(0.09 * x * y / 600));
        }
    }
    return g;
}

// A density map of its own cells: 2.2 to 3.0 in stripes, with nodata among them.
Grid Densities(const Grid& like) {
    Grid g = like;
    g.gt[1] = g.gt[1] * 3;
    g.gt[5] = g.gt[5] * 3;
    g.columns = g.rows = (like.columns + 2) / 3;
    g.nodata = -9999;
    g.z.assign(static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows), 0);
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i)
            g.At(i, j) = (i * 7 + j * 3) % 11 == 5 ? -9999 : 2.2 + 0.1 * ((i + 2 * j) % 9);
    return g;
}

// Every piece counted once with its water and its density: one raster as the inner terrain
// and the regional DEM gives the same total and the same water whatever the reading radius,
// so the outer zone's pieces take the water and the densities as the inner triangles do.
TEST(WaterRunTest, ZonesShareTheWaterAndTheDensities) {
    testing::SurveyFolder folder;
    const testing::TempDir& dir = folder.dir;
    const Grid land = Rolling(kX0, kY0);
    const std::string terrain = testing::WriteRaster(dir, "teren.tif", land);
    const std::string stations =
        "1 " + std::to_string(kX0 + 603.3) + " " + std::to_string(kY0 - 588.1) + " 101 1.2\n2 " +
        std::to_string(kX0 + 402.7) + " " + std::to_string(kY0 - 781.6) + " 96 0.5\n";
    dir.Write("Pomiary", stations);
    // A lake above the plane of station 2 in the north-east, another below it.
    const auto x = [](double m) { return std::to_string(kX0 + m); };
    const auto y = [](double m) { return std::to_string(kY0 - m); };
    const auto ring = [&](double a, double b, double c, double d) {
        return "[[" + x(a) + "," + y(c) + "],[" + x(b) + "," + y(c) + "],[" + x(b) + "," + y(d) +
               "],[" + x(a) + "," + y(d) + "],[" + x(a) + "," + y(c) + "]]";
    };
    const std::string lakes =
        std::string(R"({"type":"FeatureCollection","crs":{"type":"name","properties":)") +
        R"({"name":"urn:ogc:def:crs:EPSG::2180"}},"features":[)" +
        R"({"type":"Feature","properties":{"level":104.5},"geometry":{"type":"Polygon",)" +
        R"("coordinates":[)" + ring(700, 900, 300, 520) + "]}}," +
        R"({"type":"Feature","properties":{"level":97},"geometry":{"type":"Polygon",)" +
        R"("coordinates":[)" + ring(250, 560, 640, 900) + "]}}]}";
    const std::string water = dir.Write("jeziora.geojson", lakes);
    const std::string map = testing::WriteRaster(dir, "gestosc.tif", Densities(land));
    struct Case {
        const char* name;
        std::string water, densities;
        std::optional<double> sea;
        std::optional<bool> curvature;
    };
    const Case cases[] = {
        {"lakes", water, "", std::nullopt, false},
        {"sea", "", "", 99.0, false},
        {"densities", "", map, std::nullopt, false},
        {"all, lowered", water, map, 98.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StationResult> reference;
        for (const char* radius : {"400", "150", "30"}) {
            SCOPED_TRACE(radius);
            RunInputs in = folder.in;
            in.terrain = folder.File("teren.tif");
            in.mergeStations = false;
            in.density = "2.67";
            in.radius = radius;
            in.regionalDem = terrain;
            in.outerRadius = 520;
            in.tolerance = 0;
            in.curvature = c.curvature;
            in.water = c.water;
            in.densityRaster = c.densities;
            in.seaLevel = c.sea;
            in.waterDensity = kRhoWater;
            Engine run;
            RecordingHost host;
            ASSERT_EQ(run.Prepare(in, host), RunOutcome::Completed)
                << (host.messages.empty() ? "" : host.messages[0].detail);
            std::vector<int> scratch;
            std::vector<StationResult> r;
            for (int n = 0; n < 2; ++n)
                r.push_back(run.ComputeStation(n, scratch));
            if (reference.empty()) {
                reference = r;
                for (const StationResult& k : r) {
                    if (c.densities.empty()) {
                        EXPECT_GT(std::fabs(k.water), 1e-4);
                    }
                }
                continue;
            }
            for (int n = 0; n < 2; ++n) {
                SCOPED_TRACE(n + 1);
                // The reading radius moves ground from one zone to the other.
                EXPECT_GT(std::fabs(r[n].outer - reference[n].outer), 1e-3);
                EXPECT_NEAR(r[n].correction, reference[n].correction, 1e-6);
                EXPECT_NEAR(r[n].water, reference[n].water, 1e-6);
            }
        }
    }
}

// A sea over half of a larger regional raster, a lagoon in it, and a density map: the
// hierarchy, which models blocks of dry rock of the run's density and blocks wholly under the
// sea, stays within the tolerance of the sum of every piece, the density map twice the density
// gives twice the correction, and one of the run's density changes nothing.
TEST(WaterRunTest, OuterZoneHierarchyKeepsItsToleranceWithWaterAndDensities) {
    testing::SurveyFolder folder;
    const testing::TempDir& dir = folder.dir;
    // 4 km a side: the sea below 100 m covers its west half.
    Grid region = Rolling(kX0 - 1400, kY0 + 1400, 400);
    const std::string regional = testing::WriteRaster(dir, "region.tif", region);
    testing::WriteRaster(dir, "teren.tif", region);
    Grid twice = Densities(region);
    for (double& v : twice.z)
        v = 2 * kRho;
    twice.nodata.reset();
    const std::string doubled = testing::WriteRaster(dir, "podwojna.tif", twice);
    // The run's density where the map has a value, nodata elsewhere: the run's density.
    Grid same = Densities(region);
    for (double& v : same.z)
        if (v != -9999) v = kRho;
    const std::string constant = testing::WriteRaster(dir, "stala.tif", same);
    dir.Write("Pomiary", "1 " + std::to_string(kX0 + 603.3) + " " + std::to_string(kY0 - 588.1) +
                             " 101 1.2\n2 " + std::to_string(kX0 + 402.7) + " " +
                             std::to_string(kY0 - 781.6) + " 96 0.5\n");
    // A lagoon in the sea's south-west, its surface below its bottom: dry ground the sea
    // does not reach.
    const auto x = [](double m) { return std::to_string(kX0 + m); };
    const auto y = [](double m) { return std::to_string(kY0 - m); };
    const std::string ring = "[[" + x(-1200) + "," + y(1200) + "],[" + x(-400) + "," + y(1200) +
                             "],[" + x(-400) + "," + y(2000) + "],[" + x(-1200) + "," + y(2000) +
                             "],[" + x(-1200) + "," + y(1200) + "]]";
    const std::string lagoon =
        dir.Write("laguna.geojson",
                  std::string(R"({"type":"FeatureCollection","crs":{"type":"name","properties":)") +
                      R"({"name":"urn:ogc:def:crs:EPSG::2180"}},"features":[{"type":"Feature",)" +
                      R"("properties":{"level":60},"geometry":{"type":"Polygon","coordinates":[)" +
                      ring + "]}}]}");
    const auto run = [&](double tolerance, const std::string& map, std::optional<double> sea,
                         const std::string& water = "") {
        RunInputs in = folder.in;
        in.water = water;
        in.terrain = folder.File("teren.tif");
        in.mergeStations = false;
        in.density = "2.67";
        in.radius = "50";
        in.regionalDem = regional;
        in.outerRadius = 1900;
        in.tolerance = tolerance;
        in.densityRaster = map;
        in.seaLevel = sea;
        in.waterDensity = kRhoWater;
        Engine e;
        RecordingHost host;
        std::vector<StationResult> r;
        EXPECT_EQ(e.Prepare(in, host), RunOutcome::Completed)
            << (host.messages.empty() ? "" : host.messages[0].detail);
        std::vector<int> scratch;
        for (int n = 0; n < 2; ++n)
            r.push_back(e.ComputeStation(n, scratch));
        return r;
    };
    const auto plain0 = run(0, "", std::nullopt), plain = run(kOuterTolerance, "", std::nullopt);
    const auto sea0 = run(0, "", 100.0), sea = run(kOuterTolerance, "", 100.0);
    const auto twice0 = run(0, doubled, std::nullopt);
    const auto twiceTol = run(kOuterTolerance, doubled, std::nullopt);
    const auto sameTol = run(kOuterTolerance, constant, std::nullopt);
    // Far and shallow, the lagoon weighs little: a tolerance to match.
    constexpr double kFine = 1e-5;
    const auto lagoon0 = run(0, "", 100.0, lagoon), lagoonTol = run(kFine, "", 100.0, lagoon);
    const auto seaFine = run(kFine, "", 100.0);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n + 1);
        // The sea weighs; the hierarchy models the dry blocks and those under the sea, and
        // sums the shore's.
        EXPECT_GT(std::fabs(sea0[n].water), 0.05);
        EXPECT_LT(sea[n].outerElements, sea0[n].outerElements / 3);
        EXPECT_LT(plain[n].outerElements, sea[n].outerElements);
        EXPECT_NEAR(plain[n].correction, plain0[n].correction, kOuterTolerance);
        EXPECT_NEAR(sea[n].correction, sea0[n].correction, kOuterTolerance);
        EXPECT_NEAR(sea[n].water, sea0[n].water, kOuterTolerance);
        EXPECT_EQ(twice0[n].correction, 2 * plain0[n].correction);
        EXPECT_EQ(twice0[n].outer, 2 * plain0[n].outer);
        EXPECT_NEAR(twiceTol[n].correction, 2 * plain0[n].correction, 2 * kOuterTolerance);
        EXPECT_EQ(sameTol[n].correction, plain[n].correction);
        EXPECT_EQ(sameTol[n].outerElements, plain[n].outerElements);
        // The lagoon keeps the sea out of its blocks, which are no longer the sea's.
        EXPECT_GT(std::fabs(lagoon0[n].correction - sea0[n].correction), 10 * kFine);
        EXPECT_NEAR(lagoonTol[n].correction, lagoon0[n].correction, kFine);
        EXPECT_NEAR(lagoonTol[n].water, lagoon0[n].water, kFine);
        EXPECT_LT(lagoonTol[n].outerElements, lagoon0[n].outerElements);
        // Blocks under the sea carry every term of their rock's model and their surface's.
        EXPECT_NEAR(seaFine[n].correction, sea0[n].correction, kFine);
        EXPECT_NEAR(seaFine[n].water, sea0[n].water, kFine);
    }
}

// The station loop's own arrays: water lying on the ground at its own level is no water,
// whether or not the curvature lowers both; the plain loop and the index agree on the
// water and the densities.
TEST(WaterRunTest, StationLoopLowersTheWaterWithTheTerrain) {
    TerrainArrays t;
    // A corrugated strip eastwards from the station out to 2 km, its columns of corners
    // alternately at 100 and 90, each triangle with a density of its own.
    for (int k = 0; k <= 40; ++k) {
        const double x = 50.0 * k, z = k % 2 == 0 ? 100 : 90;
        t.points.push_back({x, -30, z});
        t.points.push_back({x, 30, z});
    }
    for (int k = 0; k < 40; ++k) {
        t.triangles.push_back({2 * k, 2 * k + 2, 2 * k + 1});
        t.triangles.push_back({2 * k + 1, 2 * k + 2, 2 * k + 3});
        t.density.push_back(2.0 + 0.01 * k);
        t.density.push_back(2.5 - 0.01 * k);
    }
    const TDanePunktu station{1, 0, 0, 100, 1};
    for (const double earthRadius : {0.0, kEarthRadius}) {
        SCOPED_TRACE(earthRadius);
        t.waterDensity = 1.0;
        t.waterLevel.assign(t.triangles.size(), 100);
        double water = 0;
        const double wet = StationCorrection(station, t, 3000, 2.67, nullptr, earthRadius, &water);
        // The furrows hold water below the station's plane: it lessens the correction.
        EXPECT_LT(water, 0);
        TriangleIndex index(t, 3000);
        ASSERT_TRUE(index.Usable());
        std::vector<int> scratch;
        double indexedWater = 0;
        EXPECT_EQ(index.Correction(station, 2.67, scratch, earthRadius, &indexedWater), wet);
        EXPECT_EQ(indexedWater, water);
        // Level ground under its own level holds none, lowered or not.
        t.points.assign(t.points.size(), {0, 0, 0});
        for (int k = 0; k <= 40; ++k) {
            t.points[2 * k] = {50.0 * k, -30, 100};
            t.points[2 * k + 1] = {50.0 * k, 30, 100};
        }
        StationCorrection(station, t, 3000, 2.67, nullptr, earthRadius, &water);
        EXPECT_EQ(water, 0);
        for (int k = 0; k <= 40; ++k) {
            t.points[2 * k].z = t.points[2 * k + 1].z = k % 2 == 0 ? 100 : 90;
        }
    }
}

}  // namespace
}  // namespace kestrum
