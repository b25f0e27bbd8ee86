// Runs on a station table: the names in the result file and the tables, the complete
// Bouguer anomaly's columns put together from the gravity terms, and the coordinate system
// given with --crs checked against a raster's.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/RecordingHost.h"
#include "common/SurveyFolder.h"
#include "common/TestRasters.h"
#include "engine/Engine.h"
#include "gravity/Anomaly.h"

namespace kestrum {
namespace {

using testing::PolishWords;
using testing::ReadBytes;
using testing::RecordingHost;

// Writes 21 x 21 "x y z" lines on a 10 m grid from (1000, 2000). Each coordinate is shifted by a
// few hundredths taken from (i*7+j*3)%5 and (i*2+j*5)%7, and the height rises 0.3 m per column and
// 0.1 m per row.
std::string Terrain() {
    std::ostringstream s;
    for (int j = 0; j <= 20; ++j)
        for (int i = 0; i <= 20; ++i)
            s << 1000 + 10 * i + 0.01 * ((i * 7 + j * 3) % 5) << ' '
              << 2000 + 10 * j + 0.01 * ((i * 2 + j * 5) % 7) << ' ' << 100 + 0.3 * i + 0.1 * j
              << '\n';
    return s.str();
}

// Transverse Mercator whose origin is the first station: its latitude is 52 exactly.
const char* kCrs = "+proj=tmerc +lat_0=52 +lon_0=19 +k=1 +x_0=1100 +y_0=2100 +ellps=GRS80 +units=m";

// Semicolon-separated table with a '#' line, a header and comma decimals. K-12 stands at the kCrs
// origin with z 133.0 and st 1.2, and A1's gravity cell is empty.
const char* kTable =
    "# two stations with gravity, one without\n"
    "Nazwa;X;Y;Z;St;g\n"
    "K-12;1100;2100;133,0;1,2;981300,25\n"
    "STACJA-DLUGA-7;1050;2050;120;1;981290\n"
    "A1;1150;2130;140;1;\n";

struct TableSurvey : testing::SurveyFolder {
    // Writes the terrain and the table into the folder, sets density 2.67 and radius 60, and asks
    // for a CSV table next to them.
    explicit TableSurvey(const std::string& stations = kTable) {
        dir.Write("Wysokosci.txt", Terrain());
        dir.Write("Pomiary", stations);
        in.density = "2.67";
        in.radius = "60";
        in.csv = dir.File("stacje.csv");
    }
    RunOutcome Run(RecordingHost& host) {
        // Each Run uses a fresh Engine, so no terrain is carried from one call to the next.
        Engine run;
        return run.Licz(in, host);
    }
};

// The CSV as one map of column to cell per row.
std::vector<std::map<std::string, std::string>> Rows(const std::string& text) {
    // Splits every line at each comma with no quoting; the first line gives the column names for
    // all the later lines.
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Drops the CR of a CR LF line end so the last cell compares without it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            const std::size_t comma = line.find(',', at);
            // At the last cell, find gives npos and substr with npos - at takes the rest of the
            // line, so that cell is pushed before the loop breaks.
            cells.push_back(line.substr(at, comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        lines.push_back(cells);
    }
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t r = 1; r < lines.size(); ++r) {
        std::map<std::string, std::string> row;
        // A row shorter than the header fills only the columns it has, and cells beyond the header
        // are dropped.
        for (std::size_t c = 0; c < lines[0].size() && c < lines[r].size(); ++c)
            row[lines[0][c]] = lines[r][c];
        rows.push_back(row);
    }
    return rows;
}

double Number(const std::map<std::string, std::string>& row, const std::string& column) {
    const auto it = row.find(column);
    EXPECT_NE(it, row.end()) << column;
    // A missing column fails the test and, like an empty cell, yields NaN, so the checks for empty
    // anomaly terms can use isnan.
    return it == row.end() || it->second.empty() ? std::nan("") : std::stod(it->second);
}

TEST(TableRunTest, NamesReachTheResultFileAndTheTable) {
    TableSurvey s;
    RecordingHost host;
    ASSERT_EQ(s.Run(host), RunOutcome::Completed);
    const std::string result = ReadBytes(s.Result());
    // Right-aligned in eight characters; a longer name whole.
    EXPECT_EQ(result.substr(0, 9), "    K-12\t");
    // Every later line follows the CR LF of the line before it.
    EXPECT_NE(result.find("\r\nSTACJA-DLUGA-7\t"), std::string::npos) << result;
    EXPECT_NE(result.find("\r\n      A1\t"), std::string::npos) << result;
    const auto rows = Rows(ReadBytes(s.in.csv));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("station"), "K-12");
    EXPECT_EQ(rows[1].at("station"), "STACJA-DLUGA-7");
    // No coordinate system: no anomaly.
    EXPECT_EQ(rows[0].count("complete_bouguer_anomaly_mgal"), 0u);
}

// The warnings name table stations by their names: one far from the terrain has no triangle.
TEST(TableRunTest, WarningsNameTheStations) {
    // DALEKO-1 at (9000, 9000) lies far outside the terrain, which spans about 1000 to 1200 in x
    // and 2000 to 2200 in y.
    TableSurvey s("station,x,y,z,st\nK-12,1100,2100,133,1.2\nDALEKO-1,9000,9000,500,1\n");
    // Without merging, the distant station is not added to the terrain points.
    s.in.mergeStations = false;
    Engine run;
    RecordingHost host;
    ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed);
    // Index 1 is the table's second station.
    EXPECT_EQ(run.StationName(1), "DALEKO-1");
    const std::string warning = PolishWords(NoTrianglesWarning(run));
    EXPECT_NE(warning.find(": DALEKO-1"), std::string::npos) << warning;
}

