#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/SplitMix.h"
#include "gravity/Kernel.h"

namespace kestrum {
namespace {

using testing::SplitMix;

constexpr double kPi = 3.14159265358979323846;

struct Result {
    Tmatrix3 x, y, z;
    double cnz = 0, dist = 0, dg = 0;
};

Result RunKernel(const Tmatrix3& x, const Tmatrix3& y, const Tmatrix3& z, double ro = 1) {
    Result r{x, y, z};
    TURN(r.x, r.y, r.z, r.cnz, r.dist);
    DELTAG(r.x, r.y, ro, r.dg, r.cnz, r.dist);
    return r;
}

// ---------------------------------------------------------------------------------------
// Reference values worked out by hand for the rotation and the prism attraction.

TEST(Kernel, WorkedValues) {
    struct Row {
        std::string name;
        std::function<double()> actual;
        double expected;
        double tol;  // absolute; the reference values carry 6 or 10 decimals
    };
    const auto turned = [](int vertex, int axis) {
        return [=] {
            const Result r = RunKernel({0, 40, 0}, {0, 0, 30}, {-5, -10, -2});
            const Tmatrix3* a[3] = {&r.x, &r.y, &r.z};
            return (*a[axis])[vertex];
        };
    };
    const auto dg = [](Tmatrix3 x, Tmatrix3 y, Tmatrix3 z, double ro = 1) {
        return [=] { return RunKernel(x, y, z, ro).dg; };
    };
    constexpr double d6 = 6e-7, d10 = 6e-11;
    const std::vector<Row> rows = {
        // A sloping triangle below the station.
        {"slope: cnz",
         [] {
             return RunKernel({0, 40, 0}, {0, 0, 30}, {-5, -10, -2}).cnz;
         },
         0.9874285972, d10},
        {"slope: dist",
         [] {
             return RunKernel({0, 40, 0}, {0, 0, 30}, {-5, -10, -2}).dist;
         },
         4.9371429861, d10},
        {"slope: x0", turned(0, 0), 0.790328, d6},
        {"slope: y0", turned(0, 1), 0, d6},
        {"slope: z0", turned(0, 2), -4.937143, d6},
        {"slope: x1", turned(1, 0), 32.422745, d6},
        {"slope: y1", turned(1, 1), 24.987802, d6},
        {"slope: z1", turned(1, 2), -4.937143, d6},
        {"slope: x2", turned(2, 0), -18.189121, d6},
        {"slope: y2", turned(2, 1), 23.426064, d6},
        {"slope: z2", turned(2, 2), -4.937143, d6},
        {"slope: dg", dg({0, 40, 0}, {0, 0, 30}, {-5, -10, -2}), 35.6058403798, d10},
        // Level triangles.
        {"station over a vertex", dg({0, 40, 0}, {0, 0, 30}, {-5, -5, -5}), 35.8709910054, d10},
        {"same, clockwise", dg({0, 0, 40}, {0, 30, 0}, {-5, -5, -5}), -35.8709910054, d10},
        {"same, clockwise: cnz",
         [] {
             return RunKernel({0, 0, 40}, {0, 30, 0}, {-5, -5, -5}).cnz;
         },
         -1, 0},
        {"station in the plane, inside", dg({-20, 40, 0}, {-10, -10, 30}, {0, 0, 0}),
         115.4214888858, d10},
        {"station outside, axis-parallel edges", dg({10, 40, 10}, {10, 10, 30}, {-3, -3, -3}),
         11.5117259058, d10},
        {"station over an edge", dg({-20, 40, 0}, {0, 0, 30}, {-5, -5, -5}), 59.3252050556, d10},
        // Nothing to attract.
        {"vertical triangle", dg({0, 10, 10}, {5, 5, 5}, {-5, -5, 3}), 0, 0},
        {"collinear vertices", dg({0, 10, 20}, {0, 5, 10}, {-1, -2, -3}), 0, 0},
        {"density 0", dg({0, 40, 0}, {0, 0, 30}, {-5, -10, -2}, 0.0), 0, 0},
        // Helpers.
        {"EARCTAN (1, 0)", [] { return detail::EARCTAN(0, 1); }, 0, 0},
        {"EARCTAN (0, 1)", [] { return detail::EARCTAN(1, 0); }, kPi / 2, 0},
        {"EARCTAN (-1, 0)", [] { return detail::EARCTAN(0, -1); }, kPi, 0},
        {"EARCTAN (0, -1)", [] { return detail::EARCTAN(-1, 0); }, 3 * kPi / 2, 0},
        {"EARCTAN (0, 0)", [] { return detail::EARCTAN(0, 0); }, 0, 0},
        {"EARCTAN (-1, -1)", [] { return detail::EARCTAN(-1, -1); }, 5 * kPi / 4, 1e-15},
        {"EARCTAN (1, -1)", [] { return detail::EARCTAN(-1, 1); }, 7 * kPi / 4, 1e-15},
        {"ArcSin 0", [] { return detail::ArcSin(0); }, 0, 0},
        {"ArcSin 0.5", [] { return detail::ArcSin(0.5); }, kPi / 6, 1e-15},
        {"ArcSin -0.5", [] { return detail::ArcSin(-0.5); }, -kPi / 6, 1e-15},
        {"SGN 2.5", [] { return SGN(2.5); }, 1, 0},
        {"SGN 0", [] { return SGN(0); }, 0, 0},
        {"SGN -1e-300", [] { return SGN(-1e-300); }, -1, 0},
    };
    for (const Row& r : rows) {
        const double a = r.actual();
        EXPECT_NEAR(a, r.expected, r.tol) << r.name;
    }
}

// ---------------------------------------------------------------------------------------
// TURN checked by what a rotation into the plane must do, not by its formulas.

struct Shape {
    std::string name;
    Tmatrix3 x, y, z;
    bool rotated;
};

TEST(Kernel, TurnIsARotationIntoThePlane) {
    const std::vector<Shape> shapes = {
        {"level below, counter-clockwise", {0, 40, 0}, {0, 0, 30}, {-5, -5, -5}, false},
        {"level below, clockwise", {0, 0, 40}, {0, 30, 0}, {-5, -5, -5}, false},
        {"level through the station", {-3, 4, 1}, {-2, -1, 5}, {0, 0, 0}, false},
        {"level above", {-3, 4, 1}, {-2, -1, 5}, {7, 7, 7}, false},
        // Still rotated: laid level it would be off by its tilt.
        {"tilt so small the normal's vertical part rounds to 1",
         {0, 40, 0},
         {0, 0, 30},
         {-5, -5 + 4e-8, -5},
         true},
        {"vertical", {0, 10, 10}, {5, 5, 5}, {-5, -5, 3}, false},
        {"collinear", {0, 10, 20}, {0, 5, 10}, {-1, -2, -3}, false},
        {"repeated vertex", {1, 1, 7}, {2, 2, 3}, {-1, -1, 4}, false},
        {"sloping below", {0, 40, 0}, {0, 0, 30}, {-5, -10, -2}, true},
        {"sloping below, clockwise", {0, 0, 40}, {0, 30, 0}, {-5, -2, -10}, true},
        {"sloping through the station", {-10, 20, 5}, {-5, -5, 15}, {-2, 4, 3}, true},
        {"hillside above", {30, 60, 40}, {-10, 0, 25}, {12, 30, 45}, true},
        {"steep", {3, 3.5, 2}, {1, 1.2, 4}, {-20, 60, 5}, true},
        {"nearly vertical", {5, 5.000001, 9}, {-3, 4, 1}, {-5, -1, 7}, true},
        {"normal along the second axis", {0, 10, 0}, {3, 3, 8}, {-1, -1, 4}, true},
        {"map coordinates after subtraction",
         {512345.25 - 512350.125, 512361.75 - 512350.125, 512349.5 - 512350.125},
         {5876540.5 - 5876543.375, 5876541.25 - 5876543.375, 5876552.0 - 5876543.375},
         {251.25 - 252.5, 256.0 - 252.5, 247.75 - 252.5},
         true},
    };
    using LD = long double;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        Tmatrix3 x = s.x, y = s.y, z = s.z;
        double cnz = -9, dist = -9;
        TURN(x, y, z, cnz, dist);

        // Plane of the triangle, independently and in extended precision.
        const LD ax = LD(s.x[1]) - s.x[0], ay = LD(s.y[1]) - s.y[0], az = LD(s.z[1]) - s.z[0];
        const LD bx = LD(s.x[2]) - s.x[0], by = LD(s.y[2]) - s.y[0], bz = LD(s.z[2]) - s.z[0];
        const LD nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const LD nn = std::sqrt(nx * nx + ny * ny + nz * nz);
        const LD off = nx * s.x[0] + ny * s.y[0] + nz * s.z[0];  // = -plane constant
        LD scale = 1;
        for (int k = 0; k < 3; ++k)
            scale = std::max(
                scale, std::sqrt(LD(s.x[k]) * s.x[k] + LD(s.y[k]) * s.y[k] + LD(s.z[k]) * s.z[k]));

        if (nn == 0) {
            EXPECT_EQ(cnz, 0);
            EXPECT_EQ(dist, 0);
        } else {
            EXPECT_NEAR(cnz, double(nz / nn), 1e-15);
            EXPECT_NEAR(dist, double(std::abs(off) / nn), 1e-14 * double(scale));
        }
        if (!s.rotated) {
            EXPECT_EQ(x, s.x);
            EXPECT_EQ(y, s.y);
            EXPECT_EQ(z, s.z);
            continue;
        }
        ASSERT_NE(x, s.x);
        const double tol = 1e-14 * double(scale);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(z[k], -dist, tol) << "vertex " << k << " off the plane z = -dist";
            // The station, the origin, stays where it is.
            EXPECT_NEAR(std::hypot(x[k], y[k], z[k]), std::hypot(s.x[k], s.y[k], s.z[k]), tol);
            const int j = (k + 1) % 3;
            EXPECT_NEAR(std::hypot(x[j] - x[k], y[j] - y[k], z[j] - z[k]),
                        std::hypot(s.x[j] - s.x[k], s.y[j] - s.y[k], s.z[j] - s.z[k]), tol);
        }
        // A turn, not a mirror image: seen down the new third axis, which points from the
        // plane to the station (upwards for a plane through it), the vertices keep the sense
        // they have seen from the station's side.
        const double area2 = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        const double side = off != 0 ? double(-off) : double(nz);
        EXPECT_NEAR(area2, std::copysign(double(nn), side), 1e-13 * double(nn));
    }
}

