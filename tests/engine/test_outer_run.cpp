// The run with an outer zone: the result file carries inner + outer zone, the seam at the
// reading radius neither counts terrain twice nor leaves more than the inner terrain's last
// cell out, curvature stays off the inner zone unless asked for, the run says where the
// regional terrain does not cover the zone, and the regional terrain kept between runs is
// read anew when its file changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>

#include "common/RecordingHost.h"
#include "common/SurveyFolder.h"
#include "common/TestRasters.h"
#include "data/GdalBand.h"
#include "engine/Engine.h"
#include "gravity/BullardB.h"
#include "gravity/Constants.h"
#include "outer/OuterZone.h"

namespace kestrum {
namespace {

using testing::Grid;
using testing::PolishWords;
using testing::ReadBytes;
using testing::RecordingHost;

// A flat raster at height h, cells of `cell` metres, centred on (0, 0) and `half` metres
// out from it; `covered` of its columns from the west hold terrain, the rest nodata.
Grid Flat(double h, double cell, double half, double covered = 1) {
    const int n = static_cast<int>(std::lround(2 * half / cell));
    Grid g = testing::PlaneGrid(n, n, {-half, cell, 0, half, 0, -cell});
    g.nodata = -9999;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            g.At(i, j) = i < covered * n ? h : -9999;
    return g;
}

struct OuterSurvey : testing::SurveyFolder {
    OuterSurvey(const Grid& inner, const Grid& regional, const std::string& stations) {
        testing::WriteRaster(dir, "teren.tif", inner);
        testing::WriteRaster(dir, "region.tif", regional);
        in.terrain = File("teren.tif");
        dir.Write("Pomiary", stations);
        in.mergeStations = false;
        in.density = "2.67";
        in.regionalDem = dir.File("region.tif");
    }
    Engine run;
    std::string Run() {
        RecordingHost host;
        EXPECT_EQ(run.Licz(in, host), RunOutcome::Completed)
            << (host.messages.empty() ? "" : host.messages[0].text + " " + host.messages[0].detail);
        return ReadBytes(in.result.path);
    }
};

// The vertical attraction, in mGal, of a flat disc of rock from the station's plane up to H,
// seen st above the plane, out to R: the closed form of the prism integral.
double Disc(double H, double st, double R, double density) {
    const auto f = [&](double r) { return std::hypot(r, st) - std::hypot(r, H - st); };
    return 2 * std::numbers::pi * G * density * (f(R) - f(0));
}

TEST(OuterZoneRunTest, APlateauAcrossTheSeamGivesTheDiscsClosedForm) {
    // Terrain 30 m above the station's plane everywhere: inner zone from a 2 m raster out to
    // 50 m, outer zone from a 20 m raster out to 1500 m.
    OuterSurvey s(Flat(30, 2, 70), Flat(30, 20, 1700), "1 1 1 0 1.2\n");
    s.in.radius = "50";
    s.in.outerRadius = 1500;
    s.in.curvature = false;
    s.in.tolerance = 0.0005;
    const std::string line = s.Run();
    const double total = std::stod(line.substr(line.rfind('\t') + 1));
    const double exact = Disc(30, 1.2, 1500, 2.67);
    // The inner zone takes triangles wholly within 50 m; the outer zone takes the rest, the
    // band at the seam included. Left out, the band would cost up to its own attraction;
    // counted twice, any terrain would show as excess.
    const double band = Disc(30, 1.2, 50, 2.67) - Disc(30, 1.2, 50 - 2 * std::sqrt(2.0), 2.67);
    ASSERT_GT(band, 0.002);
    EXPECT_NEAR(total, exact, 0.0005 + 1e-6);
    // The outer zone alone is the disc less what the inner triangles cover.
    ASSERT_EQ(s.run.Report.OuterCoverage.size(), 1u);
    EXPECT_NEAR(s.run.Report.OuterCoverage[0], 1.0, 1e-9);
    RunInputs alone = s.in;
    alone.regionalDem.clear();
    Engine inner;
    RecordingHost host;
    alone.result = s.File("wewn.txt");
    ASSERT_EQ(inner.Licz(alone, host), RunOutcome::Completed);
    const double outer = exact - inner.Report.Corrections[0];
    EXPECT_NEAR(total - inner.Report.Corrections[0], outer, 0.0005 + 1e-6);
}

// Rough terrain on 25 m cells: hills and valleys of a hundred metres and a few metres of
// noise from cell to cell.
Grid Rough(int columns, int rows, double x0, double y0) {
    Grid g;
    g.columns = columns;
    g.rows = rows;
    g.gt = {x0, 25, 0, y0, 0, -25};
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const double x = x0 + 25 * (i + 0.5), y = y0 - 25 * (j + 0.5);
            const unsigned h =
                (static_cast<unsigned>(i) * 73856093u) ^ (static_cast<unsigned>(j) * 19349663u);
            g.z.push_back(300 + 60 * std::sin(0.004 * x + 0.3) * std::cos(0.0031 * y) +
                          25 * std::sin(0.017 * x + 0.011 * y) + 4.0 * ((h % 1000) / 1000.0 - 0.5));
        }
    return g;
}

// Column `name` of every row of a CSV (lines end with CR LF); NaN for an empty field.
std::vector<double> Column(const std::string& csv, const std::string& name) {
    std::istringstream in(csv);
    std::string header, row, field;
    std::getline(in, header);
    if (!header.empty() && header.back() == '\r') header.pop_back();
    std::istringstream names(header);
    int at = -1, k = 0;
    for (std::string n; std::getline(names, n, ','); ++k)
        if (n == name) at = k;
    EXPECT_GE(at, 0) << name;
    std::vector<double> out;
    while (std::getline(in, row)) {
        std::istringstream values(row);
        for (int c = 0; c <= at; ++c)
            std::getline(values, field, ',');
        if (!field.empty() && field.back() == '\r') field.pop_back();
        out.push_back(field.empty() ? std::nan("") : std::stod(field));
    }
    return out;
}

// The height of a north-up grid at (x, y), bilinear between the cell centres around it.
double Bilinear(const Grid& g, double x, double y) {
    const double ci = (x - g.gt[0]) / g.gt[1] - 0.5, cj = (y - g.gt[3]) / g.gt[5] - 0.5;
    const int i = static_cast<int>(std::floor(ci)), j = static_cast<int>(std::floor(cj));
    const double fi = ci - i, fj = cj - j;
    return (1 - fj) * ((1 - fi) * g.At(i, j) + fi * g.At(i + 1, j)) +
           fj * ((1 - fi) * g.At(i, j + 1) + fi * g.At(i + 1, j + 1));
}

// Every square metre counted once: one raster as the inner terrain and the regional DEM
// gives the same total whatever the reading radius, and an inner raster with a hole, or
// one that ends beside the stations, gives the full raster's result.
TEST(OuterZoneRunTest, ZonesPartitionTheGround) {
    const Grid full = Rough(240, 240, 497000, 6003000);
    // Station 4 stands where the cut inner raster below has no terrain at all.
    const std::string stations =
        "1 500013.3 5999987.9 290 1.2\n2 499530.4 6000410.7 350 0.5\n3 500602.2 5999580.1 "
        "310 1.0\n4 501310.6 6000220.4 305 1.0\n";
    const auto totals = [&](const Grid& inner, const std::string& radius) {
        OuterSurvey s(inner, full, stations);
        s.in.radius = radius;
        s.in.outerRadius = 2500;
        s.in.tolerance = 0;
        s.in.csv = s.dir.File("t.csv");
        s.Run();
        return std::make_pair(Column(ReadBytes(s.in.csv), "total_mgal"),
                              Column(ReadBytes(s.in.csv), "inner_coverage"));
    };
    const auto reference = totals(full, "100");
    for (const char* radius : {"30", "260", "700"}) {
        const auto t = totals(full, radius);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(t.first[k], reference.first[k], 1e-5) << "radius " << radius;
            EXPECT_NEAR(t.second[k], 1, 1e-9);
        }
    }
    // A hole of 7 x 7 cells of nodata under station 1, and the inner raster cut off 40 m
    // east of station 3.
    Grid holed = full;
    holed.nodata = -9999;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i)
            holed.At(117 + i, 117 + j) = -9999;
    for (int j = 0; j < holed.rows; ++j)
        for (int i = 0; i < holed.columns; ++i)
            if (497000 + 25 * (i + 0.5) > 500642) holed.At(i, j) = -9999;
    const auto t = totals(holed, "100");
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(t.first[k], reference.first[k], 1e-5) << "station " << k + 1;
    // The run names the two stations and says the regional DEM took the rest.
    OuterSurvey named(holed, full, stations);
    named.in.radius = "100";
    named.in.outerRadius = 2500;
    named.Run();
    const std::string warning = PolishWords(TerrainCoverageWarning(named.run));
    EXPECT_NE(warning.find("3 z 4 stacji"), std::string::npos) << warning;
    EXPECT_NE(warning.find(": 1 ("), std::string::npos) << warning;
    EXPECT_NE(warning.find(", 3 ("), std::string::npos) << warning;
    EXPECT_NE(warning.find(", 4 (0.0%)"), std::string::npos) << warning;
    EXPECT_NE(warning.find("regionalny model terenu"), std::string::npos) << warning;
    // Stations 1 (over the hole) and 4 have no triangle; their lines hold the outer zone.
    const std::string none = PolishWords(NoTrianglesWarning(named.run));
    EXPECT_NE(none.find("tylko ze strefy zewnętrznej): 1, 4"), std::string::npos) << none;
    EXPECT_LT(t.second[0], 0.99);
    EXPECT_NEAR(t.second[1], 1, 1e-9);
    EXPECT_LT(t.second[2], 0.75);
    EXPECT_EQ(t.second[3], 0);
}

