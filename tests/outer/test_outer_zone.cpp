// The outer zone on regional rasters: closed forms on flat terrain and plateaus, coverage,
// one far block against its triangles, the hierarchy against the every-triangle sum on
// rough terrain and on the sample survey, threads, refusals.
#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "common/Said.h"
#include "common/TempDir.h"
#include "common/TestRasters.h"
#include "data/RasterTerrain.h"
#include "gravity/Constants.h"
#include "outer/AnnulusClip.h"
#include "outer/OuterZone.h"

namespace kestrum {
namespace {

using testing::Grid;
using testing::TempDir;
using testing::WriteRaster;

constexpr double kPi = std::numbers::pi;

// A north-up grid of columns x rows cells of size cell, its first cell's corner at (x0, y0).
Grid Flat(int columns, int rows, double cell, double x0, double y0, double z) {
    Grid g;
    g.columns = columns;
    g.rows = rows;
    g.gt = {x0, cell, 0, y0, 0, -cell};
    g.z.assign(static_cast<std::size_t>(columns) * rows, z);
    return g;
}

// Rough terrain: value noise summed over octaves down to the cell (a fractal surface of
// Hurst exponent about 0.8), seeded, heights around 400 m with hundreds of metres of relief.
double Hash(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return static_cast<double>(k >> 11) * (1.0 / 9007199254740992.0) * 2 - 1;
}
double Noise(double x, double y, std::uint64_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto v = [&](std::int64_t i, std::int64_t j) {
        return Hash(seed * 0x9e3779b97f4a7c15ULL + static_cast<std::uint64_t>(i) * 73856093ULL +
                    static_cast<std::uint64_t>(j) * 19349663ULL);
    };
    const double a = v(ix, iy) + sx * (v(ix + 1, iy) - v(ix, iy));
    const double b = v(ix, iy + 1) + sx * (v(ix + 1, iy + 1) - v(ix, iy + 1));
    return a + sy * (b - a);
}
Grid Fractal(int n, double cell, double x0, double y0, std::uint64_t seed) {
    Grid g = Flat(n, n, cell, x0, y0, 0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            double z = 400, amp = 600, f = 1.0 / 256;
            for (int o = 0; o < 9; ++o) {
                z += amp * Noise(i * f, j * f, seed + static_cast<std::uint64_t>(o));
                amp *= 0.57;  // 2^-0.8
                f *= 2;
            }
            g.At(i, j) = z;
        }
    }
    return g;
}

RegionalDem OpenDem(const std::string& path) {
    RegionalDem dem;
    ReadError err;
    EXPECT_TRUE(dem.Open(path, 0, &err)) << kestrum::testing::Polish(err.Describe());
    return dem;
}

// Gauss-Legendre on [lo, hi] in panels, long double.
template <class F>
long double Integrate(F f, long double lo, long double hi, int panels) {
    static const long double x[] = {-0.9739065285171717200779640L, -0.8650633666889845107320967L,
                                    -0.6794095682990244062343274L, -0.4333953941292471907992659L,
                                    -0.1488743389816312108848260L, 0.1488743389816312108848260L,
                                    0.4333953941292471907992659L,  0.6794095682990244062343274L,
                                    0.8650633666889845107320967L,  0.9739065285171717200779640L};
    static const long double w[] = {0.0666713443086881375935688L, 0.1494513491505805931457763L,
                                    0.2190863625159820439955349L, 0.2692667193099963550912269L,
                                    0.2955242247147528701738930L, 0.2955242247147528701738930L,
                                    0.2692667193099963550912269L, 0.2190863625159820439955349L,
                                    0.1494513491505805931457763L, 0.0666713443086881375935688L};
    long double s = 0;
    // Panels growing geometrically: the integrands fall off like powers of r.
    const long double q = std::pow(hi / lo, 1.0L / panels);
    long double a = lo;
    for (int p = 0; p < panels; ++p) {
        const long double b = p + 1 == panels ? hi : a * q;
        for (int k = 0; k < 10; ++k)
            s += w[k] * (b - a) / 2 * f((a + b) / 2 + (b - a) / 2 * x[k]);
        a = b;
    }
    return s;
}

// F of a column from the station's plane to h, seen from st above it, at distance r.
long double ColumnF(long double h, long double r, long double st) {
    return 1 / std::sqrt(r * r + st * st) - 1 / std::sqrt(r * r + (h - st) * (h - st));
}

// ---- Closed forms ----------------------------------------------------------------------------

TEST(OuterZone, FlatTerrainAtTheStationsHeightGivesNothingWithoutCurvature) {
    TempDir dir;
    const std::string path = WriteRaster(dir, "flat.tif", Flat(200, 200, 50, 500000, 6000000, 250));
    RegionalDem dem = OpenDem(path);
    const TDanePunktu st{1, 505000, 5995000, 250, 1.2};
    for (double tol : {0.0, 0.001}) {
        OuterZoneSettings s;
        s.innerRadius = 300;
        s.outerRadius = 4000;
        s.curvature = false;
        s.tolerance = tol;
        const OuterZoneResult r = ComputeOuterZone(dem, st, 2.67, s);
        EXPECT_NEAR(r.mgal, 0, 1e-12) << tol;
        EXPECT_NEAR(r.coverage, 1, 1e-9);
        EXPECT_GT(r.elements, 0);
    }
}

// With curvature the flat terrain sinks by r^2 / 2R: the correction is the attraction of the
// gap between the plane and the sphere, int 2 pi r G rho F(-r^2/2R - shift, r) dr, shift
// being the mean rise of the triangles of lowered vertices over the sphere ((dx^2 + dy^2)
// / 12R). What the quadrature leaves out: the two polygons' slivers (bounded by their area
// times the largest F) and each triangle's bulge about that mean, of zero mean itself.
TEST(OuterZone, CurvatureOnFlatTerrainIsTheSphericalDrop) {
    TempDir dir;
    const double cell = 100, R = 6371000, rho = 2.67;
    const std::string path =
        WriteRaster(dir, "flat.tif", Flat(600, 600, cell, 400000, 5800000, 300));
    RegionalDem dem = OpenDem(path);
    const TDanePunktu st{1, 430000, 5770000, 300, 1.0};
    OuterZoneSettings s;
    s.innerRadius = 500;
    s.outerRadius = 25000;
    s.curvature = true;
    s.earthRadius = R;
    const long double shift = (cell * cell * 2) / (12.0L * R);
    const auto f = [&](long double r) {
        return 2 * std::numbers::pi_v<long double> * r *
               ColumnF(-r * r / (2 * R) - shift, r, st.st);
    };
    const double expect =
        static_cast<double>(G * rho * Integrate(f, s.innerRadius, s.outerRadius, 64));
    const outer::Annulus ann(s.innerRadius, s.outerRadius);
    const double slivers =
        G * rho *
        ((ann.InnerSides() * s.innerRadius * s.innerRadius * std::tan(kPi / ann.InnerSides()) -
          kPi * s.innerRadius * s.innerRadius) *
             static_cast<double>(std::fabs(
                 ColumnF(-s.innerRadius * s.innerRadius / (2 * R), s.innerRadius, st.st))) +
         (kPi * s.outerRadius * s.outerRadius - ann.Area() -
          (ann.InnerSides() * s.innerRadius * s.innerRadius * std::tan(kPi / ann.InnerSides()) -
           kPi * s.innerRadius * s.innerRadius)) *
             static_cast<double>(std::fabs(
                 ColumnF(-s.outerRadius * s.outerRadius / (2 * R), s.outerRadius, st.st))));
    for (double tol : {0.0, 1e-6}) {
        s.tolerance = tol;
        const OuterZoneResult r = ComputeOuterZone(dem, st, rho, s);
        std::printf("curvature: %.12g mGal, quadrature %.12g, slivers %.3g, tolerance %g\n", r.mgal,
                    expect, slivers, tol);
        EXPECT_NEAR(r.mgal, expect, slivers + tol + 1e-6 * std::fabs(expect));
        EXPECT_GT(r.mgal, 0);
    }
}

// A plateau H above the station's ground over the whole zone adds
// 2 pi G rho [sqrt(r^2 + st^2) - sqrt(r^2 + (H - st)^2)] between the radii, less the two
// slivers between the circles and their polygons.
TEST(OuterZone, PlateauMatchesTheAnnulusClosedForm) {
    TempDir dir;
    struct Case {
        double H, st, rin, rout, tol;
    };
    const Case cases[] = {{200, 1.0, 500, 8000, 0},
                          {200, 1.0, 500, 8000, 0.001},
                          {-150, 1.5, 120, 6000, 0},
                          {-150, 1.5, 120, 6000, 0.0005},
                          {35, 0.0, 1000, 9000, 0.001}};
    const std::string path =
        WriteRaster(dir, "plateau.tif", Flat(400, 400, 50, 300000, 5200000, 0));
    RegionalDem dem = OpenDem(path);
    for (const Case& c : cases) {
        const double rho = 2.67;
        // The terrain is at 0, the station H below it.
        const TDanePunktu st{7, 310000, 5190000, -c.H, c.st};
        OuterZoneSettings s;
        s.innerRadius = c.rin;
        s.outerRadius = c.rout;
        s.curvature = false;
        s.tolerance = c.tol;
        const OuterZoneResult r = ComputeOuterZone(dem, st, rho, s);
        auto prim = [&](double x) {
            return std::sqrt(x * x + c.st * c.st) - std::sqrt(x * x + (c.H - c.st) * (c.H - c.st));
        };
        const double expect = 2 * kPi * G * rho * (prim(c.rout) - prim(c.rin));
        const outer::Annulus ann(c.rin, c.rout);
        const double inSliver =
            ann.InnerSides() * c.rin * c.rin * std::tan(kPi / ann.InnerSides()) -
            kPi * c.rin * c.rin;
        const double outSliver = kPi * c.rout * c.rout - 0.5 * ann.OuterSides() * c.rout * c.rout *
                                                             std::sin(2 * kPi / ann.OuterSides());
        const double slivers =
            G * rho *
            (inSliver * static_cast<double>(std::fabs(ColumnF(c.H, c.rin, c.st))) +
             outSliver * static_cast<double>(std::fabs(ColumnF(c.H, c.rout, c.st))));
        EXPECT_NEAR(r.mgal, expect, slivers + c.tol + 1e-9 * std::fabs(expect))
            << "H " << c.H << " tolerance " << c.tol;
        EXPECT_LE(r.errorBound, c.tol);
    }
}

// ---- Coverage ----------------------------------------------------------------------------

// Valid cells only from column 200 of 400: the terrain covers x >= that column's centre.
// The share of the annulus beyond a line at distance d from its centre is
// (seg(rout) - seg(rin)) / (pi (rout^2 - rin^2)), seg(r) = r^2 acos(d/r) - d sqrt(r^2 - d^2).
TEST(OuterZone, CoverageOfHalfARasterIsTheShareBeyondItsEdge) {
    TempDir dir;
    Grid g = Flat(400, 400, 50, 300000, 5200000, 100);
    g.nodata = -9999;
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < 200; ++i)
            g.At(i, j) = -9999;
    const std::string path = WriteRaster(dir, "half.tif", g);
    RegionalDem dem = OpenDem(path);
    const double edge = 300000 + 200.5 * 50;  // centre of column 200
    for (double offset : {0.0, 730.0, -1234.5}) {
        const TDanePunktu st{3, edge - offset, 5190000, 100, 1};
        OuterZoneSettings s;
        s.innerRadius = 400;
        s.outerRadius = 6000;
        s.curvature = false;
        const OuterZoneResult r = ComputeOuterZone(dem, st, 2.67, s);
        const double d = offset;  // the valid side lies beyond x = station + d
        auto seg = [&](double rr) {
            if (std::fabs(d) >= rr) return d > 0 ? 0.0 : kPi * rr * rr;
            return rr * rr * std::acos(d / rr) - d * std::sqrt(rr * rr - d * d);
        };
        const double share =
            (seg(s.outerRadius) - seg(s.innerRadius)) /
            (kPi * (s.outerRadius * s.outerRadius - s.innerRadius * s.innerRadius));
        EXPECT_NEAR(r.coverage, share, 1e-6) << offset;
    }
}

