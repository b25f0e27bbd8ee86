// The prism pair over a region of a facet, given by its boundary, against the prism pair of
// whole triangles: a triangle as its own region, and regions that add up; the same for the
// water over a facet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gravity/Prism.h"
#include "gravity/Region.h"

namespace kestrum {
namespace {

struct P {
    double x, y;
};

// The closed loop through the points, in their order.
void Loop(std::vector<RegionEdge>& out, std::initializer_list<P> pts) {
    const std::vector<P> v(pts);
    for (std::size_t k = 0; k < v.size(); ++k) {
        const P& a = v[k];
        const P& b = v[(k + 1) % v.size()];
        out.push_back({a.x, a.y, b.x, b.y});
    }
}

struct Facet {
    const char* name;
    Tmatrix3 x, y, z;  // counter-clockwise
    double xp, yp, zp, zzp;
};

const Facet kFacets[] = {
    {"sloping, beside the station", {10, 40, 20}, {5, 8, 35}, {103, 131, 118}, 0, 0, 101, 100},
    {"level below, under the station", {-20, 30, 0}, {-10, -10, 30}, {90, 90, 90}, 0, 0, 101, 100},
    {"steep, far, map coordinates",
     {400100, 400160, 400120},
     {6000050, 6000055, 6000110},
     {300, 420, 510},
     400000,
     6000000,
     251.2,
     250},
};

double Pair(const Facet& f, const std::vector<RegionEdge>& edges) {
    double dg = 0;
    AddRegionPrismPair(f.x, f.y, f.z, edges, f.xp, f.yp, f.zp, f.zzp, 2.67, dg);
    return dg;
}

double Whole(const Facet& f) {
    double dg = 0;
    AddPrismPair(f.x, f.y, f.z, f.xp, f.yp, f.zp, f.zzp, 2.67, dg);
    return dg;
}

TEST(Region, TriangleAsItsOwnRegionIsThePrismPair) {
    for (const Facet& f : kFacets) {
        std::vector<RegionEdge> edges;
        Loop(edges, {{f.x[0], f.y[0]}, {f.x[1], f.y[1]}, {f.x[2], f.y[2]}});
        const double whole = Whole(f);
        EXPECT_NEAR(Pair(f, edges), whole, 1e-12 * std::fabs(whole) + 1e-15) << f.name;
        // Either orientation: the region is the same.
        std::vector<RegionEdge> reversed;
        Loop(reversed, {{f.x[0], f.y[0]}, {f.x[2], f.y[2]}, {f.x[1], f.y[1]}});
        EXPECT_NEAR(Pair(f, reversed), whole, 1e-12 * std::fabs(whole) + 1e-15) << f.name;
    }
}

// Cut the triangle by the line through the midpoints of two sides: the two parts, a
// triangle and a quadrilateral, add up to the whole; with a hole the parts still add up.
TEST(Region, PartsAddUpToTheWhole) {
    for (const Facet& f : kFacets) {
        const P a{f.x[0], f.y[0]}, b{f.x[1], f.y[1]}, c{f.x[2], f.y[2]};
        const P ab{(a.x + b.x) / 2, (a.y + b.y) / 2}, ac{(a.x + c.x) / 2, (a.y + c.y) / 2};
        std::vector<RegionEdge> top, bottom;
        Loop(top, {a, ab, ac});
        Loop(bottom, {ab, b, c, ac});
        const double whole = Whole(f);
        const double sum = Pair(f, top) + Pair(f, bottom);
        EXPECT_NEAR(sum, whole, 1e-11 * std::fabs(whole)) << f.name;
        EXPECT_GT(std::fabs(Pair(f, top)), 0.05 * std::fabs(whole)) << f.name;

        // A small triangle around the centroid as a hole of the bottom part.
        const P g{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
        const P h1{g.x + 0.1 * (b.x - g.x), g.y + 0.1 * (b.y - g.y)};
        const P h2{g.x + 0.1 * (c.x - g.x), g.y + 0.1 * (c.y - g.y)};
        const P h3{g.x + 0.1 * (a.x - g.x), g.y + 0.1 * (a.y - g.y)};
        std::vector<RegionEdge> hole, holed = bottom;
        Loop(hole, {h1, h2, h3});   // counter-clockwise: the hole as a region
        Loop(holed, {h1, h3, h2});  // clockwise: the hole cut out
        EXPECT_NEAR(Pair(f, holed) + Pair(f, hole), Pair(f, bottom), 1e-11 * std::fabs(whole))
            << f.name;
    }
}

// The water over a region against the water over whole triangles: each facet under surfaces
// that cover it, leave a corner dry, lie above the station's plane, and slope as the
// curvature lowers them.
TEST(Region, WaterOverARegionIsTheWaterOfItsTriangle) {
    const auto water = [](const Facet& f, const Tmatrix3& ww, const std::vector<RegionEdge>* e) {
        double dg = 0;
        if (e != nullptr) {
            AddRegionWaterPrisms(f.x, f.y, f.z, ww, *e, f.xp, f.yp, f.zp, 1.03, dg);
        } else {
            AddWaterPrisms(f.x, f.y, f.z, ww, f.xp, f.yp, f.zp, 1.03, dg);
        }
        return dg;
    };
    for (const Facet& f : kFacets) {
        const double top = std::max({f.z[0], f.z[1], f.z[2]});
        const double low = std::min({f.z[0], f.z[1], f.z[2]});
        const struct {
            const char* name;
            Tmatrix3 ww;
        } surfaces[] = {
            {"over every corner", {top + 2, top + 2, top + 2}},
            {"between the corners", {(top + low) / 2, (top + low) / 2, (top + low) / 2}},
            {"lowered unevenly", {top + 1, top + 0.5, top + 0.8}},
        };
        const P a{f.x[0], f.y[0]}, b{f.x[1], f.y[1]}, c{f.x[2], f.y[2]};
        const P ab{(a.x + b.x) / 2, (a.y + b.y) / 2}, ac{(a.x + c.x) / 2, (a.y + c.y) / 2};
        std::vector<RegionEdge> all, part, rest;
        Loop(all, {a, b, c});
        Loop(part, {a, ab, ac});
        Loop(rest, {ab, b, c, ac});
        for (const auto& s : surfaces) {
            // A level facet has no corner above a surface between its corners.
            if (top == low && s.ww[0] == low) continue;
            SCOPED_TRACE(std::string(f.name) + ", " + s.name);
            const double whole = water(f, s.ww, nullptr);
            ASSERT_NE(whole, 0);
            EXPECT_NEAR(water(f, s.ww, &all), whole, 1e-12 * std::fabs(whole));
            EXPECT_NEAR(water(f, s.ww, &part) + water(f, s.ww, &rest), whole,
                        1e-11 * std::fabs(whole));
            EXPECT_GT(std::fabs(water(f, s.ww, &part)), 0.05 * std::fabs(whole));
        }
        // A surface under every corner holds no water anywhere.
        EXPECT_EQ(water(f, {low - 1, low - 1, low - 1}, &all), 0) << f.name;
    }
}

}  // namespace
}  // namespace kestrum
