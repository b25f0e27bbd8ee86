// The outer zone's parts on their own: the block moments against quadrature of the TIN, a
// block as one flat prism, and the annulus polygons and their clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/GaussLegendre.h"
#include "gravity/Prism.h"
#include "outer/AnnulusClip.h"
#include "outer/BlockMoments.h"
#include "outer/OuterZone.h"

namespace kestrum {
namespace {

using outer::Moments;

// Moments of the TIN of one square by quadrature: each triangle through a collapsed
// square of Gauss points (exact for the integrands up to degree four, and not the vertex
// formulas).
Moments SquareByQuadrature(double znw, double zne, double zsw, double zse, double cx, double cy,
                           double dx, double dy) {
    const Rule g = GaussLegendre(6);
    Moments m;
    const double xw = cx - dx / 2, xe = cx + dx / 2, yn = cy - dy / 2, ys = cy + dy / 2;
    const double tri[2][3][3] = {{{xw, yn, znw}, {xe, yn, zne}, {xe, ys, zse}},
                                 {{xw, yn, znw}, {xe, ys, zse}, {xw, ys, zsw}}};
    for (const auto& t : tri) {
        const double area = std::fabs((t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) -
                                      (t[1][1] - t[0][1]) * (t[2][0] - t[0][0])) /
                            2;
        for (std::size_t i = 0; i < g.x.size(); ++i) {
            for (std::size_t j = 0; j < g.x.size(); ++j) {
                // (s, t) in the unit square onto the triangle: b1 = s, b2 = t (1 - s).
                const double s = static_cast<double>(g.x[i]), u = static_cast<double>(g.x[j]);
                const double b1 = s, b2 = u * (1 - s), b0 = 1 - b1 - b2;
                const double w = static_cast<double>(g.w[i] * g.w[j]) * (1 - s) * 2 * area;
                const double x = b0 * t[0][0] + b1 * t[1][0] + b2 * t[2][0];
                const double y = b0 * t[0][1] + b1 * t[1][1] + b2 * t[2][1];
                const double z = b0 * t[0][2] + b1 * t[1][2] + b2 * t[2][2];
                m.m0 += w * z;
                m.m2 += w * z * z;
                m.mx += w * z * x;
                m.my += w * z * y;
                m.mxx += w * z * x * x;
                m.mxy += w * z * x * y;
                m.myy += w * z * y * y;
                m.nx += w * z * z * x;
                m.ny += w * z * z * y;
                m.nxx += w * z * z * x * x;
                m.nxy += w * z * z * x * y;
                m.nyy += w * z * z * y * y;
                m.mxxx += w * z * x * x * x;
                m.mxxy += w * z * x * x * y;
                m.mxyy += w * z * x * y * y;
                m.myyy += w * z * y * y * y;
                m.m3 += w * z * z * z;
                m.m4 += w * z * z * z * z;
                m.ox += w * z * z * z * x;
                m.oy += w * z * z * z * y;
            }
        }
    }
    return m;
}

// scale: the size of the moments of degree three; those of degree four are taken as length
// times larger, and those of z^3 and z^4 height and height^2 times larger.
void ExpectSameMoments(const Moments& a, const Moments& b, double scale, double length,
                       double height) {
    const double e = 1e-12 * scale;
    EXPECT_NEAR(a.m0, b.m0, e);
    EXPECT_NEAR(a.m2, b.m2, e);
    EXPECT_NEAR(a.mx, b.mx, e);
    EXPECT_NEAR(a.my, b.my, e);
    EXPECT_NEAR(a.mxx, b.mxx, e);
    EXPECT_NEAR(a.mxy, b.mxy, e);
    EXPECT_NEAR(a.myy, b.myy, e);
    EXPECT_NEAR(a.nx, b.nx, e);
    EXPECT_NEAR(a.ny, b.ny, e);
    const double e4 = e * length;
    EXPECT_NEAR(a.nxx, b.nxx, e4);
    EXPECT_NEAR(a.nxy, b.nxy, e4);
    EXPECT_NEAR(a.nyy, b.nyy, e4);
    EXPECT_NEAR(a.mxxx, b.mxxx, e4);
    EXPECT_NEAR(a.mxxy, b.mxxy, e4);
    EXPECT_NEAR(a.mxyy, b.mxyy, e4);
    EXPECT_NEAR(a.myyy, b.myyy, e4);
    EXPECT_NEAR(a.m3, b.m3, e * height);
    EXPECT_NEAR(a.m4, b.m4, e * height * height);
    EXPECT_NEAR(a.ox, b.ox, e4 * height);
    EXPECT_NEAR(a.oy, b.oy, e4 * height);
}

struct SquareCase {
    double znw, zne, zsw, zse, cx, cy, dx, dy;
};

TEST(OuterZoneMoments, SquareMatchesQuadratureOfItsTin) {
    const SquareCase cases[] = {
        {1, 1, 1, 1, 0, 0, 30, -30},         // flat
        {0, 10, 0, 10, 0, 0, 30, -30},       // a plane rising east
        {5, -3, 7, 20, 12, -40, 30, -30},    // off the block's centre, diagonal fold
        {100, 0, 0, 0, 0, 0, 25, -50},       // one raised corner, oblong cells
        {-8, 4, 9, -2, -300, 200, -20, 20},  // steps of the other signs
    };
    for (const SquareCase& c : cases) {
        Moments m;
        outer::AddSquare(m, c.znw, c.zne, c.zsw, c.zse, c.cx, c.cy, c.dx, c.dy);
        const Moments q = SquareByQuadrature(c.znw, c.zne, c.zsw, c.zse, c.cx, c.cy, c.dx, c.dy);
        const double size = std::fabs(c.dx * c.dy) * 400 * 400 * (std::hypot(c.cx, c.cy) + 100);
        ExpectSameMoments(m, q, size * (std::hypot(c.cx, c.cy) + 100), std::hypot(c.cx, c.cy) + 100,
                          400);
        EXPECT_EQ(m.squares, 1);
        EXPECT_EQ(m.zmin, std::min({c.znw, c.zne, c.zsw, c.zse}));
        EXPECT_EQ(m.zmax, std::max({c.znw, c.zne, c.zsw, c.zse}));
    }
}

// Children merged with AddShifted are the squares summed about the parent's centre.
TEST(OuterZoneMoments, MergingChildrenIsSummingAboutTheParent) {
    const double dx = 30, dy = -30;
    const double z[3][3] = {{10, 14, 9}, {3, 25, 7}, {-4, 0, 12}};
    Moments direct;
    Moments merged;
    for (int b = 0; b < 2; ++b) {
        for (int a = 0; a < 2; ++a) {
            const double cx = (a - 0.5) * dx, cy = (b - 0.5) * dy;
            outer::AddSquare(direct, z[b][a], z[b][a + 1], z[b + 1][a], z[b + 1][a + 1], cx, cy, dx,
                             dy);
            Moments child;
            outer::AddSquare(child, z[b][a], z[b][a + 1], z[b + 1][a], z[b + 1][a + 1], 0, 0, dx,
                             dy);
            outer::AddShifted(merged, child, cx, cy);
        }
    }
    ExpectSameMoments(merged, direct, 1e9, 100, 30);
    EXPECT_EQ(merged.squares, 4);
    EXPECT_EQ(merged.zmin, -4);
    EXPECT_EQ(merged.zmax, 25);
}

// ---- A block as one flat prism --------------------------------------------------------------

// The closed form for a rectangle against the two prism pairs of its triangles, through the
// run's own kernel: near and far, on a side of the station or across an axis, rock above and
// below the station's plane, with and without an instrument height.
TEST(OuterZoneFlatBlock, MatchesThePrismPairsOfItsTriangles) {
    struct Case {
        double x0, x1, y0, y1, st, ze;  // ze: the block's height over the station's ground
    };
    const Case cases[] = {
        {300, 780, 120, 600, 1.0, 250},            // near, above
        {300, 780, 120, 600, 1.0, -180},           // near, a valley
        {-780, -300, -600, -120, 1.2, 90},         // the opposite quadrant
        {-240, 240, 1500, 1980, 1.0, 400},         // across the y axis
        {2500, 3460, -480, 480, 0.0, 60},          // across the x axis, no instrument height
        {150000, 157680, 4000, 11680, 1.0, 1800},  // far out at 166 km, 7.7 km block
        {-20000, -19520, 3000, 3480, 1.0, 0.4},    // rock below twice the instrument height
        {5000, 5030, 5000, 5030, 1.0, 1.0},        // level with the measuring point
        {60000, 60030, -20, 10, 1.0, 350},         // small and far, across the x axis
    };
    for (const Case& c : cases) {
        const double zzp = 100, zp = zzp + c.st, ze = zzp + c.ze;
        const Tmatrix3 zz{ze, ze, ze};
        double pairs = 0;
        AddPrismPair({c.x0, c.x1, c.x1}, {c.y1, c.y1, c.y0}, zz, 0, 0, zp, zzp, 1.0, pairs);
        AddPrismPair({c.x0, c.x1, c.x0}, {c.y1, c.y0, c.y0}, zz, 0, 0, zp, zzp, 1.0, pairs);
        const double block = outer::FlatBlock(c.x0, c.x1, c.y0, c.y1, zzp - zp, ze - zp);
        // The kernel's own rounding grows with the distance: about 1e-16 of it.
        const double far = std::hypot(std::max(std::fabs(c.x0), std::fabs(c.x1)),
                                      std::max(std::fabs(c.y0), std::fabs(c.y1)));
        EXPECT_NEAR(block, pairs, 1e-9 * std::fabs(pairs) + 1e-15 * far)
            << c.x0 << ' ' << c.y0 << ' ' << c.ze;
        // Far from the station the closed form keeps its digits where the kernel loses
        // them: a small block far out is nearly its middle's column times its area.
        const double cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2;
        const double A = (c.x1 - c.x0) * (c.y1 - c.y0);
        const double rho2 = cx * cx + cy * cy;
        const auto f = [](double q, double w) { return 1 / std::sqrt(q + w * w); };
        const double point = A * (f(rho2, zzp - zp) - f(rho2, ze - zp));
        if (A < 1e-4 * rho2) {
            EXPECT_NEAR(block, point, 1e-3 * std::fabs(point)) << c.x0 << ' ' << c.y0;
        }
        // The order of the corners does not matter.
        EXPECT_EQ(block, outer::FlatBlock(c.x1, c.x0, c.y1, c.y0, zzp - zp, ze - zp));
    }
}

// A block's part at the outer circle as its area at its centroid, against the closed form for
// rectangles (a rectangle is its own part), and for a triangle cut from one against the
// rectangle less its other half: within the bound, which is not far above the error when the
// block is close for its size. Far out, both keep their digits.
TEST(OuterZoneFlatBlock, CentroidOfAPartIsWithinItsBoundOfTheClosedForm) {
    struct Case {
        double x0, x1, y0, y1, w1, w2;
    };
    const Case cases[] = {
        {2000, 2960, -480, 480, -1.0, 400},        // close for its size, across the x axis
        {1500, 2460, 800, 1760, -1.2, 150},        // close, off the axes
        {-3500, -2540, -1500, -540, 0.0, 900},     // the opposite quadrant, no instrument height
        {150000, 151000, 4000, 5000, -1.0, 2400},  // at the rim, 1 km block
        {-90000, -88080, 120000, 121920, -1.0, 1800},  // at the rim, 2 km block, diagonal
    };
    for (const Case& c : cases) {
        const double ubar = c.w2 * c.w2;
        const double lx = c.x1 - c.x0, ly = c.y1 - c.y0;
        const double rmin = std::hypot(std::min(std::fabs(c.x0), std::fabs(c.x1)),
                                       std::min(std::fabs(c.y0), std::fabs(c.y1)));
        const double exact = outer::FlatBlock(c.x0, c.x1, c.y0, c.y1, c.w1, c.w2);
        const double rx[4] = {c.x0, c.x1, c.x1, c.x0}, ry[4] = {c.y0, c.y0, c.y1, c.y1};
        double area = 0;
        const double whole = outer::FlatCentroid(rx, ry, 4, c.w1, ubar, area);
        EXPECT_NEAR(area, lx * ly, 1e-9 * lx * ly);
        const double bound = outer::FlatCentroidBound(lx, ly, rmin, c.w1, ubar, area);
        EXPECT_LE(std::fabs(whole - exact), bound) << c.x0 << ' ' << c.y0;
        EXPECT_GT(std::fabs(whole - exact), 0.05 * bound) << c.x0 << ' ' << c.y0;
        // The triangle below the diagonal and the one above make the rectangle: each within
        // the bound of the same rectangle, their sum within both.
        const double lo[2][3] = {{c.x0, c.x1, c.x1}, {c.y0, c.y0, c.y1}};
        const double hi[2][3] = {{c.x0, c.x1, c.x0}, {c.y0, c.y1, c.y1}};
        double a1 = 0, a2 = 0;
        const double t1 = outer::FlatCentroid(lo[0], lo[1], 3, c.w1, ubar, a1);
        const double t2 = outer::FlatCentroid(hi[0], hi[1], 3, c.w1, ubar, a2);
        EXPECT_NEAR(a1 + a2, lx * ly, 1e-9 * lx * ly);
        EXPECT_LE(std::fabs(t1 + t2 - exact),
                  outer::FlatCentroidBound(lx, ly, rmin, c.w1, ubar, a1) +
                      outer::FlatCentroidBound(lx, ly, rmin, c.w1, ubar, a2))
            << c.x0 << ' ' << c.y0;
    }
    // Degenerate parts add nothing.
    const double x[3] = {1000, 2000, 3000}, y[3] = {0, 0, 0};
    double area = 1;
    EXPECT_EQ(outer::FlatCentroid(x, y, 3, -1, 1e4, area), 0);
    EXPECT_EQ(area, 0);
    area = 1;
    EXPECT_EQ(outer::FlatCentroid(nullptr, nullptr, 0, -1, 1e4, area), 0);
    EXPECT_EQ(area, 0);
}

// ---- The annulus ---------------------------------------------------------------------------

// The zone's own polygons: the inner one within a millimetre, the outer one within 1e-5 of
// its radius.
TEST(OuterZoneAnnulus, TheZonesPolygonsKeepTheirGaps) {
    for (const auto& [inner, outerRadius] :
         std::vector<std::pair<double, double>>{{50, 2000}, {100, 20000}, {1000, 166735}}) {
        const outer::Annulus ann(inner, outerRadius);
        const double cin = std::cos(std::numbers::pi / ann.InnerSides());
        const double cout = std::cos(std::numbers::pi / ann.OuterSides());
        EXPECT_LE(inner / cin - inner, 1e-3) << inner;
        EXPECT_LE(outerRadius - outerRadius * cout, 1e-5 * outerRadius) << outerRadius;
        EXPECT_LT(ann.OuterSides(), 1000) << outerRadius;
        EXPECT_NEAR(ann.SafeMax(), outerRadius * cout, 1e-9 * outerRadius);
    }
}

TEST(OuterZoneAnnulus, PolygonsStayWithinAMillimetreOfTheirCircles) {
    for (double r : {0.5, 50.0, 1000.0, 20000.0, 166735.0}) {
        const int around = outer::Annulus::Sides(r, outer::kPolygonGap, true);
        const int within = outer::Annulus::Sides(r, outer::kPolygonGap, false);
        const double c1 = std::cos(std::numbers::pi / around);
        const double c2 = std::cos(std::numbers::pi / within);
        EXPECT_LE(r / c1 - r, 1e-3) << r;
        EXPECT_LE(r - r * c2, 1e-3) << r;
        // Not needlessly fine: a tenth fewer sides would break the gap (for large circles).
        if (around > 80) {
            EXPECT_GT(r / std::cos(std::numbers::pi / (around * 0.9)) - r, 0.9e-3);
        }
    }
}

// A triangle holding the whole annulus comes back as pieces adding up to the area between
// the polygons; pieces lie outside the inner circle and within the outer one.
TEST(OuterZoneAnnulus, ClippedPiecesCoverExactlyTheZone) {
    struct Case {
        double rin, rout;
    };
    for (const Case c : {Case{50, 400}, Case{3, 1000}, Case{0, 200}}) {
        const outer::Annulus ann(c.rin, c.rout);
        std::vector<outer::ClipPoint> pts;
        std::vector<int> sizes;
        const double big = 10 * c.rout;
        ann.Clip({-big, -big, 1}, {big, -big, 2}, {0, big, 3}, pts, sizes);
        double area = 0;
        std::size_t at = 0;
        for (int n : sizes) {
            for (int k = 0; k < n; ++k) {
                const auto& a = pts[at + static_cast<std::size_t>(k)];
                const auto& b = pts[at + static_cast<std::size_t>((k + 1) % n)];
                area += (a.x * b.y - a.y * b.x) / 2;
                const double r = std::hypot(a.x, a.y);
                EXPECT_GE(r, c.rin * (1 - 1e-12));
                EXPECT_LE(r, c.rout * (1 + 1e-12));
                // Heights on the triangle's plane z = 1 + (x + big) / (2 big) + ...
            }
            at += static_cast<std::size_t>(n);
        }
        const double circles = std::numbers::pi * (c.rout * c.rout - c.rin * c.rin);
        EXPECT_NEAR(area, ann.Area(), 1e-9 * circles);
        // The polygons' area is the annulus' within their bands: a millimetre on the inner
        // circle, 1e-5 of the radius on the outer one.
        EXPECT_NEAR(area, circles, 2 * std::numbers::pi * (c.rin * 1e-3 + c.rout * 1e-5 * c.rout));
        EXPECT_LT(area, circles);
    }
}

double PolygonArea(const std::vector<outer::ClipPoint>& p, std::size_t from, std::size_t n) {
    double area = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto& a = p[from + k];
        const auto& b = p[from + (k + 1) % n];
        area += (a.x * b.y - a.y * b.x) / 2;
    }
    return area;
}

// A shape crossing one polygon: its part within the inner polygon and the zone's pieces make
// up the whole shape; its part within the outer polygon is the zone's pieces. The part is
// one convex polygon, counter-clockwise, whichever way round the shape was given.
TEST(OuterZoneAnnulus, PartWithinAPolygonIsWhatClippingLeavesOut) {
    struct Case {
        double rin, rout;
        outer::ClipPoint a, b, c;
        bool inner;
    };
    const Case cases[] = {
        {100, 5000, {90, -20, 1}, {130, -10, 2}, {95, 25, 3}, true},     // across the circle
        {100, 5000, {-60, 70, 1}, {-100, 110, 2}, {-30, 120, 3}, true},  // clockwise
        {1000, 20000, {980, 5, 0}, {1010, 5, 0}, {1010, 35, 0}, true},   // one grid square's half
        {100, 5000, {95, 0, 1}, {99, 0, 2}, {97, 3, 3}, true},           // wholly within
        {100, 5000, {4990, 10, 1}, {5030, 0, 2}, {5000, 60, 3}, false},  // across the outer one
        {100, 20000, {19990, -300, 1}, {19990, 300, 2}, {20010, 0, 3}, false},
    };
    for (const Case& c : cases) {
        const outer::Annulus ann(c.rin, c.rout);
        std::vector<outer::ClipPoint> pts;
        std::vector<int> sizes;
        ann.Clip(c.a, c.b, c.c, pts, sizes);
        double pieces = 0;
        std::size_t at = 0;
        for (int n : sizes) {
            pieces += PolygonArea(pts, at, static_cast<std::size_t>(n));
            at += static_cast<std::size_t>(n);
        }
        const outer::ClipPoint tri[3] = {c.a, c.b, c.c};
        std::vector<outer::ClipPoint> part;
        ann.Within(tri, 3, c.inner, part);
        const double within = PolygonArea(part, 0, part.size());
        const double whole =
            std::fabs((c.b.x - c.a.x) * (c.c.y - c.a.y) - (c.b.y - c.a.y) * (c.c.x - c.a.x)) / 2;
        EXPECT_GE(within, 0) << c.a.x;
        EXPECT_NEAR(c.inner ? whole - within : within, pieces, 1e-9 * whole) << c.a.x;
        for (const auto& p : part) {
            const double r = std::hypot(p.x, p.y);
            if (c.inner) {
                EXPECT_LE(r, c.rin / std::cos(std::numbers::pi / ann.InnerSides()) + 1e-9);
            } else {
                EXPECT_LE(r, c.rout * (1 + 1e-12));
            }
        }
    }
}

// Heights of the pieces lie on the clipped triangle's plane.
TEST(OuterZoneAnnulus, PiecesKeepTheTrianglesPlane) {
    const outer::Annulus ann(100, 150);
    std::vector<outer::ClipPoint> pts;
    std::vector<int> sizes;
    // z = 7 + 0.3 x - 0.2 y
    auto plane = [](double x, double y) { return 7 + 0.3 * x - 0.2 * y; };
    ann.Clip({80, -30, plane(80, -30)}, {160, 10, plane(160, 10)}, {90, 60, plane(90, 60)}, pts,
             sizes);
    ASSERT_FALSE(sizes.empty());
    for (const auto& p : pts)
        EXPECT_NEAR(p.z, plane(p.x, p.y), 1e-9);
}

}  // namespace
}  // namespace kestrum