// ---- One block -------------------------------------------------------------------------------

// Blocks far from the station against their triangles: within the stated bound, and the
// bound meaningful (well below the block's own effect).
TEST(OuterZone, FarBlockMatchesItsTrianglesWithinItsBound) {
    TempDir dir;
    const std::string path = WriteRaster(dir, "rough.tif", Fractal(512, 30, 400000, 5600000, 11));
    RegionalDem dem = OpenDem(path);
    const TDanePunktu st{1, 400000 + 30 * 20.5, 5600000 - 30 * 30.5, 350, 1.0};
    struct Case {
        int level, column, row;
        bool curvature;
    };
    // Blocks on the station's diagonals are left out without curvature: there a triangle
    // edge can point straight at the station, where the kernel itself loses accuracy.
    // The last ones lie close for their size (a few sides away, level with the station),
    // where the quadrupole matters and the third-order remainder is largest; single squares
    // of the grid last, a kilometre and a few squares away.
    const Case cases[] = {{4, 20, 8, false}, {4, 20, 20, true},  {3, 50, 12, true},
                          {5, 14, 3, true},  {2, 100, 90, true}, {5, 10, 12, false},
                          {3, 6, 3, true},   {4, 5, 2, true},    {2, 14, 7, true},
                          {3, 5, 5, false},  {4, 4, 3, true},    {1, 14, 15, true},
                          {0, 60, 45, true}, {0, 27, 33, true},  {0, 24, 40, false}};
    for (const Case& c : cases) {
        OuterZoneSettings s;
        s.innerRadius = 100;
        s.outerRadius = 30000;
        s.curvature = c.curvature;
        const OuterZoneBlockCheck b =
            CheckOuterZoneBlock(dem, st, 2.67, s, c.level, c.column, c.row);
        ASSERT_TRUE(b.usable) << c.level << " " << c.column << " " << c.row;
        std::printf("block %d/%d/%d: full %.9g model %.9g |diff| %.3g bound %.3g\n", c.level,
                    c.column, c.row, b.full, b.model, std::fabs(b.model - b.full), b.bound);
        EXPECT_LE(std::fabs(b.model - b.full), b.bound);
        EXPECT_LT(b.bound, 0.05 * std::fabs(b.full));
    }
}

