// The footprint of the inner terrain against an independent cut: a convex piece clipped by
// each of the footprint's triangles, the areas added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "common/SplitMix.h"
#include "outer/Footprint.h"

namespace kestrum::outer {
namespace {

struct Tri {
    ClipPoint a, b, c;
};

// The boundary of a union of triangles that meet edge to edge: every directed edge whose
// reverse is not there.
std::vector<RegionEdge> Boundary(const std::vector<Tri>& tris) {
    std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, int> count;
    std::vector<RegionEdge> all;
    for (Tri t : tris) {
        const double area2 = (t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x);
        if (area2 < 0) std::swap(t.b, t.c);
        const ClipPoint v[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) {
            const ClipPoint& p = v[k];
            const ClipPoint& q = v[(k + 1) % 3];
            all.push_back({p.x, p.y, q.x, q.y});
            ++count[{{p.x, p.y}, {q.x, q.y}}];
        }
    }
    std::vector<RegionEdge> out;
    for (const RegionEdge& e : all)
        if (count.find({{e.x1, e.y1}, {e.x0, e.y0}}) == count.end()) out.push_back(e);
    return out;
}

double Area(const std::vector<RegionEdge>& edges) {
    double s = 0;
    for (const RegionEdge& e : edges)
        s += (e.x0 * e.y1 - e.x1 * e.y0) / 2;
    return s;
}

// Area of the convex piece within the triangle (Sutherland-Hodgman).
double ClippedArea(std::vector<ClipPoint> poly, Tri t) {
    const double area2 = (t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x);
    if (area2 < 0) std::swap(t.b, t.c);
    const ClipPoint v[3] = {t.a, t.b, t.c};
    for (int k = 0; k < 3 && !poly.empty(); ++k) {
        const ClipPoint& p = v[k];
        const ClipPoint& q = v[(k + 1) % 3];
        const auto side = [&](const ClipPoint& r) {
            return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        };
        std::vector<ClipPoint> next;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const ClipPoint& r = poly[i];
            const ClipPoint& s = poly[(i + 1) % poly.size()];
            const double dr = side(r), ds = side(s);
            if (dr >= 0) next.push_back(r);
            if ((dr >= 0) != (ds >= 0)) {
                const double u = dr / (dr - ds);
                next.push_back({r.x + u * (s.x - r.x), r.y + u * (s.y - r.y), 0});
            }
        }
        poly = std::move(next);
    }
    double s = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const ClipPoint& r = poly[i];
        const ClipPoint& q = poly[(i + 1) % poly.size()];
        s += (r.x * q.y - r.y * q.x) / 2;
    }
    return s;
}

double PolyArea(const std::vector<ClipPoint>& p) {
    double s = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        s += (p[i].x * p[(i + 1) % p.size()].y - p[i].y * p[(i + 1) % p.size()].x) / 2;
    return s;
}

// A grid of 10 m squares cut north-west to south-east, as the rasters are, with the squares
// chosen by keep(i, j).
template <class Keep>
std::vector<Tri> Grid(int n, double x0, double y0, Keep keep) {
    std::vector<Tri> t;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (!keep(i, j)) continue;
            const double xa = x0 + 10 * i, xb = xa + 10, ya = y0 + 10 * j, yb = ya + 10;
            const ClipPoint nw{xa, yb, 0}, ne{xb, yb, 0}, sw{xa, ya, 0}, se{xb, ya, 0};
            t.push_back({nw, ne, se});
            t.push_back({nw, se, sw});
        }
    return t;
}

struct Case {
    const char* name;
    std::vector<Tri> tris;
};

std::vector<Case> Cases() {
    return {
        {"square 6 x 6", Grid(6, -30, -30, [](int, int) { return true; })},
        {"square with a hole",
         Grid(8, -40, -40, [](int i, int j) { return !(i >= 3 && i <= 4 && j >= 2 && j <= 4); })},
        {"ragged disc", Grid(12, -60, -60,
                             [](int i, int j) {
                                 const double x = 10 * i - 55, y = 10 * j - 55;
                                 return x * x + y * y < 50 * 50;
                             })},
        {"two islands", Grid(8, -40, -40, [](int i, int j) { return (i < 3 && j < 3) || i > 5; })},
    };
}