// Heights in feet are metres once read: the terrain and the regional DEM in international or
// US survey feet give the run in metres (to rounding); a unit neither metre nor foot stops
// the run, naming the unit.
TEST(OuterZoneRunTest, RastersInFeetGiveTheMetreResultAndOtherUnitsAreRefused) {
    const Grid metres = Rough(120, 120, 498500, 6001500);
    const std::string stations = "1 500013.3 5999987.9 290 1.2\n2 499530.4 6000410.7 350 0.5\n";
    const auto inUnit = [&](const char* unit) {
        Grid g = metres;
        g.unit = unit;
        const double foot = MetresPerHeightUnit(unit).value_or(1);
        for (double& z : g.z)
            z /= foot;
        return g;
    };
    const auto run = [&](const Grid& inner, const Grid& regional) {
        OuterSurvey s(inner, regional, stations);
        s.in.radius = "150";
        s.in.outerRadius = 1400;
        s.in.csv = s.dir.File("t.csv");
        s.Run();
        return std::make_pair(Column(ReadBytes(s.in.csv), "inner_mgal"),
                              Column(ReadBytes(s.in.csv), "outer_mgal"));
    };
    const auto want = run(metres, metres);
    ASSERT_GT(want.first[0], 0.05);
    ASSERT_GT(want.second[0], 0.05);
    const struct {
        const char *inner, *regional;
    } cases[] = {{"ft", ""}, {"", "US survey foot"}, {"Foot_US", "feet"}, {"metre", "ftUS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inner) + " / " + c.regional);
        const auto got = run(inUnit(c.inner), inUnit(c.regional));
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(got.first[k], want.first[k], 1e-9) << "station " << k + 1;
            EXPECT_NEAR(got.second[k], want.second[k], 1e-9) << "station " << k + 1;
        }
    }
    Grid furlongs = metres;
    furlongs.unit = "furlong";
    OuterSurvey s(metres, furlongs, stations);
    s.in.radius = "150";
    s.in.outerRadius = 1400;
    RecordingHost host;
    EXPECT_EQ(s.run.Licz(s.in, host), RunOutcome::Stopped);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, MsgId::RegionalDemError);
    EXPECT_NE(host.messages[0].detail.find("„furlong”, a nie metr ani stopa"), std::string::npos)
        << host.messages[0].detail;
}