// Blocks crossing the outer circle, taken as their part within it, flat: against their
// triangles clipped by the outer polygon, every such block of three levels, near and far.
TEST(OuterZone, BlocksAcrossTheOuterCircleMatchTheirClippedTrianglesWithinTheirBound) {
    TempDir dir;
    const std::string path = WriteRaster(dir, "rough.tif", Fractal(512, 30, 400000, 5600000, 11));
    RegionalDem dem = OpenDem(path);
    const double sx = 30 * 20.5, sy = -30 * 30.5;  // the station from the raster's corner
    const TDanePunktu st{1, 400000 + sx, 5600000 + sy, 350, 1.0};
    for (const double radius : {3000.0, 12000.0}) {
        OuterZoneSettings s;
        s.innerRadius = 100;
        s.outerRadius = radius;
        int checked = 0;
        double worst = 0;
        for (int level = 2; level <= 4; ++level) {
            const double side = 30.0 * (1 << level);
            for (int J = 0; J < (511 >> level); ++J) {
                for (int I = 0; I < (511 >> level); ++I) {
                    // The block spans the cell centres from (I, J) on, from the station.
                    const double x0 = 15 + I * side - sx, x1 = x0 + side;
                    const double y1 = -15 - J * side - sy, y0 = y1 - side;
                    const double nx = std::max({0.0, x0, -x1}), ny = std::max({0.0, y0, -y1});
                    const double fx = std::max(-x0, x1), fy = std::max(-y0, y1);
                    if (!(std::hypot(nx, ny) < radius && std::hypot(fx, fy) > radius)) continue;
                    const OuterZoneBlockCheck b =
                        CheckOuterZoneBlock(dem, st, 2.67, s, level, I, J);
                    if (!b.usable) continue;
                    ++checked;
                    EXPECT_LE(std::fabs(b.model - b.full), b.bound)
                        << radius << " " << level << " " << I << " " << J;
                    worst = std::max(worst, std::fabs(b.model - b.full) / b.bound);
                }
            }
        }
        std::printf("outer radius %g: %d blocks across it, largest error %.3g of the bound\n",
                    radius, checked, worst);
        EXPECT_GT(checked, 40) << radius;
    }
}