TEST(TableRunTest, AnomalyColumnsAddUp) {
    TableSurvey s;
    // With a coordinate system given, latitudes and the anomaly columns are written.
    s.in.crs = kCrs;
    RecordingHost host;
    ASSERT_EQ(s.Run(host), RunOutcome::Completed)
        << (host.messages.empty() ? "" : host.messages[0].detail);
    const auto rows = Rows(ReadBytes(s.in.csv));
    ASSERT_EQ(rows.size(), 3u);
    // K-12 is at x_0 = 1100, y_0 = 2100, the projection's origin, so its latitude is lat_0 itself.
    EXPECT_NEAR(Number(rows[0], "latitude_deg"), 52.0, 1e-9);
    // North of the origin by 30 m: about 30 / 111300 of a degree more.
    EXPECT_NEAR(Number(rows[2], "latitude_deg") - 52, 30 / 111300.0, 2e-6);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        const auto& r = rows[k];
        // h is the measuring point's height, ground z plus st; for K-12 that is 133.0 + 1.2 =
        // 134.2.
        const double h = Number(r, "z") + Number(r, "st");
        const double lat = Number(r, "latitude_deg");
        const double s2 = std::pow(std::sin(lat * std::numbers::pi / 180), 2);
        const double gamma = Number(r, "normal_gravity_mgal");
        EXPECT_NEAR(gamma, NormalGravity(lat), 1e-9);
        const double atmosphere = Number(r, "atmospheric_correction_mgal");
        // The atmospheric term is a quadratic in h; for h = 134.2 it is about 0.874 - 0.0133 =
        // 0.861.
        EXPECT_NEAR(atmosphere, 0.874 - 9.9e-5 * h + 3.56e-9 * h * h, 1e-12);
        // The cap of the measuring point's height and the run's density.
        const double cap = Number(r, "bouguer_cap_mgal");
        EXPECT_NEAR(cap, BouguerCap(h, 2.67), 1e-9);
        // A loose check against the flat slab 2π·0.006674·ρ·h, which is about 15.03 for K-12.
        EXPECT_NEAR(cap, 2 * std::numbers::pi * 0.006674 * 2.67 * h, 0.02 * cap);
        if (k == 2) {
            // No gravity observed: the terms that need it stay empty.
            EXPECT_TRUE(std::isnan(Number(r, "free_air_anomaly_mgal")));
            EXPECT_TRUE(std::isnan(Number(r, "complete_bouguer_anomaly_mgal")));
            continue;
        }
        // The gravity read for K-12 and STACJA-DLUGA-7, with K-12's comma decimal taken as a
        // point.
        const double g = k == 0 ? 981300.25 : 981290;
        // Normal gravity carried up to height h, with a latitude term through s2 and a
        // second-order term in h.
        const double gammaH = gamma - (0.3087691 - 0.0004398 * s2) * h + 7.2125e-8 * h * h;
        const double freeAir = Number(r, "free_air_anomaly_mgal");
        // The free-air anomaly is observed gravity less normal gravity at h, plus the atmospheric
        // term.
        EXPECT_NEAR(freeAir, g - gammaH + atmosphere, 1e-6);
        // The complete Bouguer anomaly is the free-air anomaly less the cap plus the terrain
        // correction column.
        EXPECT_NEAR(Number(r, "complete_bouguer_anomaly_mgal"),
                    freeAir - cap + Number(r, "correction_mgal"), 1e-9);
    }
}