// dz_regional_m is the regional DEM's height less the station's; a DEM off the stations as a
// whole, or a station far off on its own, is said after the run, stations on the DEM's own
// terrain are not, and a station outside the DEM has no dz_regional_m.
TEST(OuterZoneRunTest, ARegionalDemFarFromTheStationsHeightsIsSaid) {
    const Grid rough = Rough(120, 120, 498500, 6001500);
    // A slope of 1 eastwards: 25 m of relief across every cell, 12.5 m across half a cell,
    // so a station may be 4 (5 + 12.5) = 70 m off before it is named on its own.
    Grid steep = rough;
    for (int j = 0; j < steep.rows; ++j)
        for (int i = 0; i < steep.columns; ++i)
            steep.At(i, j) = 300 + 25 * i;
    // Flat ground: nothing but the floor of 5 m for the DEM's own error.
    Grid flat = rough;
    for (double& z : flat.z)
        z = 300;
    const double xy[][2] = {{500013.3, 5999987.9},
                            {499530.4, 6000410.7},
                            {500602.2, 5999580.1},
                            {499111.9, 5999333.3},
                            {500250.5, 6000777.7}};
    // Each station on the terrain, shifted by its own amount, and one outside the DEM.
    const auto survey = [&](const Grid& dem, const std::vector<double>& shift) {
        std::string text;
        for (std::size_t k = 0; k < shift.size(); ++k) {
            char line[128];
            std::snprintf(line, sizeof line, "%zu %.1f %.1f %.6f 1.0\n", k + 1, xy[k][0], xy[k][1],
                          Bilinear(dem, xy[k][0], xy[k][1]) + shift[k]);
            text += line;
        }
        return text + "9 520000 6020000 300 1.0\n";
    };
    struct Case {
        const char* name;
        const Grid& dem;
        std::vector<double> shift;  // station height above the DEM, m
        bool median;                // the median offset is said
        std::vector<int> named;     // stations named far off
    } cases[] = {
        {"on their own terrain", rough, {0, 0, 0, 0, 0}, false, {}},
        {"a few decimetres off", rough, {0.3, -0.4, 0.2, 0.1, -0.3}, false, {}},
        {"300 m above", rough, {300, 300, 300, 300, 300}, true, {1, 2, 3, 4, 5}},
        {"300 m below", rough, {-300, -300, -300, -300, -300}, true, {1, 2, 3, 4, 5}},
        {"one 150 m off", rough, {0, 150, 0, 0, 0}, false, {2}},
        {"all 3 m off on flat ground", flat, {3, -3, 3, 3, -3}, false, {}},
        {"all 8 m off on flat ground", flat, {8, 8, -8, 8, 8}, true, {}},
        {"all 15 m off on a slope", steep, {15, 15, -15, 15, 15}, false, {}},
        {"one 60 m off on a slope", steep, {0, 0, 0, 60, 0}, false, {}},
        {"one 80 m off on a slope", steep, {0, 0, 0, -80, 0}, false, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OuterSurvey s(c.dem, c.dem, survey(c.dem, c.shift));
        s.in.radius = "100";
        s.in.outerRadius = 1000;
        s.in.csv = s.dir.File("t.csv");
        s.Run();
        const std::vector<double> dz = Column(ReadBytes(s.in.csv), "dz_regional_m");
        ASSERT_EQ(dz.size(), 6u);
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_NEAR(dz[k], -c.shift[k], 1e-6) << "station " << k + 1;
        EXPECT_TRUE(std::isnan(dz[5])) << "outside the DEM: " << dz[5];
        const std::string w = PolishWords(RegionalHeightWarning(s.run));
        EXPECT_EQ(w.empty(), !c.median && c.named.empty()) << w;
        if (w.empty()) continue;
        EXPECT_EQ(s.run.Report.RegionalMedianOffset > s.run.Report.RegionalMedianAllowed, c.median);
        std::vector<int> named;
        for (int n : s.run.Report.StationsOffTheRegionalDem)
            named.push_back(s.run.ListaPunktow[n].nr);
        EXPECT_EQ(named, c.named);
        if (c.median) {
            char median[48];
            std::snprintf(median, sizeof median, "mediana |dz| %.2f m", std::fabs(c.shift[0]));
            EXPECT_NE(w.find(median), std::string::npos) << w;
        }
        if (c.named.empty()) continue;
        char first[32];
        std::snprintf(first, sizeof first, "%d (%+.2f m)", c.named[0],
                      -c.shift[static_cast<std::size_t>(c.named[0] - 1)]);
        EXPECT_NE(w.find(first), std::string::npos) << w;
    }
}

// A terrain that cannot be indexed (cells of a reading radius that underflow) leaves every
// station's share of the disc unknown: the coverage warning names them and says what was not
// counted, with the outer zone or without.
TEST(OuterZoneRunTest, StationsWhoseCoverageIsUnknownAreNamed) {
    for (const bool outer : {false, true}) {
        SCOPED_TRACE(outer ? "with an outer zone" : "without");
        OuterSurvey s(Flat(30, 10, 300), Flat(30, 50, 3000), "5 1 1 0 1\n6 20 -30 0 1\n");
        s.in.radius = "1e-323";
        s.in.outerRadius = 1500;
        s.in.csv = s.dir.File("t.csv");
        if (!outer) s.in.regionalDem.clear();
        s.Run();
        EXPECT_EQ(s.run.Report.StationsCoverageUnknown, (std::vector<int>{0, 1}));
        const std::vector<double> share = Column(ReadBytes(s.in.csv), "inner_coverage");
        ASSERT_EQ(share.size(), 2u);
        EXPECT_TRUE(std::isnan(share[0]) && std::isnan(share[1]));
        const std::string w = PolishWords(TerrainCoverageWarning(s.run));
        EXPECT_NE(w.find("nie wiadomo, jaką część koła sczytywania pokrywa teren 2 z 2 stacji "
                         "(terenu nie dało się zindeksować): 5, 6"),
                  std::string::npos)
            << w;
        EXPECT_EQ(w.find("mniej niż 99%"), std::string::npos) << w;
        EXPECT_EQ(w.find("od promienia sczytywania") != std::string::npos, outer) << w;
    }
}

// A regional DEM labelled with another coordinate system than the terrain raster is refused,
// naming both; the same system, or none on either side, is taken.
TEST(OuterZoneRunTest, RegionalDemInAnotherCoordinateSystemIsRefused) {
    struct Case {
        const char* terrain;
        const char* regional;
        bool refused;
    } cases[] = {{"EPSG:2180", "EPSG:2193", true},
                 {"EPSG:2180", "EPSG:2180", false},
                 {"EPSG:2180", "", false},
                 {"", "EPSG:2193", false}};
    for (const Case& c : cases) {
        Grid inner = Flat(30, 10, 300), regional = Flat(30, 50, 3000);
        inner.srs = c.terrain;
        regional.srs = c.regional;
        OuterSurvey s(inner, regional, "1 1 1 0 1.2\n");
        s.in.radius = "50";
        s.in.outerRadius = 1500;
        RecordingHost host;
        const RunOutcome outcome = s.run.Licz(s.in, host);
        SCOPED_TRACE(std::string(c.terrain) + " / " + c.regional);
        if (c.refused) {
            EXPECT_EQ(outcome, RunOutcome::Stopped);
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].id, MsgId::RegionalDemError);
            EXPECT_NE(host.messages[0].detail.find("EPSG:2193"), std::string::npos)
                << host.messages[0].detail;
            EXPECT_NE(host.messages[0].detail.find("EPSG:2180"), std::string::npos)
                << host.messages[0].detail;
        } else {
            EXPECT_EQ(outcome, RunOutcome::Completed);
        }
    }
}

