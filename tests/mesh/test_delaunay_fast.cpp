// The fast sweep against the straightforward one: every point set is meshed by both, and the
// fast one must return the same result, the same triangle records in the same list order
// with their corners in the same order, and the same rewritten terrain list, bit for bit.
// The sets aim at what could tell the two apart: the order of removals and slot moves, the
// rounding of the circle tests, coincident and collinear points, almost level edges and
// points that the enclosing triangle misses.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "common/UniformPoints.h"
#include "data/ListaMoja.h"
#include "data/Readers.h"
#include "data/Typy.h"
#include "mesh/Delaunay.h"
#include "test_geometry.h"

namespace kestrum {
namespace {

using testing::UniformPoints;

using namespace meshtest;

::testing::AssertionResult SameRuns(const MeshRun& reference, const MeshRun& fast) {
    if (fast.result != reference.result)
        return ::testing::AssertionFailure()
               << "result " << fast.result << ", expected " << reference.result;
    if (fast.howMany != reference.howMany)
        return ::testing::AssertionFailure()
               << "HowMany " << fast.howMany << ", expected " << reference.howMany;
    if (fast.triangles.size() != reference.triangles.size())
        return ::testing::AssertionFailure() << fast.triangles.size() << " triangle records, "
                                             << reference.triangles.size() << " expected";
    for (std::size_t t = 0; t < fast.triangles.size(); ++t) {
        const auto& a = fast.triangles[t];
        const auto& b = reference.triangles[t];
        if (a != b)
            return ::testing::AssertionFailure()
                   << "triangle record " << t << " is (" << a[0] << "," << a[1] << "," << a[2]
                   << "), expected (" << b[0] << "," << b[1] << "," << b[2] << ")";
    }
    if (fast.points.size() != reference.points.size())
        return ::testing::AssertionFailure() << fast.points.size() << " terrain points, "
                                             << reference.points.size() << " expected";
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (std::size_t i = 0; i < fast.points.size(); ++i) {
        const auto& a = fast.points[i];
        const auto& b = reference.points[i];
        if (bits(a.x) != bits(b.x) || bits(a.y) != bits(b.y) || bits(a.z) != bits(b.z))
            return ::testing::AssertionFailure() << "terrain point " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// Meshes the set with both sweeps and compares; returns the reference run.
MeshRun ExpectSameAsStraightforward(const std::vector<TTripleDouble>& input) {
    const MeshRun reference = RunMesh(input, {}, Sweep::Straightforward);
    EXPECT_TRUE(SameRuns(reference, RunMesh(input, {}, Sweep::Fast)));
    return reference;
}

// ---- Point sets beyond those of test_geometry.h ---------------------------------------

// A grid with a share of its nodes given again, as densified terrain with stations placed on
// terrain points gives: the copies carry other heights and arrive in shuffled order.
std::vector<TTripleDouble> GridWithCopies(int nx, int ny, double h, double share,
                                          std::uint64_t seed) {
    auto pts = GridSet(nx, ny, h, 487310.5, 5823906.25, seed);
    std::mt19937_64 rng(seed + 1);
    std::bernoulli_distribution copy(share);
    const std::size_t grid = pts.size();
    for (std::size_t i = 0; i < grid; ++i)
        if (copy(rng)) pts.push_back(TTripleDouble{pts[i].x, pts[i].y, pts[i].z + 1.5});
    std::shuffle(pts.begin(), pts.end(), rng);
    return pts;
}

// Scattered points crossed by straight runs of evenly spaced points: level, upright,
// sloping and diagonal.
std::vector<TTripleDouble> CollinearRuns(std::uint64_t seed) {
    auto pts = UniformSet(1500, seed, 400.0);
    const double x0 = 638000.0, y0 = 5914000.0;
    for (int k = 0; k < 120; ++k) {
        const double t = 3.125 * k;
        pts.push_back({x0 + 10 + t, y0 + 200, 1});           // level
        pts.push_back({x0 + 150, y0 + 20 + t, 2});           // upright
        pts.push_back({x0 + 20 + t, y0 + 30 + 0.5 * t, 3});  // sloping
        pts.push_back({x0 + t, y0 + t, 4});                  // diagonal
    }
    std::mt19937_64 rng(seed);
    std::shuffle(pts.begin(), pts.end(), rng);
    return pts;
}

// Rows whose points differ in y by less than the mesher's level tolerance, so that almost
// level edges and triangles without a circle are everywhere.
std::vector<TTripleDouble> AlmostLevelRows(int rows, int perRow, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.0049, 0.0049);
    std::uniform_real_distribution<double> along(0.0, 200.0);
    std::vector<TTripleDouble> pts;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < perRow; ++k) {
            const double x = 500000.0 + along(rng);
            pts.push_back({x, 5800000.0 + 2.0 * r + jitter(rng), 1.0 * r});
        }
    return pts;
}

// Points on a circle around a centre point, with a few inside: the centre lies in the
// circle of every triangle around it, so one insertion removes many triangles at once.
std::vector<TTripleDouble> RingAndCentre(int count, std::uint64_t seed) {
    std::vector<TTripleDouble> pts;
    for (int k = 0; k < count; ++k) {
        const double a = 2 * std::numbers::pi * k / count;
        pts.push_back({std::round(1000 * std::cos(a)) / 8, std::round(1000 * std::sin(a)) / 8, 1});
    }
    pts.push_back({0, 0, 2});
    auto inner = UniformPoints(30, seed, -40, -40, 80, 80);
    pts.insert(pts.end(), inner.begin(), inner.end());
    std::mt19937_64 rng(seed);
    std::shuffle(pts.begin(), pts.end(), rng);
    return pts;
}

TEST(DelaunayFastSweep, SameTrianglesAndOrderAsTheStraightforwardSweep) {
    struct Case {
        std::string name;
        std::function<std::vector<TTripleDouble>()> make;
    };
    std::vector<Case> cases = {
        {"uniform lattice 12000", [] { return UniformSet(12000, 31); }},
        {"uniform reals at map coordinates",
         [] { return UniformPoints(6000, 32, 500000.0, 5800000.0, 700.0, 700.0); }},
        {"clustered", [] { return ClusteredSet(6000, 33); }},
        {"narrow strip", [] { return UniformPoints(3000, 34, 500000.0, 5800000.0, 5.0, 900.0); }},
        {"wide strip", [] { return UniformPoints(3000, 35, 500000.0, 5800000.0, 900.0, 5.0); }},
        {"grid 100 x 100, 10 m", [] { return GridSet(100, 100, 10.0, 1756512.25, 5914238.75, 3); }},
        {"grid 160 x 12, 2.5 m", [] { return GridSet(160, 12, 2.5, 487310.5, 5823906.25, 4); }},
        {"grid at the origin, 0.5 m", [] { return GridSet(40, 40, 0.5, -10.0, -10.0, 5); }},
        {"grid with a fifth of its nodes twice",
         [] { return GridWithCopies(50, 40, 2.5, 0.2, 6); }},
        {"grid with every node twice", [] { return GridWithCopies(20, 20, 5.0, 1.0, 7); }},
        {"collinear runs", [] { return CollinearRuns(8); }},
        {"one upright line", [] { return GridSet(1, 300, 1.0, 0.0, 0.0, 9); }},
        {"one sloping line",
         [] {
             std::vector<TTripleDouble> pts;
             for (int k = 0; k < 300; ++k)
                 pts.push_back(
                     {500000.0 + 2.0 * ((k * 37) % 300), 5800000.0 + ((k * 37) % 300), 0});
             return pts;
         }},
        {"one level line", [] { return GridSet(300, 1, 1.0, 5.0, 7.0, 10); }},
        {"small extent inside the unit square",
         [] { return UniformPoints(2000, 11, 0.2, 0.3, 0.7, 0.4); }},
        {"small extent across the origin",
         [] { return UniformPoints(500, 12, -0.45, -0.2, 0.8, 0.6); }},
        {"almost level rows", [] { return AlmostLevelRows(30, 60, 13); }},
        {"ring around its centre", [] { return RingAndCentre(256, 14); }},
        // Circles too large for the index's margins, tested by every point instead.
        {"extent near the largest squares a double holds",
         [] { return UniformPoints(400, 15, -1e151, -1e151, 2e151, 2e151); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsStraightforward(c.make());
    }
}

// Many small sets drawn to hit degenerate cases often: few distinct coordinates (coincident
// and collinear points, co-circular quadruples), extents below one unit, large offsets and
// rows just inside the level tolerance.
TEST(DelaunayFastSweep, SameOnManySmallAwkwardSets) {
    std::mt19937_64 rng(2024);
    int withCoincident = 0;
    int withPointLeftOut = 0;
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE(round);
        const int n = 3 + static_cast<int>(rng() % 80);
        const int kind = round % 5;
        const int span = 2 + static_cast<int>(rng() % 12);
        std::uniform_int_distribution<int> cell(0, span);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<TTripleDouble> pts;
        for (int k = 0; k < n; ++k) {
            const double a = cell(rng);
            const double b = cell(rng);
            switch (kind) {
                case 0:  // integer lattice with repeats
                    pts.push_back({a, b, u(rng)});
                    break;
                case 1:  // the same at map coordinates, spaced 2.5 m
                    pts.push_back({487310.5 + 2.5 * a, 5823906.25 + 2.5 * b, u(rng)});
                    break;
                case 2:  // below one unit: the enclosing triangle misses some points
                    pts.push_back({0.1 + a / (4.0 * span), 0.2 + b / (5.0 * span), u(rng)});
                    break;
                case 3:  // rows just inside the level tolerance
                    pts.push_back({a + 0.25 * u(rng), b + 0.005 * (u(rng) - 0.5), u(rng)});
                    break;
                default:  // mixed: lattice points and scattered reals
                    if (u(rng) < 0.5) {
                        pts.push_back({a, b, 0});
                    } else {
                        pts.push_back({span * u(rng), span * u(rng), 0});
                    }
            }
        }
        const MeshRun reference = ExpectSameAsStraightforward(pts);
        if (::testing::Test::HasFailure()) return;  // one report, not hundreds

        // Keep the corpus honest: it must really contain the awkward cases.
        std::vector<std::pair<double, double>> xy;
        for (const auto& p : pts)
            xy.emplace_back(p.x, p.y);
        std::sort(xy.begin(), xy.end());
        if (std::adjacent_find(xy.begin(), xy.end()) != xy.end()) ++withCoincident;
        std::vector<bool> used(reference.points.size(), false);
        for (const auto& t : reference.triangles)
            for (int k = 0; k < 3; ++k)
                used[static_cast<std::size_t>(t[k])] = true;
        if (reference.result && !reference.triangles.empty() &&
            std::find(used.begin(), used.end(), false) != used.end())
            ++withPointLeftOut;
    }
    EXPECT_GT(withCoincident, 500);
    EXPECT_GT(withPointLeftOut, 100);
}

void ExpectSameOnSurvey(const std::string& file) {
    SCOPED_TRACE(file);
    const auto input = ReadSurvey(file);
    ASSERT_FALSE(input.empty()) << file;
    const MeshRun reference = ExpectSameAsStraightforward(input);
    EXPECT_GT(reference.howMany, static_cast<int>(input.size()));
}

TEST(DelaunayFastSweep, SameOnTheSmallSampleSurvey) {
    ExpectSameOnSurvey("small/terrain.txt");
    ExpectSameOnSurvey("small/terrain_scattered.txt");
}

// The straightforward sweep needs seconds for these 80601 points; under the sanitizers that
// would be minutes, so that build leaves the case out.
TEST(DelaunayFastSweep, SameOnTheMediumScatteredSurvey) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "too slow for the straightforward sweep under the sanitizers";
#else
    ExpectSameOnSurvey("medium/terrain_scattered.txt");
#endif
}

}  // namespace
}  // namespace kestrum