// With an outer zone, the cap reaches as far as it does, and less the slab it is the
// Bullard B column.
TEST(TableRunTest, CapLessSlabIsTheBullardBColumnWithAnOuterZone) {
    // The grid's corner is at (500, 2600) with 20 m cells and y falling southwards, and its system
    // is cleared so the raster carries none.
    testing::Grid g = testing::PlaneGrid(60, 60, {500.0, 20.0, 0.0, 2600.0, 0.0, -20.0});
    g.srs = "";
    TableSurvey s;
    s.in.crs = kCrs;
    s.in.regionalDem = testing::WriteRaster(s.dir, "regional.tif", g, "GTiff");
    // The outer zone reaches 500 m from each station.
    s.in.outerRadius = 500;
    RecordingHost host;
    ASSERT_EQ(s.Run(host), RunOutcome::Completed)
        << (host.messages.empty() ? "" : host.messages[0].detail);
    const auto rows = Rows(ReadBytes(s.in.csv));
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows) {
        const double h = Number(r, "z") + Number(r, "st");
        // The flat slab for this row's h, taken with the same constant and density as the run.
        const double slab = 2 * std::numbers::pi * 0.006674 * 2.67 * h;
        EXPECT_NEAR(Number(r, "bouguer_cap_mgal") - slab, Number(r, "bullard_b_mgal"), 1e-9);
    }
}

TEST(TableRunTest, CoordinateSystemRefusals) {
    struct Case {
        const char* what;
        std::string rasterSrs, crs;
        const char* detailPart;  // empty: the run completes
    };
    const std::vector<Case> cases = {
        {"raster and --crs agree", "EPSG:2180", "EPSG:2180", ""},
        {"raster in another system", "EPSG:2180", "EPSG:2177", "EPSG:2177"},
        {"unknown code", "EPSG:2180", "EPSG:999999", "EPSG:999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::Grid g = testing::SurveyGrid();
        g.srs = c.rasterSrs;
        testing::SurveyFolder s;
        s.in.terrain = s.File("teren.tif");
        testing::WriteRaster(s.dir, "teren.tif", g, "GTiff");
        // A header row and one station P1, given with gravity.
        s.dir.Write("Pomiary", "station,x,y,z,st,g\nP1,1756631.896,5914335.704,122.686,1,981000\n");
        s.in.mergeStations = false;
        s.in.crs = c.crs;
        Engine run;
        RecordingHost host;
        const RunOutcome outcome = run.Licz(s.in, host);
        // An empty detailPart marks the case that must complete.
        if (std::string(c.detailPart).empty()) {
            EXPECT_EQ(outcome, RunOutcome::Completed);
            continue;
        }
        EXPECT_EQ(outcome, RunOutcome::Stopped);
        // A refusal stops the run with exactly one CrsError message, and its detail names the code
        // that was refused.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].id, MsgId::CrsError);
        EXPECT_NE(host.messages[0].detail.find(c.detailPart), std::string::npos)
            << host.messages[0].detail;
    }
}

}  // namespace
}  // namespace kestrum