TEST(OuterZoneRunTest, TheResultFileCarriesInnerPlusOuterAndTheTableItsParts) {
    const Grid inner = testing::PlaneGrid(80, 80, {-400, 10, 0, 400, 0, -10});
    Grid regional = testing::PlaneGrid(120, 120, {-3000, 50, 0, 3000, 0, -50});
    for (int j = 0; j < regional.rows; ++j)
        for (int i = 0; i < regional.columns; ++i)
            regional.At(i, j) += 40 * std::sin(0.13 * i) * std::cos(0.07 * j);
    OuterSurvey s(inner, regional, "7 12.5 -33.3 95 1.0\n8 -150 210 80 1.5\n");
    s.in.radius = "120";
    s.in.outerRadius = 2500;
    s.in.csv = s.dir.File("stacje.csv");
    s.in.curvature = false;
    const std::string lines = s.Run();

    // The inner zone alone: the same run without the regional terrain.
    RunInputs alone = s.in;
    alone.regionalDem.clear();
    alone.csv.clear();
    alone.result = s.File("wewn.txt");
    Engine innerRun;
    RecordingHost host;
    ASSERT_EQ(innerRun.Licz(alone, host), RunOutcome::Completed);

    RegionalDem dem;
    ASSERT_TRUE(dem.Open(s.in.regionalDem));
    OuterZoneSettings settings;
    settings.innerRadius = 120;
    settings.outerRadius = 2500;
    settings.curvature = false;
    std::istringstream csv(ReadBytes(s.in.csv));
    std::string header, row;
    std::getline(csv, header);
    EXPECT_NE(header.find(",inner_mgal,outer_mgal,total_mgal,bullard_b_mgal,outer_coverage"),
              std::string::npos)
        << header;
    for (int n = 0; n < 2; ++n) {
        const TDanePunktu& st = s.run.ListaPunktow[n];
        // The zone beyond the reading circle alone; the run's zone adds the band between the
        // inner triangles and the circle, a thin ring of at most one inner cell.
        const double annulus = ComputeOuterZone(dem, st, 2.67, settings).mgal;
        ASSERT_TRUE(std::getline(csv, row));
        std::vector<double> f;
        std::istringstream fields(row);
        for (std::string v; std::getline(fields, v, ',');)
            f.push_back(std::stod(v));
        ASSERT_EQ(f.size(), 18u);
        EXPECT_NEAR(f[11], 1.0, 1e-12);  // the inner raster covers the whole disc
        EXPECT_EQ(f[12], innerRun.Report.Corrections[static_cast<std::size_t>(n)]);
        EXPECT_EQ(s.run.Report.Corrections[static_cast<std::size_t>(n)], f[12] + f[13]);
        EXPECT_NE(f[13], annulus);
        // The band, up to one inner cell wide at the reading circle, is worth a few percent.
        EXPECT_NEAR(f[13], annulus, 0.1 * std::fabs(annulus));
        EXPECT_EQ(f[14], f[5]);
        EXPECT_EQ(f[15], BullardB(st.z + st.st, 2.67, 2500));
        EXPECT_EQ(f[16], 1.0);
        EXPECT_NEAR(f[17], Bilinear(regional, st.x, st.y) - st.z, 1e-9);
    }
}

