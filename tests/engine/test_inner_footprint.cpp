// What the inner terrain covers around a station: the part of the reading disc under its
// triangles, and the boundary of the triangles the station uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/SplitMix.h"
#include "engine/InnerFootprint.h"
#include "engine/StationLoop.h"

namespace kestrum {
namespace {

constexpr double kPi = std::numbers::pi;

// The triangle clipped by a regular polygon of 2000 sides around the circle (its area
// 2.6e-6 r^2 beyond the circle's), as an independent measure.
double ByPolygon(const Tmatrix3& x, const Tmatrix3& y, double r) {
    const int n = 2000;
    std::vector<std::array<double, 2>> poly = {{x[0], y[0]}, {x[1], y[1]}, {x[2], y[2]}};
    const double a2 = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (a2 < 0) std::swap(poly[1], poly[2]);
    for (int k = 0; k < n && !poly.empty(); ++k) {
        const double ang = 2 * kPi * (k + 0.5) / n;
        const double nx = std::cos(ang), ny = std::sin(ang);
        // Keep nx x + ny y <= r (the edge at distance r).
        std::vector<std::array<double, 2>> next;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const auto& p = poly[i];
            const auto& q = poly[(i + 1) % poly.size()];
            const double dp = r - (nx * p[0] + ny * p[1]), dq = r - (nx * q[0] + ny * q[1]);
            if (dp >= 0) next.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                next.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
            }
        }
        poly = std::move(next);
    }
    double s = 0;
    for (std::size_t i = 0; i < poly.size(); ++i)
        s += poly[i][0] * poly[(i + 1) % poly.size()][1] -
             poly[i][1] * poly[(i + 1) % poly.size()][0];
    return std::fabs(s) / 2;
}

TEST(InnerCoverage, TriangleInCircle) {
    // Closed cases: inside whole, around the whole circle, a quarter at a right corner.
    EXPECT_NEAR(TriangleInCircle({1, 2, 1}, {1, 1, 2}, 10), 0.5, 1e-15);
    EXPECT_NEAR(TriangleInCircle({-100, 100, 0}, {-50, -50, 100}, 10), kPi * 100, 1e-11);
    EXPECT_NEAR(TriangleInCircle({0, 100, 0}, {0, 0, 100}, 10), kPi * 25, 1e-11);
    testing::SplitMix rng(5);
    for (int it = 0; it < 100; ++it) {
        Tmatrix3 x, y;
        for (int k = 0; k < 3; ++k) {
            x[k] = rng.Uniform(-30, 30);
            y[k] = rng.Uniform(-30, 30);
        }
        const double r = rng.Uniform(1, 25);
        EXPECT_NEAR(TriangleInCircle(x, y, r), ByPolygon(x, y, r), 3e-6 * r * r) << it;
    }
}

// A 10 m grid TIN: its area within a disc, and with a hole and an edge.
TerrainArrays GridTerrain(int n, double x0, double y0, bool (*keep)(int, int)) {
    TerrainArrays t;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            t.points.push_back({x0 + 10 * i, y0 + 10 * j, 100});
    const auto at = [&](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (!keep(i, j)) continue;
            t.triangles.push_back({at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
            t.triangles.push_back({at(i, j + 1), at(i + 1, j), at(i, j)});
        }
    return t;
}

TEST(InnerCoverage, DiscUnderTheTerrain) {
    const double r = 47;
    // Whole: the disc; the grid ending 20 m east of the station: the disc to that chord; a
    // 20 x 20 m hole under the station: the disc less the hole.
    const TerrainArrays whole = GridTerrain(40, -200, -200, [](int, int) { return true; });
    const TerrainArrays edge = GridTerrain(40, -200, -200, [](int i, int) { return i < 22; });
    const TerrainArrays hole = GridTerrain(
        40, -200, -200, [](int i, int j) { return !(i >= 19 && i < 21 && j >= 19 && j < 21); });
    const double disc = kPi * r * r;
    const double cut = r * r * std::acos(20 / r) - 20 * std::sqrt(r * r - 400);
    struct Case {
        const TerrainArrays& t;
        double expect;
    } cases[] = {{whole, disc}, {edge, disc - cut}, {hole, disc - 400}};
    for (const Case& c : cases) {
        const TriangleIndex index(c.t, r);
        ASSERT_TRUE(index.Usable());
        EXPECT_NEAR(index.CoveredArea(0, 0), c.expect, 1e-8 * disc);
    }
}

// The footprint of the triangles a station uses: its boundary encloses their area, and
// runs around a hole the other way.
TEST(InnerFootprint, BoundaryOfTheUsedTriangles) {
    const TerrainArrays hole = GridTerrain(
        40, -200, -200, [](int i, int j) { return !(i >= 19 && i < 21 && j >= 19 && j < 21); });
    const auto neighbours = TriangleNeighbours(hole);
    const TriangleIndex index(hole, 47);
    std::vector<int> used;
    index.Used(3, -2, used);
    const InnerFootprint f = FootprintOf(hole, neighbours, used);
    double shoelace = 0;
    for (const RegionEdge& e : f.edges)
        shoelace += (e.x0 * e.y1 - e.x1 * e.y0) / 2;
    EXPECT_NEAR(f.area, 50.0 * used.size(), 1e-9);
    EXPECT_NEAR(shoelace, f.area, 1e-9);
    // Every corner where an edge ends starts another: closed loops.
    std::vector<std::pair<double, double>> starts, ends;
    for (const RegionEdge& e : f.edges) {
        starts.push_back({e.x0, e.y0});
        ends.push_back({e.x1, e.y1});
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(starts, ends);
    // The hole's four sides of 20 m are boundary, and nothing inside the union is.
    double holeSides = 0;
    for (const RegionEdge& e : f.edges)
        if (std::max(std::fabs(e.x0), std::fabs(e.x1)) <= 10 &&
            std::max(std::fabs(e.y0), std::fabs(e.y1)) <= 10)
            holeSides += std::hypot(e.x1 - e.x0, e.y1 - e.y0);
    EXPECT_NEAR(holeSides, 80, 1e-9);
}

}  // namespace
}  // namespace kestrum
