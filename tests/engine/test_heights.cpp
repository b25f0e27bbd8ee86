// Station heights against the terrain: linear within the terrain's own triangles, taken
// before any station is merged into it, none outside the terrain; the stations that
// disagree by more than the tolerance are named.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/RecordingHost.h"
#include "common/SurveyFolder.h"
#include "engine/Engine.h"
#include "engine/TinHeight.h"

namespace kestrum {
namespace {

using testing::PolishWords;
using testing::RecordingHost;

// z = 100 + 0.05 x - 0.02 y on an 11 x 11 grid of 10 m cells.
double Plane(double x, double y) {
    return 100 + 0.05 * x - 0.02 * y;
}

TerrainArrays PlaneGrid() {
    TerrainArrays t;
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i)
            t.points.push_back({10.0 * i, 10.0 * j, Plane(10.0 * i, 10.0 * j)});
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 10; ++i) {
            const int a = j * 11 + i;
            t.triangles.push_back({a, a + 1, a + 12});
            t.triangles.push_back({a, a + 12, a + 11});
        }
    }
    return t;
}

TEST(TinHeightTest, LinearWithinTheTriangleAndNothingOutside) {
    const TerrainArrays t = PlaneGrid();
    const TinHeight h(t);
    struct Case {
        double x, y;
        bool inside;
    };
    for (const Case& c : {Case{55.5, 43.25, true}, Case{0, 0, true}, Case{100, 100, true},
                          Case{30, 35, true} /* on an edge */, Case{20, 20, true} /* a vertex */,
                          Case{-0.01, 50, false}, Case{50, 100.5, false}, Case{NAN, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        const std::optional<double> z = h.At(c.x, c.y);
        ASSERT_EQ(z.has_value(), c.inside);
        if (c.inside) {
            EXPECT_NEAR(*z, Plane(c.x, c.y), 1e-9);
        }
    }
}

TEST(TinHeightTest, TheFirstTriangleHoldingThePointDecides) {
    // Two overlapping triangles at different heights, and one without area before them.
    TerrainArrays t;
    t.points = {{0, 0, 10},  {10, 0, 10}, {0, 10, 10}, {0, 0, 50}, {10, 0, 50},
                {0, 10, 50}, {1, 1, 99},  {2, 2, 99},  {3, 3, 99}};
    t.triangles = {{6, 7, 8}, {0, 1, 2}, {3, 4, 5}, {0, 1, 99}};
    EXPECT_EQ(TinHeight(t).At(2, 2), 10.0);
    std::swap(t.triangles[1], t.triangles[2]);
    EXPECT_EQ(TinHeight(t).At(2, 2), 50.0);
    EXPECT_FALSE(TinHeight(TerrainArrays{}).At(0, 0).has_value());
}

std::string PlaneTerrainText() {
    std::ostringstream s;
    s.precision(17);
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i)
            s << 10.0 * i + 0.003 * ((i * 7 + j) % 5) << ' ' << 10.0 * j << ' '
              << Plane(10.0 * i + 0.003 * ((i * 7 + j) % 5), 10.0 * j) << '\n';
    return s.str();
}

// Stations 1 m below, on, and 2.5 m above the plane, and one off the terrain.
std::string StationsOnThePlane() {
    std::ostringstream s;
    s.precision(17);
    s << "1 45.2 37.9 " << Plane(45.2, 37.9) - 1 << " 1\n";
    s << "2 61.0 52.5 " << Plane(61.0, 52.5) << " 1\n";
    s << "3 22.2 81.7 " << Plane(22.2, 81.7) + 2.5 << " 1\n";
    s << "4 500 500 100 1\n";
    return s.str();
}

TEST(StationHeightTest, TheRunChecksEveryStationAgainstTheTerrainAsRead) {
    for (bool merge : {false, true}) {
        for (const char* flat : {"0", "4"}) {
            if (!merge && std::string(flat) != "0") continue;
            SCOPED_TRACE(std::string(merge ? "merged" : "not merged") + ", flat " + flat);
            testing::SurveyFolder s;
            s.dir.Write("Wysokosci.txt", PlaneTerrainText());
            s.dir.Write("Pomiary", StationsOnThePlane());
            s.in.mergeStations = merge;
            s.in.flatRadius = flat;
            s.in.radius = "30";
            Engine run;
            run.HeightTolerance = 2;
            RecordingHost host;
            ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed);
            ASSERT_EQ(run.Report.HeightDifferences.size(), 4u);
            // Merged stations become terrain vertices at their own heights; the check
            // still sees the terrain as it was read.
            EXPECT_NEAR(*run.Report.HeightDifferences[0], -1, 1e-6);
            EXPECT_NEAR(*run.Report.HeightDifferences[1], 0, 1e-6);
            EXPECT_NEAR(*run.Report.HeightDifferences[2], 2.5, 1e-6);
            EXPECT_FALSE(run.Report.HeightDifferences[3].has_value());
            EXPECT_EQ(run.Report.StationsOffTheTerrain, std::vector<int>{2});
            EXPECT_EQ(PolishWords(HeightWarning(run)),
                      "Uwaga: 1 stacja z 4 ma wysokość różną od wysokości terenu o więcej niż "
                      "2 m: 3 (+2.50 m)");

            // The terrain kept for the next run gives the same check.
            RecordingHost again;
            ASSERT_EQ(run.Licz(s.in, again), RunOutcome::Completed);
            ASSERT_TRUE(run.Report.Stats.reused);
            EXPECT_NEAR(*run.Report.HeightDifferences[2], 2.5, 1e-6);
            EXPECT_FALSE(run.Report.HeightDifferences[3].has_value());
        }
    }
}

TEST(StationHeightTest, TheWarningNamesTheFirstFewAndCountsTheRest) {
    testing::SurveyFolder s;
    s.dir.Write("Wysokosci.txt", PlaneTerrainText());
    std::ostringstream st;
    for (int k = 0; k < 14; ++k)
        st << 10 + k << ' ' << 5 + 6 * k << " 50 " << Plane(5 + 6 * k, 50) + 3 + k << " 1\n";
    s.dir.Write("Pomiary", st.str());
    s.in.mergeStations = false;
    Engine run;
    RecordingHost host;
    ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed);
    EXPECT_EQ(run.Report.StationsOffTheTerrain.size(), 14u);
    const std::string w = PolishWords(HeightWarning(run, 3));
    EXPECT_EQ(w.substr(0, w.find(':', 7)),
              "Uwaga: 14 stacji z 14 ma wysokość różną od wysokości terenu o więcej niż 1 m");
    EXPECT_NE(w.find(": 10 (+3.00 m), 11 (+4.00 m), 12 (+5.00 m) i 11 innych"), std::string::npos)
        << w;
    // The count of the rest follows exactly when some are left unnamed.
    const struct {
        int shown;
        const char* end;
    } cuts[] = {
        {13, ", 22 (+15.00 m) i 1 innych"}, {14, ", 23 (+16.00 m)"}, {20, ", 23 (+16.00 m)"}};
    for (const auto& c : cuts)
        EXPECT_TRUE(PolishWords(HeightWarning(run, c.shown)).ends_with(c.end)) << c.shown;
    run.HeightTolerance = 100;
    RecordingHost quiet;
    ASSERT_EQ(run.Licz(s.in, quiet), RunOutcome::Completed);
    EXPECT_EQ(PolishWords(HeightWarning(run)), "");
}

}  // namespace
}  // namespace kestrum