TEST(OuterZoneRunTest, CurvatureTouchesTheInnerZoneOnlyWhenAskedFor) {
    const Grid inner = testing::PlaneGrid(80, 80, {-400, 10, 0, 400, 0, -10});
    const Grid regional = Flat(90, 50, 3000);
    const std::string stations = "1 5 5 100 1\n2 -120 80 60 1\n";
    auto innerOf = [&](std::optional<bool> curvature, bool outer) {
        OuterSurvey s(inner, regional, stations);
        s.in.radius = "300";
        s.in.outerRadius = 2000;
        s.in.curvature = curvature;
        if (!outer) s.in.regionalDem.clear();
        s.in.csv = s.dir.File("t.csv");
        s.Run();
        return std::make_pair(ReadBytes(s.in.csv), s.run.Report.Corrections);
    };
    const auto plain = innerOf(std::nullopt, false);
    // Without an outer zone curvature is off; asked for, it lowers the inner terrain too.
    EXPECT_EQ(innerOf(false, false).first, plain.first);
    EXPECT_NE(innerOf(true, false).first, plain.first);
    // With an outer zone and curvature off, the inner zone is the plain run's, bit for bit.
    OuterSurvey s(inner, regional, stations);
    s.in.radius = "300";
    s.in.outerRadius = 2000;
    s.in.curvature = false;
    s.in.csv = s.dir.File("t.csv");
    s.Run();
    std::istringstream csv(ReadBytes(s.in.csv));
    std::string line;
    std::getline(csv, line);
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(std::getline(csv, line));
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string v; std::getline(fields, v, ',');)
            f.push_back(v);
        EXPECT_EQ(std::stod(f[12]), plain.second[static_cast<std::size_t>(n)]);
    }
}