// ---------------------------------------------------------------------------------------
// The routines written out step by step as plainly as possible, without the shortcuts of
// the fast version and without its guards against an edge passing through the station.
// Wherever this plain version gives a finite result, the kernel must give the same bits;
// where it does not, the kernel must still be finite.

namespace plain {

double Earctan(double y, double x) {
    if (x > 0 && y > 0) return std::atan(y / x);
    if (x < 0 && y > 0) return kPi - std::atan(y / std::abs(x));
    if (x < 0 && y < 0) return std::atan(y / x) + kPi;
    if (x > 0 && y < 0) return 2 * kPi - std::atan(std::abs(y) / x);
    if (x == 0 && y > 0) return kPi / 2;
    if (x == 0 && y < 0) return 3 * kPi / 2;
    if (y == 0 && x > 0) return 0;
    if (y == 0 && x < 0) return kPi;
    return 0;
}

double ArcSin(double x) {
    if (x == 0) return 0;
    return std::atan(x / std::sqrt(1 - x * x));
}

double AIntegral(double a, double b, double alfa, double p, double dist) {
    const double u = a - alfa, v = b - alfa;
    // Within 2^-26 of sin w = +-1 these steps keep little more than the rounding of sin w;
    // the kernel takes its limit forms there, so there is nothing to compare.
    constexpr double kNearOne = 1 - 0x1p-26;
    if (std::abs(std::sin(u)) > kNearOne || std::abs(std::sin(v)) > kNearOne) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double A0 = -(dist * dist);
    const double B0 = 2 * (dist * dist);
    const double C0 = p * p;
    const double z = (b - a) * dist;
    const double A12b = std::sin(v) * dist / std::sqrt(dist * dist + C0);
    const double A12a = std::sin(u) * dist / std::sqrt(dist * dist + C0);
    const double R12a = 2 * std::sqrt(C0 - A0 * (std::cos(u) * std::cos(u)));
    const double R12b = 2 * std::sqrt(C0 - A0 * (std::cos(v) * std::cos(v)));
    const double t1a = std::sin(u) + 1, t2a = 1 - std::sin(u);
    const double t1b = std::sin(v) + 1, t2b = 1 - std::sin(v);
    const double B1a = std::abs((std::sqrt(C0) * R12a + B0 * t1a + 2 * C0) / t1a);
    const double B2a = std::abs((std::sqrt(C0) * R12a + B0 * t2a + 2 * C0) / t2a);
    const double B1b = std::abs((std::sqrt(C0) * R12b + B0 * t1b + 2 * C0) / t1b);
    const double B2b = std::abs((std::sqrt(C0) * R12b + B0 * t2b + 2 * C0) / t2b);
    const double eff1 = (ArcSin(A12b) - ArcSin(A12a)) * dist;
    const double eff2 = -0.5 * std::sqrt(C0) * (std::log(B1b / B2b) - std::log(B1a / B2a));
    return eff1 + eff2 - z;
}

double Integral(const Tmatrix2& x2, const Tmatrix2& y2, double dist) {
    const double x = x2[1] - x2[0], y = y2[1] - y2[0];
    bool value = false;
    double p = 0, alfa = 0;
    if (x == 0 && y != 0) {
        p = x2[1];
        if (p > 0) alfa = 0;
        if (p < 0) alfa = kPi;
        value = p != 0;
    } else if (y == 0 && x != 0) {
        p = y2[1];
        if (p > 0) alfa = kPi / 2;
        if (p < 0) alfa = 3 * kPi / 2;
        value = p != 0;
    } else if (x != 0 && y != 0) {
        const double m = y / x;
        const double aa = y2[0] - m * x2[0];
        const double bb = -aa / m;
        if (aa * aa > 1e-10) {
            p = aa * bb / std::sqrt(aa * aa + bb * bb);
            alfa = Earctan(bb, aa);
            value = true;
        }
    }
    if (!value) return 0;
    double a = Earctan(y2[0], x2[0]);
    double b = Earctan(y2[1], x2[1]);
    if (b - a > kPi) b = b - 2 * kPi * b / std::abs(b);
    if (a - b > kPi) a = a - 2 * kPi * a / std::abs(a);
    if (std::abs(b - alfa) > kPi / 2 && std::abs(a - alfa) > kPi / 2) {
        if (alfa > a && alfa > b) {
            alfa = alfa - kPi;
            const bool pi05 = std::abs(b - alfa) > kPi / 2 && std::abs(a - alfa) > kPi / 2;
            if (alfa > a && alfa > b && pi05) alfa = alfa - kPi;
        } else if (alfa < a && alfa < b) {
            alfa = alfa + kPi;
            const bool pi05 = std::abs(b - alfa) > kPi / 2 && std::abs(a - alfa) > kPi / 2;
            if (alfa < a && alfa < b && pi05) alfa = alfa + kPi;
        }
    }
    return AIntegral(a, b, alfa, p, dist);
}

double Deltag(const Tmatrix3& xx, const Tmatrix3& yy, double ro, double cnz, double dist) {
    double dg = 0;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const Tmatrix2 x2{xx[i], xx[i1]}, y2{yy[i], yy[i1]};
        const bool vertex = (std::abs(xx[i]) == 0 && std::abs(yy[i]) == 0) ||
                            (std::abs(xx[i1]) == 0 && std::abs(yy[i1]) == 0);
        if (!vertex) dg = dg + Integral(x2, y2, dist);
    }
    dg = std::abs(dg) * cnz;
    return dg * ro;
}