// Random convex pieces (triangles and the quadrilaterals of clipped triangles) over the
// footprint: the covered area from the boundary equals the sum of the clipped areas.
TEST(Footprint, CoveredAreaOfRandomPieces) {
    testing::SplitMix rng(11);
    for (const Case& c : Cases()) {
        const Footprint fp(Boundary(c.tris));
        for (int it = 0; it < 400; ++it) {
            std::vector<ClipPoint> piece;
            const double cx = rng.Uniform(-70, 70), cy = rng.Uniform(-70, 70);
            const double r = std::pow(10.0, rng.Uniform(-0.5, 1.7));
            const int n = 3 + static_cast<int>(rng.Below(3));
            double a0 = rng.Uniform(0, 6.283);
            for (int k = 0; k < n; ++k)
                piece.push_back({cx + r * std::cos(a0 + 6.283 * k / n),
                                 cy + r * std::sin(a0 + 6.283 * k / n), 0});
            double expect = 0;
            for (const Tri& t : c.tris)
                expect += ClippedArea(piece, t);
            std::vector<RegionEdge> out;
            const auto cover = fp.Covers(piece.data(), n, out);
            const double got = cover == Footprint::Overlap::Whole  ? PolyArea(piece)
                               : cover == Footprint::Overlap::None ? 0.0
                                                                   : Area(out);
            EXPECT_NEAR(got, expect, 1e-9 * (1 + PolyArea(piece)))
                << c.name << ", piece " << it << " at " << cx << " " << cy << " r " << r;
        }
    }
}

// Pieces that are the footprint's own triangles or their neighbours, edge on edge (the
// identity of one raster used twice): whole or none, never a part.
TEST(Footprint, PiecesOnTheGridAreWholeOrNone) {
    for (const Case& c : Cases()) {
        const Footprint fp(Boundary(c.tris));
        const std::vector<Tri> all = Grid(14, -70, -70, [](int, int) { return true; });
        for (Tri t : all) {
            const double area2 =
                (t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x);
            if (area2 < 0) std::swap(t.b, t.c);
            const ClipPoint p[3] = {t.a, t.b, t.c};
            bool inside = false;
            for (const Tri& u : c.tris)
                inside =
                    inside || (u.a.x == t.a.x && u.a.y == t.a.y && u.b.x + u.c.x == t.b.x + t.c.x &&
                               u.b.y + u.c.y == t.b.y + t.c.y);
            std::vector<RegionEdge> out;
            EXPECT_EQ(fp.Covers(p, 3, out),
                      inside ? Footprint::Overlap::Whole : Footprint::Overlap::None)
                << c.name << " triangle at " << t.a.x << " " << t.a.y;
            EXPECT_TRUE(out.empty());
        }
    }
}

// The same with the footprint's coordinates off by rounding, as when the inner terrain and
// the regional raster compute the same corners in different ways.
TEST(Footprint, PiecesOnTheGridAreWholeOrNoneDespiteRounding) {
    const Case c = Cases()[2];
    std::vector<RegionEdge> edges = Boundary(c.tris);
    for (RegionEdge& e : edges) {
        e.x0 = std::nextafter(e.x0, 1e9), e.y1 = std::nextafter(e.y1, -1e9);
        e.x1 = std::nextafter(e.x1, 1e9), e.y0 = std::nextafter(e.y0, -1e9);
    }
    const Footprint fp(edges);
    double covered = 0;
    for (const Tri& t : Grid(14, -70, -70, [](int, int) { return true; })) {
        const ClipPoint p[3] = {t.a, t.c, t.b};  // counter-clockwise
        std::vector<RegionEdge> out;
        const auto cover = fp.Covers(p, 3, out);
        EXPECT_TRUE(cover != Footprint::Overlap::Part || std::fabs(Area(out)) < 1e-6);
        if (cover == Footprint::Overlap::Whole) covered += 50;
    }
    EXPECT_NEAR(covered, 100.0 * c.tris.size() / 2, 1e-9);
}

// A piece whose sides all lie on the footprint while a hole of it lies within: a part, the
// piece less the hole.
TEST(Footprint, PieceAroundAHole) {
    const Case c = Cases()[1];
    const Footprint fp(Boundary(c.tris));
    const std::vector<ClipPoint> piece = {{-25, -30, 0}, {25, -30, 0}, {25, 22, 0}, {-25, 22, 0}};
    std::vector<RegionEdge> out;
    ASSERT_EQ(fp.Covers(piece.data(), 4, out), Footprint::Overlap::Part);
    EXPECT_NEAR(Area(out), 50.0 * 52 - 20 * 30, 1e-9);
}

TEST(Footprint, EmptyCoversNothing) {
    const Footprint fp;
    const ClipPoint p[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    std::vector<RegionEdge> out;
    EXPECT_EQ(fp.Covers(p, 3, out), Footprint::Overlap::None);
    EXPECT_FALSE(fp.Contains(1, 1));
}

}  // namespace
}  // namespace kestrum::outer