// The CSV's column `name` of its first station.
double FirstRow(const std::string& csv, const std::string& name) {
    std::istringstream in(csv);
    std::string header, row, field;
    std::getline(in, header);
    std::getline(in, row);
    std::istringstream names(header), values(row);
    for (std::string n; std::getline(names, n, ',');) {
        std::getline(values, field, ',');
        if (n == name) return std::stod(field);
    }
    ADD_FAILURE() << "no column " << name << " in " << header;
    return NAN;
}

// Flat terrain at the station's height, the measuring point on it (st = 0): only curvature
// can give the inner zone anything. Lowered by h = d^2 / 2R_E, the terrain leaves a thin
// layer of rock between it and the station's plane, of depth h at distance d. Seen from the
// plane, a column of it pulls G rho dA (1/d - 1/sqrt(d^2 + h^2)) = G rho dA h^2 / 2d^3
// (1 - 3/4 (h/d)^2 + ...) = G rho dA d / 8R_E^2, and the disc out to R sums to
// G rho pi (R^3 - r^3) / (12 R_E^2) with r = 0. What that leaves out: the higher orders,
// relatively 3 R^2 / (16 R_E^2) < 2e-6 at R = 20 km; the rim of the outer ring of terrain
// points (a polygon of over 600 sides), relatively 1.5 (2 pi / 600)^2 / 6 < 3e-5; and the
// triangles: linear between lowered vertices, each triangle is lowered by up to
// rc^2 / 2R_E more than the sphere inside (rc its circumradius), relatively at most
// 6 rc^2 / R^2 over the disc, 3e-4 for rings 1/100 of R apart. Together below 1e-3.
// With the outer zone's default settings, so the default is curvature on.
TEST(OuterZoneRunTest, CurvatureOfTheInnerZoneIsTheClosedFormOfTheDrop) {
    const double R = 20000, earth = 6371000, rho = 2.67;
    const int rings = 100;
    std::ostringstream points;
    points.precision(17);
    for (int k = 1; k <= rings; ++k) {
        // The last ring just inside the reading radius, so that every triangle is read.
        const double r = k == rings ? R * (1 - 1e-9) : R * k / rings;
        const int n = static_cast<int>(std::ceil(2 * std::numbers::pi * k));
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n + 0.37 * k;
            points << r * std::cos(a) << ' ' << r * std::sin(a) << " 300\n";
        }
    }
    testing::SurveyFolder s;
    s.dir.Write("Wysokosci.txt", points.str());
    s.dir.Write("Pomiary", "1 0 0 300 0\n");
    testing::WriteRaster(s.dir, "region.tif", Flat(300, 500, 25000));
    s.in.regionalDem = s.dir.File("region.tif");
    s.in.outerRadius = 24000;
    s.in.density = "2.67";
    s.in.radius = "20000";
    s.in.csv = s.dir.File("t.csv");
    const double expect = G * rho * std::numbers::pi * R * R * R / (12 * earth * earth);
    Engine run;
    // The indexed loop and the plain one, each lowering the terrain on its own.
    for (bool plainLoop : {false, true}) {
        run.PlainLoop = plainLoop;
        RecordingHost host;
        ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed)
            << (host.messages.empty() ? "" : host.messages[0].text + " " + host.messages[0].detail);
        const double inner = FirstRow(ReadBytes(s.in.csv), "inner_mgal");
        std::printf("inner zone %.9g mGal, closed form %.9g, relative %.2e (plain loop: %d)\n",
                    inner, expect, inner / expect - 1, plainLoop);
        EXPECT_NEAR(inner, expect, 1e-3 * expect) << "plain loop: " << plainLoop;
    }

    // Without the outer zone curvature is off by default: the flat terrain gives nothing.
    s.in.regionalDem.clear();
    RecordingHost plain;
    ASSERT_EQ(run.Licz(s.in, plain), RunOutcome::Completed);
    EXPECT_EQ(FirstRow(ReadBytes(s.in.csv), "correction_mgal"), 0.0);
}