// Blocks tens of kilometres away, where the curvature lowers the terrain by hundreds of
// metres across a block and its terms of the dipole and quadrupole matter: a coarse rough
// raster 128 km across.
TEST(OuterZone, DistantBlocksUnderCurvatureMatchTheirTrianglesWithinTheirBound) {
    TempDir dir;
    const std::string path = WriteRaster(dir, "wide.tif", Fractal(256, 500, 400000, 5600000, 5));
    RegionalDem dem = OpenDem(path);
    const TDanePunktu st{1, 400000 + 500 * 10.5, 5600000 - 500 * 10.5, 700, 1.0};
    struct Case {
        int level, column, row;
    };
    const Case cases[] = {{4, 8, 8}, {4, 12, 3}, {3, 20, 3}, {4, 2, 14}, {3, 25, 20}, {2, 50, 20}};
    for (const Case& c : cases) {
        OuterZoneSettings s;
        s.innerRadius = 100;
        s.outerRadius = 166735;
        const OuterZoneBlockCheck b =
            CheckOuterZoneBlock(dem, st, 2.67, s, c.level, c.column, c.row);
        ASSERT_TRUE(b.usable) << c.level << " " << c.column << " " << c.row;
        std::printf("distant block %d/%d/%d: full %.9g model %.9g |diff| %.3g bound %.3g\n",
                    c.level, c.column, c.row, b.full, b.model, std::fabs(b.model - b.full),
                    b.bound);
        EXPECT_LE(std::fabs(b.model - b.full), b.bound);
        EXPECT_LT(b.bound, 0.05 * std::fabs(b.full));
    }
}

