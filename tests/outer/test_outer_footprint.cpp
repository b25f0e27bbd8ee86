// The outer zone less the inner terrain's footprint: with the inner triangles on the same
// surface as the regional raster, inner triangles plus the zone around them give the zone
// without a hole, whatever the inner triangulation, its holes and its edge.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "common/Said.h"
#include "common/TempDir.h"
#include "common/TestRasters.h"
#include "gravity/Constants.h"
#include "gravity/Prism.h"
#include "outer/OuterZone.h"

namespace kestrum {
namespace {

using testing::Grid;
using testing::TempDir;
using testing::WriteRaster;

// The regional surface: a tilted plane, and the raster of it (10 m cells, north up).
double Plane(double x, double y) {
    return 200 + 0.31 * (x - 500000) - 0.17 * (y - 6000000);
}

Grid PlaneRaster(int n, double x0, double y0) {
    Grid g;
    g.columns = g.rows = n;
    g.gt = {x0, 10, 0, y0, 0, -10};
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            g.z.push_back(Plane(x0 + 10 * (i + 0.5), y0 - 10 * (j + 0.5)));
    return g;
}

struct Tri {
    double x[3], y[3];
};

// The boundary of a union of triangles meeting edge to edge, and its area.
InnerFootprint FootprintOf(const std::vector<Tri>& tris) {
    std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, int> directed;
    std::vector<RegionEdge> all;
    InnerFootprint f;
    for (Tri t : tris) {
        const double a2 =
            (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.y[1] - t.y[0]) * (t.x[2] - t.x[0]);
        if (a2 < 0) std::swap(t.x[1], t.x[2]), std::swap(t.y[1], t.y[2]);
        f.area += std::fabs(a2) / 2;
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3;
            all.push_back({t.x[k], t.y[k], t.x[k1], t.y[k1]});
            ++directed[{{t.x[k], t.y[k]}, {t.x[k1], t.y[k1]}}];
        }
    }
    for (const RegionEdge& e : all)
        if (!directed.count({{e.x1, e.y1}, {e.x0, e.y0}})) f.edges.push_back(e);
    return f;
}

// A grid of cell metres turned by angle about (cx, cy), its corners offset by (ou, ov)
// cells, its squares cut in two (south-west to north-east, or north-west to south-east as the
// rasters are), keeping the triangles within radius of the station that keep() allows.
template <class Keep>
std::vector<Tri> TurnedGrid(double cx, double cy, double cell, double angle, double radius,
                            Keep keep, double ou = 0.37, double ov = 0.21, bool nwse = false) {
    std::vector<Tri> out;
    const int n = static_cast<int>(radius / cell) + 2;
    const double c = std::cos(angle), s = std::sin(angle);
    const auto at = [&](int i, int j, double& x, double& y) {
        const double u = (i + ou) * cell, v = (j + ov) * cell;
        x = cx + c * u - s * v;
        y = cy + s * u + c * v;
    };
    for (int j = -n; j < n; ++j)
        for (int i = -n; i < n; ++i) {
            if (!keep(i, j)) continue;
            double x[4], y[4];
            at(i, j, x[0], y[0]);
            at(i + 1, j, x[1], y[1]);
            at(i + 1, j + 1, x[2], y[2]);
            at(i, j + 1, x[3], y[3]);
            const Tri a = nwse ? Tri{{x[3], x[2], x[1]}, {y[3], y[2], y[1]}}
                               : Tri{{x[0], x[1], x[2]}, {y[0], y[1], y[2]}};
            const Tri b = nwse ? Tri{{x[3], x[1], x[0]}, {y[3], y[1], y[0]}}
                               : Tri{{x[0], x[2], x[3]}, {y[0], y[2], y[3]}};
            for (const Tri& t : {a, b}) {
                bool in = true;
                for (int k = 0; k < 3; ++k)
                    in = in && std::hypot(t.x[k] - cx, t.y[k] - cy) <= radius;
                if (in) out.push_back(t);
            }
        }
    return out;
}

double InnerSum(const std::vector<Tri>& tris, const TDanePunktu& st, double rho) {
    double dg = 0;
    for (const Tri& t : tris) {
        AddPrismPair({t.x[0], t.x[1], t.x[2]}, {t.y[0], t.y[1], t.y[2]},
                     {Plane(t.x[0], t.y[0]), Plane(t.x[1], t.y[1]), Plane(t.x[2], t.y[2])}, st.x,
                     st.y, st.z + st.st, st.z, rho, dg);
    }
    return dg * G;
}

TEST(OuterZoneFootprint, InnerTrianglesAndTheZoneAroundThemAreTheWholeZone) {
    TempDir dir;
    const Grid g = PlaneRaster(300, 498500, 6001500);
    const std::string path = WriteRaster(dir, "plane.tif", g);
    RegionalDem dem;
    ReadError err;
    ASSERT_TRUE(dem.Open(path, 0, &err)) << kestrum::testing::Polish(err.Describe());
    const double cx = 500013.3, cy = 5999987.9, radius = 60;
    // The station below the plane, so that the zone holds rock above it everywhere.
    const TDanePunktu st{1, cx, cy, Plane(cx, cy) - 25, 1.2};
    OuterZoneSettings whole;
    whole.innerRadius = 0;
    whole.outerRadius = 1200;
    whole.curvature = false;
    whole.tolerance = 0;
    const double ref = ComputeOuterZone(dem, st, 2.67, whole).mgal;
    ASSERT_GT(std::fabs(ref), 1);

    struct Layout {
        const char* name;
        double cell, angle;
        bool (*keep)(int, int);
        double ou = 0.37, ov = 0.21;
        bool nwse = false;
    };
    const Layout layouts[] = {
        {"turned 3 m grid", 3, 0.3, [](int, int) { return true; }},
        {"turned 7 m grid with holes", 7, 1.1,
         [](int i, int j) { return (i * 7 + j * 3) % 11 != 0; }},
        {"half a disc (the terrain's edge)", 4, 0.05, [](int i, int) { return i < 0; }},
        {"a 10 m grid across the regional one", 10, 0, [](int, int) { return true; }},
        // Corners on the regional cell centres, cut the same way: edge on edge.
        {"the regional grid's own triangles", 10, 0, [](int, int) { return true; }, 0.17, 0.71,
         true},
        {"the regional grid's own triangles, some left out", 10, 0,
         [](int i, int j) { return (i + 2 * j) % 5 != 0; }, 0.17, 0.71, true},
        {"nothing", 5, 0, [](int, int) { return false; }},
    };
    for (const Layout& l : layouts) {
        const std::vector<Tri> tris =
            TurnedGrid(cx, cy, l.cell, l.angle, radius, l.keep, l.ou, l.ov, l.nwse);
        const InnerFootprint fp = FootprintOf(tris);
        OuterZoneSettings s = whole;
        s.innerRadius = radius;
        const OuterZoneResult outer = ComputeOuterZone(dem, st, 2.67, s, &fp);
        const double inner = InnerSum(tris, st, 2.67);
        std::printf("%s: %zu inner triangles %.9f + outer %.9f = %.9f, whole %.9f\n", l.name,
                    tris.size(), inner, outer.mgal, inner + outer.mgal, ref);
        EXPECT_NEAR(inner + outer.mgal, ref, 1e-7) << l.name;
        EXPECT_NEAR(outer.coverage, 1, 1e-9) << l.name;
        // With the hierarchy: within the tolerance.
        s.tolerance = 0.001;
        const OuterZoneResult fast = ComputeOuterZone(dem, st, 2.67, s, &fp);
        EXPECT_NEAR(fast.mgal, outer.mgal, 0.001) << l.name;
    }
}

// The zone's coverage counts the ground around the footprint only: a raster ending 300 m
// east of the station covers the disc to that chord, less the footprint, of the disc less
// the footprint.
TEST(OuterZoneFootprint, CoverageIsOfTheZoneAroundTheFootprint) {
    TempDir dir;
    const double cx = 500013.3, cy = 5999987.9, radius = 60, outer = 1200;
    // Cell centres from 498505 east to cx + 300 exactly.
    Grid g = PlaneRaster(300, 498500, 6001500);
    const int columns = static_cast<int>(std::lround((cx + 300 - 498505) / 10)) + 1;
    g.gt[0] = cx + 300 - 10 * (columns - 0.5);
    Grid cut;
    cut.columns = columns;
    cut.rows = g.rows;
    cut.gt = g.gt;
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < columns; ++i)
            cut.z.push_back(Plane(cut.gt[0] + 10 * (i + 0.5), cut.gt[3] - 10 * (j + 0.5)));
    RegionalDem dem;
    ReadError err;
    ASSERT_TRUE(dem.Open(WriteRaster(dir, "west.tif", cut), 0, &err))
        << kestrum::testing::Polish(err.Describe());
    const TDanePunktu st{1, cx, cy, Plane(cx, cy) - 25, 1.2};
    const std::vector<Tri> tris = TurnedGrid(cx, cy, 3, 0.3, radius, [](int, int) { return true; });
    const InnerFootprint fp = FootprintOf(tris);
    OuterZoneSettings s;
    s.innerRadius = radius;
    s.outerRadius = outer;
    s.curvature = false;
    const OuterZoneResult r = ComputeOuterZone(dem, st, 2.67, s, &fp);
    const double d = 300, disc = std::numbers::pi * outer * outer;
    const double beyond =
        outer * outer * std::acos(d / outer) - d * std::sqrt(outer * outer - d * d);
    const double expect = (disc - beyond - fp.area) / (disc - fp.area);
    // The outer polygon lies within 1e-5 of its radius.
    EXPECT_NEAR(r.coverage, expect, 1e-4);
}

}  // namespace
}  // namespace kestrum