void Turn(Tmatrix3& xx, Tmatrix3& yy, Tmatrix3& zz, double& cnz, double& dist) {
    const double a = (yy[1] - yy[0]) * (zz[2] - zz[1]) - (yy[2] - yy[1]) * (zz[1] - zz[0]);
    const double b = (xx[0] - xx[1]) * (zz[2] - zz[1]) + (xx[2] - xx[1]) * (zz[1] - zz[0]);
    const double c = (xx[1] - xx[0]) * (yy[2] - yy[1]) - (yy[1] - yy[0]) * (xx[2] - xx[1]);
    double d = -xx[0] * a - yy[0] * b - zz[0] * c;
    double q = std::sqrt(a * a + b * b + c * c);
    if (q < 1e-10) q = 1e-10;
    dist = std::abs(d) / q;
    if (d != 0) {
        d = d / std::abs(d);
    } else if (c > 0) {
        d = 1;
    } else if (c < 0) {
        d = -1;
    } else {
        d = 0;
    }
    const double cx = d * a / q, cy = d * b / q, cz = d * c / q;
    cnz = d != 0 ? cz * d / std::abs(d) : 0;
    if (cz == 0) return;
    const double cteta = cz, steta = std::sqrt(cx * cx + cy * cy);
    if (!(steta > 0)) return;
    const double cfi = cx / steta, sfi = cy / steta;
    for (int k = 0; k < 3; ++k) {
        const double x = xx[k] * cfi * cteta + yy[k] * cteta * sfi - zz[k] * steta;
        const double y = -xx[k] * sfi + yy[k] * cfi;
        const double z = xx[k] * cfi * steta + yy[k] * sfi * steta + zz[k] * cteta;
        xx[k] = x;
        yy[k] = y;
        zz[k] = z;
    }
}

}  // namespace plain