// Planes: u - ubar is nearly linear across a block, so the dipole and quadrupole leave the
// error to the third-order term of the distance and to the curvature of the kernel in u,
// largest on blocks close to the station along the slope. A steep plane high above the
// station (where the kernel's curvature in u dominates) and a gentle one at the station's
// height (where the third-order term does): the bound must hold and not be far above the
// error, or blocks get opened where they need not be.
TEST(OuterZone, BlocksOnPlanesMatchTheirTrianglesWithinTheirBound) {
    struct Plane {
        double base, east, south;  // height at the first cell, rise a cell east and south
        double sharp;              // the largest error is at least this share of its bound
    };
    // With the second order in u and the trend's third order computed, the errors left are
    // those of terms bounded by absolute values, far below the bounds on planes; a computed
    // term gone wrong shows as an error of a good share of the bound.
    for (const Plane& p : {Plane{900, 18, 3, 0.01}, Plane{-20, 1.5, 0.6, 0.01}}) {
        TempDir dir;
        Grid g = Flat(256, 256, 30, 400000, 5600000, 0);
        for (int j = 0; j < g.rows; ++j)
            for (int i = 0; i < g.columns; ++i)
                g.At(i, j) = p.base + p.east * i + p.south * j;
        const std::string path = WriteRaster(dir, "plane.tif", g);
        RegionalDem dem = OpenDem(path);
        const TDanePunktu st{1, 400000 + 30 * 40.5, 5600000 - 30 * 64.5, 100, 1.0};
        struct Case {
            int level, column, row;
        };
        const Case cases[] = {{4, 4, 3}, {4, 5, 3}, {3, 9, 7}, {3, 2, 7}, {4, 6, 2}, {4, 2, 0}};
        double worst = 0;
        for (const Case& c : cases) {
            OuterZoneSettings s;
            s.innerRadius = 100;
            s.outerRadius = 30000;
            s.curvature = false;
            const OuterZoneBlockCheck b =
                CheckOuterZoneBlock(dem, st, 2.67, s, c.level, c.column, c.row);
            ASSERT_TRUE(b.usable) << c.level << " " << c.column << " " << c.row;
            std::printf("plane %g block %d/%d/%d: full %.9g model %.9g |diff| %.3g bound %.3g\n",
                        p.base, c.level, c.column, c.row, b.full, b.model,
                        std::fabs(b.model - b.full), b.bound);
            EXPECT_LE(std::fabs(b.model - b.full), b.bound);
            EXPECT_LE(std::fabs(b.model - b.full), 0.05 * b.bound);
            worst = std::max(worst, std::fabs(b.model - b.full) / b.bound);
        }
        EXPECT_GT(worst, p.sharp) << p.base;
    }
}

// Block 25/9 of level 3 (cell centres 200.5..208.5 east, 72.5..80.5 south of the corner, 240 m
// a side) on flat ground 200 m above a station due west of it, but for u = (z - zp)^2 inside
// the block, u0 + lambda shape(xi, eta) in half-sides from the block's centre: the block's
// model against its triangles, without curvature.
OuterZoneBlockCheck ShapedBlock(const TempDir& dir, double distance, double lambda,
                                double (*shape)(double, double)) {
    Grid g = Flat(256, 96, 30, 400000, 5600000, 0);
    const double cx = 30 * 204.5, cy = -30 * 76.5, h = 120;
    const double zp = 101, u0 = 40000;
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i) {
            const double xi = (30 * (i + 0.5) - cx) / h, eta = (-30 * (j + 0.5) - cy) / h;
            const bool in = std::fabs(xi) <= 1 + 1e-9 && std::fabs(eta) <= 1 + 1e-9;
            g.At(i, j) = zp + std::sqrt(u0 + (in ? lambda * shape(xi, eta) : 0));
        }
    RegionalDem dem = OpenDem(WriteRaster(dir, lambda > 0 ? "up.tif" : "down.tif", g));
    const TDanePunktu st{1, 400000 + cx - distance, 5600000 + cy, 100, 1.0};
    OuterZoneSettings s;
    s.innerRadius = 100;
    s.outerRadius = 30000;
    s.curvature = false;
    return CheckOuterZoneBlock(dem, st, 2.67, s, 3, 25, 9);
}

// The worst terrain for the third-order bound: u over the block shaped as the kernel's
// third-order term itself, less its trend (for a block straight east of the station,
// -5 x^3 + 3.75 x y^2 + 1.75 x in half-sides), so that nothing cancels and the error is
// that term in full, 4 km out, where the fourth order's bound is small beside it. The
// bound must hold and be nearly reached; too small a norm of the cubic, or one dropped,
// shows here and nowhere else.
TEST(OuterZone, BlockShapedLikeTheThirdOrderTermNearlyReachesItsBound) {
    TempDir dir;
    for (const double lambda : {1000.0, -1000.0}) {
        const OuterZoneBlockCheck b = ShapedBlock(dir, 4000, lambda, [](double x, double y) {
            return -5 * x * x * x + 3.75 * x * y * y + 1.75 * x;
        });
        ASSERT_TRUE(b.usable);
        const double err = std::fabs(b.model - b.full);
        std::printf("lambda %g: full %.9g model %.9g |diff| %.3g bound %.3g\n", lambda, b.full,
                    b.model, err, b.bound);
        EXPECT_LE(err, b.bound);
        EXPECT_GT(err, 0.5 * b.bound);
    }
}

