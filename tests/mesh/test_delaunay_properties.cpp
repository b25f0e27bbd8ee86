// Properties of the mesher on seeded random, clustered and gridded point sets, checked
// with exact predicates rather than the mesher's own arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Readers.h"
#include "data/Typy.h"
#include "mesh/Delaunay.h"
#include "test_geometry.h"

namespace kestrum {
namespace {

using namespace meshtest;

// The checks every triangulation of points in general position must pass.
void ExpectSoundMesh(const std::vector<TTripleDouble>& input, const MeshRun& run) {
    // Stop this helper on a failed run, because the later checks read the lists as a finished
    // mesh. ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(run.result);
    // RunMesh passes no leftover records, so every record in the triangle list was written by this
    // run and must be counted in HowMany.
    EXPECT_EQ(run.howMany, static_cast<int>(run.triangles.size()));
    EXPECT_GT(run.howMany, 0);
    EXPECT_TRUE(SamePointsAscendingX(input, run.points));
    // This is an ASSERT because the checks below index the converted points by corner number, and
    // an index outside the list would read past the vector.
    ASSERT_TRUE(RecordsWellFormed(static_cast<int>(run.points.size()), run.triangles));

    // Every point must be included before Convert, so that the shift is large enough to make the
    // finest coordinate an exact integer.
    ExactFrame frame;
    frame.Include(run.points);
    const auto p = frame.Convert(run.points);
    EXPECT_TRUE(AllClockwise(p, run.triangles));
    EXPECT_TRUE(EmptyCircumcircles(p, run.triangles));
    EXPECT_TRUE(EdgesUsedOnce(run.triangles));
}

// Each case builds its set lazily, so a failure is reported under the case name given to
// SCOPED_TRACE.
TEST(DelaunayProperties, ScatteredAndClusteredSets) {
    struct Case {
        std::string name;
        std::function<std::vector<TTripleDouble>()> make;
    };
    std::vector<Case> cases;
    for (std::uint64_t seed : {1u, 2u, 3u})
        cases.push_back(
            {"uniform seed " + std::to_string(seed), [seed] { return UniformSet(1500, seed); }});
    for (std::uint64_t seed : {11u, 12u})
        cases.push_back({"clustered seed " + std::to_string(seed),
                         [seed] { return ClusteredSet(1500, seed); }});
    // A narrow strip: long thin triangles along the hull and many almost equal x.
    cases.push_back({"strip", [] {
                         // Maps the 1000 m square onto a strip 15.625 m wide. For example, x =
                         // 638000 + 1/64 becomes 500000 + 1/4096, which is still exact in a
                         // double, so the frame shift grows to 12.
                         auto pts = UniformSet(1200, 21, 1000.0);
                         for (auto& q : pts)
                             q.x = 500000.0 + (q.x - 638000.0) / 64;
                         return pts;
                     }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = c.make();
        ExpectSoundMesh(input, RunMesh(input));
    }
}

// For points in general position inside the enclosing triangle, a triangle of the Delaunay
// triangulation is written exactly when its circumcircle holds none of the enclosing
// triangle's corners. Small sets make the full triangulation cheap to find by brute force.
TEST(DelaunayProperties, WritesTheDelaunayTrianglesClearOfTheEnclosingCorners) {
    int compared = 0;
    for (std::uint64_t seed = 100; seed < 160; ++seed) {
        SCOPED_TRACE(seed);
        // n runs from 6 to 35; seed 100 gives 6 + 10 = 16 points. UniformSet drops duplicates, so
        // m can be smaller.
        const int n = 6 + static_cast<int>(seed % 30);
        const auto input = UniformSet(n, seed, 200.0);
        const auto run = RunMesh(input);
        ASSERT_TRUE(run.result);
        const auto& pts = run.points;

        // The enclosing triangle, from the bounding box and its truncated midpoint.
        double xmin = pts[0].x, xmax = xmin, ymin = pts[0].y, ymax = ymin;
        for (const auto& q : pts) {
            xmin = std::min(xmin, q.x);
            xmax = std::max(xmax, q.x);
            ymin = std::min(ymin, q.y);
            ymax = std::max(ymax, q.y);
        }
        // For a 0..200 box, dmax is 200 and the midpoint is (100, 100), giving corners (-300,
        // -100), (100, 500) and (500, -100). trunc rounds the midpoint toward zero.
        const double dx = xmax - xmin, dy = ymax - ymin, dmax = dx > dy ? dx : dy;
        const double xmid = std::trunc((xmax + xmin) / 2), ymid = std::trunc((ymax + ymin) / 2);
        const std::vector<TTripleDouble> corners = {{xmid - 2 * dmax, ymid - dmax, 0},
                                                    {xmid, ymid + 2 * dmax, 0},
                                                    {xmid + 2 * dmax, ymid - dmax, 0}};
        // The corners join the frame so they share the points' scale; they are never passed to the
        // mesher.
        ExactFrame frame;
        frame.Include(pts);
        frame.Include(corners);
        const auto p = frame.Convert(pts);
        const auto s = frame.Convert(corners);

        // Brute force: each non-collinear triple with no point strictly inside its circumcircle is
        // a Delaunay triangle. Indices satisfy a < b < c, so each entry is already sorted.
        std::set<std::array<int, 3>> expected;
        bool generalPosition = true;
        const int m = static_cast<int>(p.size());
        for (int a = 0; a < m && generalPosition; ++a)
            for (int b = a + 1; b < m && generalPosition; ++b)
                for (int c = b + 1; c < m && generalPosition; ++c) {
                    if (Orient(p[a], p[b], p[c]) == 0) continue;
                    bool empty = true, tie = false;
                    // Scanning stops at the first point found strictly inside the circle.
                    for (int d = 0; d < m && empty; ++d) {
                        if (d == a || d == b || d == c) continue;
                        const int side = CircleSide(p[a], p[b], p[c], p[d]);
                        if (side > 0) empty = false;
                        if (side == 0) tie = true;
                    }
                    if (!empty) continue;
                    // A point on the circle of an otherwise empty circle means four co-circular
                    // points, so the triangulation is not unique and the seed is skipped.
                    if (tie) generalPosition = false;
                    bool clear = true;
                    for (const auto& corner : s) {
                        const int side = CircleSide(p[a], p[b], p[c], corner);
                        // A corner lying exactly on the circle also leaves the expected set
                        // ambiguous. A triangle whose circle touches or holds a corner is not
                        // expected.
                        if (side == 0) generalPosition = false;
                        if (side >= 0) clear = false;
                    }
                    if (clear) expected.insert({a, b, c});
                }
        // Skipped seeds are not counted. The final check still requires at least 50 of the 60
        // seeds to be compared.
        if (!generalPosition) continue;  // four points on a circle: not a unique answer
        ++compared;

        std::set<std::array<int, 3>> written;
        for (const auto& t : run.triangles) {
            // Sorting the corners makes each record comparable with the expected triples, whatever
            // its corner order. A repeated set means the same triangle was written twice.
            std::array<int, 3> v = {t[0], t[1], t[2]};
            std::sort(v.begin(), v.end());
            EXPECT_TRUE(written.insert(v).second) << "written twice";
        }
        EXPECT_EQ(written, expected);
        EXPECT_TRUE(AllClockwise(p, run.triangles));
    }
    EXPECT_GE(compared, 50);
}

// An evenly spaced grid is covered entirely: no gap, no overlap, nothing outside.
void ExpectGridCovered(const std::vector<TTripleDouble>& input, const MeshRun& run) {
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(SamePointsAscendingX(input, run.points));
    ASSERT_TRUE(RecordsWellFormed(static_cast<int>(run.points.size()), run.triangles));

    ExactFrame frame;
    frame.Include(run.points);
    const auto p = frame.Convert(run.points);
    EXPECT_TRUE(AllClockwise(p, run.triangles));
    EXPECT_TRUE(EmptyCircumcircles(p, run.triangles));
    std::vector<std::pair<int, int>> border;
    ASSERT_TRUE(EdgesUsedOnce(run.triangles, &border));

    // The bounds are taken in frame integers, so the side tests below are exact equalities.
    std::int64_t xmin = p[0].x, xmax = p[0].x, ymin = p[0].y, ymax = p[0].y;
    for (const auto& q : p) {
        xmin = std::min(xmin, q.x);
        xmax = std::max(xmax, q.x);
        ymin = std::min(ymin, q.y);
        ymax = std::max(ymax, q.y);
    }
    // Any edge used in one direction only must run along a side of the bounding rectangle.
    // Otherwise it borders a hole inside the grid.
    for (const auto& [a, b] : border) {
        const bool onSide =
            (p[a].x == xmin && p[b].x == xmin) || (p[a].x == xmax && p[b].x == xmax) ||
            (p[a].y == ymin && p[b].y == ymin) || (p[a].y == ymax && p[b].y == ymax);
        EXPECT_TRUE(onSide) << "open edge " << a << "-" << b << " inside the grid";
    }
    // The absolute doubled areas must add up to twice the rectangle. For example, the 40 by 30
    // case at 10 m with shift 2 spans 1560 by 1160 frame units.
    EXPECT_TRUE(TwiceArea(p, run.triangles) == 2 * Int128(xmax - xmin) * Int128(ymax - ymin))
        << "triangle areas do not add up to the grid's area";
}

TEST(DelaunayProperties, EvenGridsAreCoveredEntirely) {
    struct Case {
        const char* name;
        int nx, ny;
        double h, x0, y0;
    };
    // 50 by 2 nodes give 49 cells and therefore 98 triangles.
    const std::vector<Case> cases = {
        {"10 m at projected magnitudes", 40, 30, 10.0, 1756512.25, 5914238.75},
        {"tall, 2.5 m", 12, 70, 2.5, 638000.0, 5914000.0},
        {"wide, 1 m at the origin", 70, 12, 1.0, 0.0, 0.0},
        {"negative coordinates, 0.5 m", 33, 33, 0.5, -20.0, -7.5},
        {"single row pair", 50, 2, 10.0, 100.0, 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seed 5 only shuffles the list order, and every node height equals its row number.
        const auto input = GridSet(c.nx, c.ny, c.h, c.x0, c.y0, 5);
        const auto run = RunMesh(input);
        ExpectGridCovered(input, run);
        // Every cell split in two.
        EXPECT_EQ(run.howMany, 2 * (c.nx - 1) * (c.ny - 1));
    }
}

TEST(DelaunayProperties, SampleSurveyGridIsCoveredEntirely) {
    const auto input = ReadSurvey("small/terrain.txt");
    // 5307 points form a 61 by 87 grid, which has 60 × 86 cells, each split into two triangles:
    // 10320 in all.
    ASSERT_EQ(input.size(), 5307u);
    const auto run = RunMesh(input);
    ExpectGridCovered(input, run);
    EXPECT_EQ(run.howMany, 2 * 60 * 86);
}

TEST(DelaunayProperties, SampleSurveyScatteredPoints) {
    // The scattered survey gets only the general checks, since its points do not fill a rectangle.
    const auto input = ReadSurvey("small/terrain_scattered.txt");
    ASSERT_FALSE(input.empty());
    ExpectSoundMesh(input, RunMesh(input));
}

}  // namespace
}  // namespace kestrum