// A random triangle relative to the station, of the given scale, in one of several
// awkward shapes and placements: level, collinear, repeated or axis-aligned vertices,
// the station over an edge, a vertex or just beside an edge's line.
void RandomTriangle(SplitMix& rng, double s, Tmatrix3& x, Tmatrix3& y, Tmatrix3& z) {
    double P[3][3];
    for (auto& v : P)
        for (double& c : v)
            c = rng.Uniform(-s, s);
    switch (rng.Below(8)) {
        case 1:  // level
            P[1][2] = P[2][2] = P[0][2];
            break;
        case 2: {  // collinear
            const double t = rng.Uniform(0, 1);
            for (int j = 0; j < 3; ++j)
                P[2][j] = P[0][j] + t * (P[1][j] - P[0][j]);
            break;
        }
        case 3:  // repeated vertex
            for (int j = 0; j < 3; ++j)
                P[1][j] = P[0][j];
            break;
        case 4:  // edge parallel to the second axis
            P[1][0] = P[0][0];
            break;
        case 5:  // edge parallel to the first axis
            P[1][1] = P[0][1];
            break;
        case 6:  // nearly level
            for (int k = 1; k < 3; ++k)
                P[k][2] = P[0][2] + rng.Uniform(-s, s) * std::pow(10.0, -rng.Below(20));
            break;
        default:
            break;
    }
    double S[3] = {0, 0, 0};
    switch (rng.Below(5)) {
        case 1: {  // over an edge, on or off its plane
            const double t = rng.Uniform(0, 1);
            for (int j = 0; j < 3; ++j)
                S[j] = P[0][j] + t * (P[1][j] - P[0][j]);
            if (rng.Below(2)) S[2] += rng.Uniform(-s, s);
            break;
        }
        case 2: {  // over a vertex
            const int k = rng.Below(3);
            for (int j = 0; j < 3; ++j)
                S[j] = P[k][j];
            if (rng.Below(2)) S[2] += rng.Uniform(-s, s);
            break;
        }
        case 3: {  // beside an edge's line, 1e-1 .. 1e-16 of the size away
            const double t = rng.Uniform(-0.5, 1.5);
            for (int j = 0; j < 3; ++j)
                S[j] = P[0][j] + t * (P[1][j] - P[0][j]);
            S[rng.Below(2)] += s * std::pow(10.0, -1 - rng.Below(16));
            S[2] += rng.Uniform(-s, s);
            break;
        }
        default:
            break;
    }
    for (int k = 0; k < 3; ++k) {
        x[k] = P[k][0] - S[0];
        y[k] = P[k][1] - S[1];
        z[k] = P[k][2] - S[2];
    }
}

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(Kernel, SameBitsAsThePlainStepsWhereverTheyAreFinite) {
    SplitMix rng(42);
    int compared = 0, guarded = 0;
    for (int it = 0; it < 200000; ++it) {
        const double scale = std::pow(10.0, rng.Uniform(-3, 5));
        Tmatrix3 x, y, z;
        RandomTriangle(rng, scale, x, y, z);
        const Result k = RunKernel(x, y, z, 2.67);

        Tmatrix3 px = x, py = y, pz = z;
        double cnz = 0, dist = 0;
        plain::Turn(px, py, pz, cnz, dist);
        const double dg = plain::Deltag(px, py, 2.67, cnz, dist);

        // The rotation has no guard of its own: it must match everywhere.
        ASSERT_TRUE(SameBits(k.cnz, cnz) && SameBits(k.dist, dist) && k.x == px && k.y == py &&
                    k.z == pz)
            << "case " << it;
        ASSERT_TRUE(std::isfinite(k.dg)) << "case " << it;
        if (std::isfinite(dg)) {
            ++compared;
            ASSERT_TRUE(SameBits(k.dg, dg)) << "case " << it << ": " << k.dg << " vs " << dg;
        } else {
            ++guarded;
        }
    }
    // Edges seen within 2^-26 of their line's pole take the limit forms and are not compared
    // (about 6 % of this sample, which puts many stations beside edges).
    EXPECT_GT(compared, 180000);
    // The sample must reach the edges the plain steps cannot handle.
    EXPECT_GT(guarded, 10);
}