// u even across the block (x^2 - 1/3 in half-sides, 1 km out, where the fourth order is a
// good share of the third): the third order meets nothing and the fourth acts through the
// quadrupole's moments, which the model takes in, so the error stays far below the bound;
// without the fourth order's computed part it is a third of it.
TEST(OuterZone, BlockWithEvenReliefTakesTheFourthOrderIn) {
    TempDir dir;
    for (const double lambda : {6000.0, -6000.0}) {
        const OuterZoneBlockCheck b =
            ShapedBlock(dir, 1000, lambda, [](double x, double) { return x * x - 1.0 / 3; });
        ASSERT_TRUE(b.usable);
        const double err = std::fabs(b.model - b.full);
        std::printf("lambda %g: full %.9g model %.9g |diff| %.3g bound %.3g\n", lambda, b.full,
                    b.model, err, b.bound);
        EXPECT_LE(err, 0.05 * b.bound);
    }
}

// ---- The hierarchy against every triangle ----------------------------------------------------

struct Station {
    double x, y;
};

// Area of the disc of radius r about the origin within x0..x1, y0..y1: between the cuts where
// the circle meets the rectangle's sides, the chord from bottom to top is a side or the
// circle, each with an exact integral.
double DiscInRectangle(double r, double x0, double x1, double y0, double y1) {
    const double lo = std::max(x0, -r), hi = std::min(x1, r);
    if (!(lo < hi)) return 0;
    const auto half = [r](double x) { return std::sqrt(std::max(0.0, r * r - x * x)); };
    const auto integral = [&](double x) {  // of half(x) dx
        return 0.5 * (x * half(x) + r * r * std::asin(std::clamp(x / r, -1.0, 1.0)));
    };
    std::vector<double> cuts{lo, hi};
    for (double y : {y0, y1})
        if (std::fabs(y) < r)
            for (double x : {-half(y), half(y)})
                if (x > lo && x < hi) cuts.push_back(x);
    std::sort(cuts.begin(), cuts.end());
    double area = 0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const double a = cuts[k], b = cuts[k + 1], m = (a + b) / 2;
        if (std::min(y1, half(m)) <= std::max(y0, -half(m))) continue;
        const double top = half(m) < y1 ? integral(b) - integral(a) : y1 * (b - a);
        const double bottom = -half(m) > y0 ? integral(a) - integral(b) : y0 * (b - a);
        area += top - bottom;
    }
    return area;
}

// The share of the annulus about (x, y) that the grid's triangles cover: the rectangle of its
// cell centres (a grid without nodata).
double CoveredShare(const Grid& g, double x, double y, double rin, double rout) {
    const double x0 = g.gt[0] + g.gt[1] / 2 - x, x1 = g.gt[0] + (g.columns - 0.5) * g.gt[1] - x;
    const double y1 = g.gt[3] + g.gt[5] / 2 - y, y0 = g.gt[3] + (g.rows - 0.5) * g.gt[5] - y;
    return (DiscInRectangle(rout, x0, x1, y0, y1) - DiscInRectangle(rin, x0, x1, y0, y1)) /
           (kPi * (rout * rout - rin * rin));
}

void ExpectWithinTolerance(const RegionalDem& dem, const Grid& g, const std::vector<Station>& where,
                           OuterZoneSettings s, double rho, bool fewer = true) {
    for (const Station& w : where) {
        // The station on the terrain (nearest cell's height), 1 m above it.
        const int i = static_cast<int>((w.x - g.gt[0]) / g.gt[1]);
        const int j = static_cast<int>((w.y - g.gt[3]) / g.gt[5]);
        const double z = g.At(std::clamp(i, 0, g.columns - 1), std::clamp(j, 0, g.rows - 1));
        const TDanePunktu st{1, w.x, w.y, std::isfinite(z) && z > -9000 ? z : 300, 1.0};
        OuterZoneSettings full = s;
        full.tolerance = 0;
        const OuterZoneResult ref = ComputeOuterZone(dem, st, rho, full);
        const OuterZoneResult fast = ComputeOuterZone(dem, st, rho, s);
        std::printf(
            "station (%.0f, %.0f): every triangle %.9f mGal (%lld), hierarchy %.9f (%lld "
            "elements), |diff| %.2e, bound %.2e, coverage %.6f (geometry %.6f)\n",
            w.x, w.y, ref.mgal, ref.elements, fast.mgal, fast.elements,
            std::fabs(fast.mgal - ref.mgal), fast.errorBound, fast.coverage,
            CoveredShare(g, w.x, w.y, s.innerRadius, s.outerRadius));
        EXPECT_LE(std::fabs(fast.mgal - ref.mgal), s.tolerance);
        EXPECT_LE(std::fabs(fast.mgal - ref.mgal), fast.errorBound + 1e-9);
        EXPECT_LE(fast.errorBound, s.tolerance);
        // Against the geometry: the zone's polygons are within 1e-5 of its circles' radii,
        // so their areas within 2e-5 of the circles'.
        const double share = CoveredShare(g, w.x, w.y, s.innerRadius, s.outerRadius);
        EXPECT_NEAR(ref.coverage, share, 5e-5);
        EXPECT_NEAR(fast.coverage, ref.coverage, 1e-9);
        // The hierarchy does its work: far fewer elements than triangles.
        if (fewer) {
            EXPECT_LT(fast.elements * 5, ref.elements);
        }
    }
}