TEST(OuterZoneRunTest, ARegionalTerrainCoveringPartOfTheZoneIsSaid) {
    // Half of the regional raster is nodata: about half of each station's zone is covered.
    OuterSurvey s(testing::PlaneGrid(40, 40, {-200, 10, 0, 200, 0, -10}), Flat(50, 40, 4000, 0.5),
                  "3 0.5 0.5 100 1\n");
    s.in.radius = "100";
    s.in.outerRadius = 3000;
    s.Run();
    ASSERT_EQ(s.run.Report.StationsPartlyCovered, std::vector<int>{0});
    EXPECT_NEAR(s.run.Report.OuterCoverage[0], 0.5, 0.02);
    const std::string w = PolishWords(CoverageWarning(s.run));
    EXPECT_NE(w.find("nie pokrywa całej strefy zewnętrznej 1 z 1 stacji"), std::string::npos) << w;
    EXPECT_NE(w.find(": 3 ("), std::string::npos) << w;
}

// The regional terrain kept from the run before is read anew when the file its name leads
// to has changed: rewritten in place, or another file under the same name with the same
// size and times (releases in folders of their own, the one in use named by a link).
TEST(OuterZoneRunTest, TheRegionalTerrainIsReadAnewWhenItsFileChanges) {
    namespace fs = std::filesystem;
    const Grid inner = testing::PlaneGrid(40, 40, {-200, 10, 0, 200, 0, -10});
    const Grid low = Flat(50, 40, 4000), high = Flat(80, 40, 4000);
    const std::string stations = "3 0.5 0.5 100 1\n";
    const auto fresh = [&](const Grid& regional) {
        OuterSurvey s(inner, regional, stations);
        s.in.radius = "100";
        s.in.outerRadius = 3000;
        return s.Run();
    };
    const std::string withLow = fresh(low), withHigh = fresh(high);
    ASSERT_NE(withLow, withHigh);

    OuterSurvey s(inner, low, stations);
    s.in.radius = "100";
    s.in.outerRadius = 3000;
    EXPECT_EQ(s.Run(), withLow);
    testing::WriteRaster(s.dir, "region.tif", high);
    EXPECT_EQ(s.Run(), withHigh) << "rewritten in place";

    // Two releases alike in size and times: written one after the other and given the same
    // modification time, within one tick of the change-time clock (tried again otherwise).
    const auto stamp = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return std::tuple(st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                          st.st_ctim.tv_nsec);
    };
    std::string first, second;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string a = "a" + std::to_string(attempt), b = "b" + std::to_string(attempt);
        fs::create_directories(s.dir.Path() / a);
        fs::create_directories(s.dir.Path() / b);
        first = testing::WriteRaster(s.dir, a + "/region.tif", low);
        second = testing::WriteRaster(s.dir, b + "/region.tif", high);
        const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
        ::utimensat(AT_FDCWD, first.c_str(), times, 0);
        ::utimensat(AT_FDCWD, second.c_str(), times, 0);
        if (stamp(first) == stamp(second)) break;
    }
    ASSERT_EQ(stamp(first), stamp(second)) << "no two files alike in size and times";
    const fs::path link = s.dir.Path() / "current";
    fs::create_directory_symlink(fs::path(first).parent_path(), link);
    s.in.regionalDem = (link / "region.tif").string();
    EXPECT_EQ(s.Run(), withLow);
    fs::remove(link);
    fs::create_directory_symlink(fs::path(second).parent_path(), link);
    EXPECT_EQ(s.Run(), withHigh) << "another file under the same name";
}

TEST(OuterZoneRunTest, AnOuterRadiusInsideTheReadingRadiusIsRefused) {
    OuterSurvey s(Flat(10, 10, 200), Flat(10, 50, 2000), "1 0 0 0 1\n");
    s.in.radius = "100";
    s.in.outerRadius = 100;
    RecordingHost host;
    EXPECT_EQ(s.run.Licz(s.in, host), RunOutcome::Stopped);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, MsgId::OuterRadiusTooSmall);
    s.in.outerRadius = 2000;
    s.dir.Write("region.tif", "not a raster");
    RecordingHost bad;
    EXPECT_EQ(s.run.Licz(s.in, bad), RunOutcome::Stopped);
    ASSERT_EQ(bad.messages.size(), 1u);
    EXPECT_EQ(bad.messages[0].id, MsgId::RegionalDemError);
}

}  // namespace
}  // namespace kestrum