TEST(Kernel, EdgeRoutinesSameBitsAsThePlainSteps) {
    SplitMix rng(7);
    for (int it = 0; it < 100000; ++it) {
        const double s = std::pow(10.0, rng.Uniform(-3, 4));
        const Tmatrix2 x2{rng.Uniform(-s, s), rng.Uniform(-s, s)};
        const Tmatrix2 y2{rng.Uniform(-s, s), rng.Uniform(-s, s)};
        const double dist = rng.Below(4) == 0 ? 0.0 : rng.Uniform(0, s);
        double dgt = 0;
        detail::INTEGRAL(x2, y2, dgt, dist);
        const double plainDgt = plain::Integral(x2, y2, dist);
        if (std::isfinite(plainDgt)) {
            ASSERT_TRUE(SameBits(dgt, plainDgt)) << it;
        }

        const double a = rng.Uniform(-2 * kPi, 2 * kPi), b = rng.Uniform(-2 * kPi, 2 * kPi);
        const double alfa = rng.Uniform(-kPi, 3 * kPi), p = rng.Uniform(-s, s);
        double AI = 0;
        detail::A_INTEGRAL(a, b, alfa, p, dist, AI);
        const double plainAI = plain::AIntegral(a, b, alfa, p, dist);
        if (std::isfinite(plainAI)) {
            ASSERT_TRUE(SameBits(AI, plainAI)) << it;
        }

        const double yy = rng.Uniform(-s, s), xx = rng.Below(5) == 0 ? 0.0 : rng.Uniform(-s, s);
        ASSERT_TRUE(SameBits(detail::EARCTAN(yy, xx), plain::Earctan(yy, xx))) << it;
        const double v = rng.Uniform(-1, 1);
        ASSERT_TRUE(SameBits(detail::ArcSin(v), plain::ArcSin(v))) << it;
    }
}