TEST(OuterZone, HierarchyWithinToleranceOfEveryTriangleOnRoughTerrain) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the every-triangle sums take minutes under the sanitizers";
#else
    TempDir dir;
    const double cell = 60, x0 = 500000, y0 = 6000000;
    const Grid g = Fractal(700, cell, x0, y0, 5);  // 42 km square
    const std::string path = WriteRaster(dir, "rough.tif", g);
    RegionalDem dem = OpenDem(path);
    OuterZoneSettings s;
    s.innerRadius = 300;
    s.outerRadius = 20000;
    s.tolerance = 0.001;
    s.curvature = true;
    // The middle, off the middle, near the edge (part of the zone off the raster) and in a
    // corner.
    const std::vector<Station> where{{x0 + 21000, y0 - 21000},
                                     {x0 + 17333, y0 - 24421},
                                     {x0 + 1500, y0 - 20000},
                                     {x0 + 41000, y0 - 41500}};
    ExpectWithinTolerance(dem, g, where, s, 2.67);
    s.curvature = false;
    s.tolerance = 0.0003;
    ExpectWithinTolerance(dem, g, {where[1]}, s, 2.2);
#endif
}

// Nodata in the zone, as a coast or a void leaves it: a round hole, a band across the raster
// and a ragged edge. Blocks holding nodata are taken as their valid squares' rock at their
// centroid within a bound of their own: each such block against its triangles, and the
// whole zone against every triangle, with the coverage exact either way.
TEST(OuterZone, BlocksWithNodataMatchTheirTrianglesWithinTheirBound) {
    TempDir dir;
    const double cell = 60, x0 = 500000, y0 = 6000000;
    Grid g = Fractal(400, cell, x0, y0, 7);  // 24 km square
    g.nodata = -9999;
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i) {
            const double x = (i + 0.5) * cell, y = (j + 0.5) * cell;  // east, south
            const bool hole = std::hypot(x - 16000, y - 7000) < 2500;
            const bool band = std::fabs(x + 0.6 * y - 17000) < 700;
            const bool ragged = y > 20500 + 900 * std::sin(x / 700);
            if (hole || band || ragged) g.At(i, j) = -9999;
        }
    const std::string path = WriteRaster(dir, "holes.tif", g);
    RegionalDem dem = OpenDem(path);
    const TDanePunktu st{1, x0 + 8030, y0 - 9050, 420, 1.0};
    OuterZoneSettings s;
    s.innerRadius = 200;
    s.outerRadius = 14000;
    s.tolerance = 0.001;
    int checked = 0;
    double worst = 0;
    for (int level = 1; level <= 6; ++level) {
        const int side = 1 << level;
        for (int J = 0; J * side < g.rows - 1; ++J)
            for (int I = 0; I * side < g.columns - 1; ++I) {
                const OuterZoneBlockCheck b = CheckOuterZoneBlock(dem, st, 2.67, s, level, I, J);
                if (!b.usable || !b.partial) continue;
                ++checked;
                EXPECT_LE(std::fabs(b.model - b.full), b.bound) << level << " " << I << " " << J;
                worst = std::max(worst, std::fabs(b.model - b.full) / b.bound);
            }
    }
    std::printf("%d blocks with nodata checked, largest error %.3g of the bound\n", checked, worst);
    EXPECT_GT(checked, 100);
    EXPECT_GT(worst, 0.01);
#if !defined(__SANITIZE_ADDRESS__)
    for (const bool curvature : {true, false}) {
        s.curvature = curvature;
        OuterZoneSettings full = s;
        full.tolerance = 0;
        const OuterZoneResult ref = ComputeOuterZone(dem, st, 2.67, full);
        const OuterZoneResult fast = ComputeOuterZone(dem, st, 2.67, s);
        std::printf("every triangle %.9f (%lld), hierarchy %.9f (%lld), coverage %.9f / %.9f\n",
                    ref.mgal, ref.elements, fast.mgal, fast.elements, ref.coverage, fast.coverage);
        EXPECT_LE(std::fabs(fast.mgal - ref.mgal), fast.errorBound + 1e-9);
        EXPECT_LE(fast.errorBound, s.tolerance);
        EXPECT_NEAR(fast.coverage, ref.coverage, 1e-9);
        EXPECT_LT(ref.coverage, 0.9);
        EXPECT_LT(fast.elements * 5, ref.elements);
    }
#endif
}

// The sample survey's own terrain as the regional raster: small radii, 10 m cells.
TEST(OuterZone, HierarchyWithinToleranceOfEveryTriangleOnTheSurveyTerrain) {
    TempDir dir;
    const Grid g = testing::SurveyGrid();
    const std::string path = WriteRaster(dir, "survey.tif", g);
    RegionalDem dem = OpenDem(path);
    OuterZoneSettings s;
    s.innerRadius = 50;
    s.outerRadius = 2000;
    s.tolerance = 0.0001;
    const double cx = g.gt[0] + g.columns * g.gt[1] / 2, cy = g.gt[3] + g.rows * g.gt[5] / 2;
    // The terrain ends a few hundred metres out, so it is nearly all triangles either way.
    ExpectWithinTolerance(dem, g, {{cx, cy}, {cx + 180, cy - 95}, {g.gt[0] + 40, cy}}, s, 2.67,
                          false);
}

// ---- Threads and refusals -------------------------------------------------------------------

TEST(OuterZone, StationsInParallelGiveTheSameNumbersAsOneByOne) {
    TempDir dir;
    const Grid g = Fractal(300, 50, 500000, 6000000, 9);
    const std::string path = WriteRaster(dir, "rough.tif", g);
    RegionalDem dem = OpenDem(path);
    dem.SetCacheTiles(2);  // tiles come and go while the threads work
    OuterZoneSettings s;
    s.innerRadius = 200;
    s.outerRadius = 9000;
    std::vector<TDanePunktu> stations;
    for (int k = 0; k < 24; ++k)
        stations.push_back({k, 500000 + 600.0 * k, 6000000 - 7000 - 300.0 * (k % 5), 400, 1.0});
    std::vector<double> serial, parallel(stations.size());
    for (const auto& st : stations)
        serial.push_back(ComputeOuterZone(dem, st, 2.67, s).mgal);
    tbb::parallel_for(std::size_t{0}, stations.size(), [&](std::size_t k) {
        parallel[k] = ComputeOuterZone(dem, stations[k], 2.67, s).mgal;
    });
    for (std::size_t k = 0; k < stations.size(); ++k)
        EXPECT_EQ(serial[k], parallel[k]) << k;
    // A few tiles of 129^2 cells and their three finer levels of blocks (1.1 MB a tile).
    EXPECT_LE(dem.CacheBytes(), 10u << 20);
}

TEST(OuterZone, RefusesWhatTheRunRefusesAndRotatedRasters) {
    TempDir dir;
    struct Case {
        const char* name;
        Grid grid;
        std::string reason;
    };
    Grid rotated = Flat(20, 20, 10, 500000, 6000000, 1);
    rotated.gt = {500000, 10, 2, 6000000, 2, -10};
    Grid geographic = Flat(20, 20, 0.01, 20, 52, 1);
    geographic.srs = "EPSG:4326";
    Grid bands = Flat(20, 20, 10, 500000, 6000000, 1);
    bands.bands = 2;
    const Case cases[] = {{"rotated.tif", rotated, "obrócony"},
                          {"geographic.tif", geographic, "geograficznym"},
                          {"bands.tif", bands, "więcej niż jeden kanał"}};
    for (const Case& c : cases) {
        const std::string path = WriteRaster(dir, c.name, c.grid);
        RegionalDem dem;
        ReadError err;
        EXPECT_FALSE(dem.Open(path, 0, &err)) << c.name;
        EXPECT_FALSE(dem.IsOpen());
        EXPECT_NE(kestrum::testing::Polish(err.reason).find(c.reason), std::string::npos)
            << kestrum::testing::Polish(err.reason);
    }
    RegionalDem none;
    ReadError err;
    EXPECT_FALSE(none.Open(dir.File("missing.tif"), 0, &err));
    EXPECT_FALSE(kestrum::testing::Polish(err.reason).empty());
}

TEST(OuterZone, RadiiThatMakeNoAnnulusAreRejected) {
    TempDir dir;
    RegionalDem dem = OpenDem(WriteRaster(dir, "flat.tif", Flat(20, 20, 10, 0, 200, 5)));
    const TDanePunktu st{1, 100, 100, 5, 1};
    for (auto [rin, rout] : {std::pair{100.0, 50.0}, {-1.0, 50.0}, {10.0, INFINITY}}) {
        OuterZoneSettings s;
        s.innerRadius = rin;
        s.outerRadius = rout;
        EXPECT_THROW(ComputeOuterZone(dem, st, 2.67, s), std::invalid_argument)
            << rin << " " << rout;
    }
}

}  // namespace
}  // namespace kestrum