// ---------------------------------------------------------------------------------------
// Values where the plain steps break down: the limits the kernel gives instead.

TEST(Kernel, ArcSinAtPlusMinusOne) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const double up = detail::ArcSin(1.0);
    const double down = detail::ArcSin(-1.0);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
    EXPECT_EQ(up, kPi / 2);
    EXPECT_EQ(down, -kPi / 2);
    // Just inside, the plain formula holds, and the value at 1 continues it.
    EXPECT_NEAR(detail::ArcSin(std::nextafter(1.0, 0.0)), kPi / 2, 2e-8);
}

TEST(Kernel, EdgeEndSeenAlongItsLine) {
    // An edge parallel to the second axis at x = p, from y = 1000 m down to y = 0.01 m: for
    // p below about 1e-5 m the sine of the far end's angle from the foot rounds to 1.
    const auto edge = [](double p, double dist) {
        double dgt = 0;
        detail::INTEGRAL({p, p}, {1000, 0.01}, dgt, dist);
        return dgt;
    };
    for (const double dist : {0.0, 1e-6, 5.0, 2000.0}) {
        double last = edge(1e-4, dist);
        for (double p = 1e-5; p > 1e-13; p /= 10) {
            std::feclearexcept(FE_ALL_EXCEPT);
            const double v = edge(p, dist);
            EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW))
                << "p " << p << " dist " << dist;
            ASSERT_TRUE(std::isfinite(v));
            // The edge term is the integral of 1/r over the thin triangle between the
            // foot and the edge, which shrinks with p: at most p * (ln(2e5 / p) + 1).
            EXPECT_LE(std::abs(v), p * (std::log(2e5 / p) + 1)) << "p " << p;
            // It shrinks with p, down to the rounding of the arc terms, each about dist * pi/2.
            EXPECT_LE(std::abs(v), std::abs(last) + 1e-15 + 8 * dist * 0x1p-53)
                << "p " << p << " dist " << dist;
            last = v;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Whatever finite triangle comes in, nothing infinite or undefined comes out.

TEST(Kernel, FiniteForAnyFiniteTriangle) {
    SplitMix rng(2024);
    for (int it = 0; it < 300000; ++it) {
        // Sizes from 1e-300 m, deep in the subnormal range once squared, to 1e50 m.
        const double scale = std::pow(10.0, rng.Uniform(-300, 50));
        Tmatrix3 x, y, z;
        RandomTriangle(rng, scale, x, y, z);
        const Result r = RunKernel(x, y, z, -2.67);
        ASSERT_TRUE(std::isfinite(r.dg) && std::isfinite(r.cnz) && std::isfinite(r.dist))
            << "case " << it << " scale " << scale;
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(std::isfinite(r.x[k]) && std::isfinite(r.y[k]) && std::isfinite(r.z[k]));
    }
}

TEST(Kernel, NoFloatingPointExceptionOnSurveyScaleInput) {
    // The run keeps invalid operations, divisions by zero and overflows from passing
    // silently; at survey scale the kernel must raise none of them, guards included.
    SplitMix rng(99);
    for (int it = 0; it < 100000; ++it) {
        const double scale = std::pow(10.0, rng.Uniform(-2, 4));
        Tmatrix3 x, y, z;
        RandomTriangle(rng, scale, x, y, z);
        std::feclearexcept(FE_ALL_EXCEPT);
        const Result r = RunKernel(x, y, z, 2.67);
        const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
        ASSERT_EQ(raised, 0) << "case " << it << " dg " << r.dg;
    }
}

}  // namespace
}  // namespace kestrum
