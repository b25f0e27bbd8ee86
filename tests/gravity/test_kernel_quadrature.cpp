// The prism attraction checked against physics rather than against its own formulas:
// |DELTAG| with unit density after TURN is the integral of 1/sqrt(x^2 + y^2 + h^2) over
// the triangle's horizontal projection, h being the height of the triangle's plane over
// the station at (x, y). Here that integral is taken numerically, in polar coordinates
// about the station (which removes the 1/r singularity of a station lying on the plane),
// adaptively over the azimuth.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <queue>
#include <string>
#include <vector>

#include "common/SplitMix.h"
#include "gravity/Kernel.h"

namespace kestrum {
namespace {

using testing::SplitMix;

struct Vec3 {
    double x, y, z;
};

// Gauss-Kronrod 7-15 on [a, b]; err is |K15 - G7|, a generous bound on the error of K15.
template <class F>
double Gk15(const F& f, double a, double b, double& err) {
    static constexpr double xk[8] = {
        0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
        0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
        0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
        0.207784955007898467600689403773245, 0.000000000000000000000000000000000};
    static constexpr double wk[8] = {
        0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
        0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
        0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
        0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
    static constexpr double wg[4] = {
        0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
        0.381830050505118944950369775488975, 0.417959183673469387755102040816327};
    const double c = 0.5 * (a + b);
    const double h = 0.5 * (b - a);
    const double fc = f(c);
    double k = fc * wk[7];
    double g = fc * wg[3];
    for (int j = 0; j < 7; ++j) {
        const double f1 = f(c - h * xk[j]);
        const double f2 = f(c + h * xk[j]);
        k += wk[j] * (f1 + f2);
        if (j % 2 == 1) g += wg[j / 2] * (f1 + f2);
    }
    err = std::abs((k - g) * h);
    return k * h;
}

// Globally adaptive: keeps splitting the piece with the largest error estimate until the
// estimates add up to less than tol.
template <class F>
double AdaptiveGk(const F& f, const std::vector<double>& cuts, double tol) {
    struct Piece {
        double a, b, r, e;
        bool operator<(const Piece& o) const { return e < o.e; }
    };
    std::priority_queue<Piece> heap;
    double sum = 0, err = 0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (!(cuts[i + 1] > cuts[i])) continue;
        Piece p{cuts[i], cuts[i + 1], 0, 0};
        p.r = Gk15(f, p.a, p.b, p.e);
        sum += p.r;
        err += p.e;
        heap.push(p);
    }
    for (int it = 0; it < 200000 && err > tol && !heap.empty(); ++it) {
        const Piece p = heap.top();
        heap.pop();
        const double m = 0.5 * (p.a + p.b);
        if (!(m > p.a && m < p.b)) continue;  // cannot be split further
        Piece l{p.a, m, 0, 0}, r{m, p.b, 0, 0};
        l.r = Gk15(f, l.a, l.b, l.e);
        r.r = Gk15(f, r.a, r.b, r.e);
        sum += l.r + r.r - p.r;
        err += l.e + r.e - p.e;
        heap.push(l);
        heap.push(r);
    }
    return sum;
}

// 20-point Gauss-Legendre nodes and weights on [-1, 1], by Newton's method.
struct GaussLegendre20 {
    double x[20], w[20];
    GaussLegendre20() {
        const int n = 20;
        for (int i = 0; i < n; ++i) {
            double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
            double dp = 0;
            for (int it = 0; it < 100; ++it) {
                double p0 = 1, p1 = 0;
                for (int j = 1; j <= n; ++j) {
                    const double p2 = p1;
                    p1 = p0;
                    p0 = ((2 * j - 1) * z * p1 - (j - 1) * p2) / j;
                }
                dp = n * (z * p0 - p1) / (z * z - 1);
                const double dz = p0 / dp;
                z -= dz;
                if (std::abs(dz) < 1e-16) break;
            }
            x[i] = z;
            w[i] = 2 / ((1 - z * z) * dp * dp);
        }
    }
};

// Gauss-Legendre on the pieces of [lo, hi] graded geometrically away from c (c +- w, c +-
// 2w, ...): a function with complex poles near c +- i w converges fast on every piece.
template <class F>
double GradedGaussLegendre(const F& f, double lo, double hi, double c, double w,
                           std::vector<double>& pts) {
    static const GaussLegendre20 gl;
    w = std::max(w, 1e-18 * (hi - lo));
    pts.assign({lo, hi});
    if (c > lo && c < hi) pts.push_back(c);
    for (double d = w; d < (hi - lo) + std::abs(c - lo) + std::abs(c - hi); d *= 2) {
        if (c + d > lo && c + d < hi) pts.push_back(c + d);
        if (c - d > lo && c - d < hi) pts.push_back(c - d);
    }
    std::sort(pts.begin(), pts.end());
    double sum = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const double m = 0.5 * (pts[i] + pts[i + 1]), h = 0.5 * (pts[i + 1] - pts[i]);
        double part = 0;
        for (int j = 0; j < 20; ++j)
            part += gl.w[j] * f(m + h * gl.x[j]);
        sum += part * h;
    }
    return sum;
}

// Integral of 1/sqrt(x^2 + y^2 + h^2) over the horizontal projection of the triangle;
// the station is the origin. The projection is split into the three triangles (station,
// Vi, Vi+1), signed by their orientation, and each is swept in polar fashion about the
// station: the point t * X(s), X(s) = Vi + s (Vi+1 - Vi), s and t in [0, 1], with area
// element |Vi x Vi+1| t ds dt, which cancels the 1/r singularity at the station. The sweep
// over s is adaptive Gauss-Kronrod, the radial integral graded Gauss-Legendre. relTol is
// relative to the result.
double QuadratureReference(const std::array<Vec3, 3>& v, double relTol) {
    using LD = long double;
    const LD ax = LD(v[1].x) - v[0].x, ay = LD(v[1].y) - v[0].y, az = LD(v[1].z) - v[0].z;
    const LD bx = LD(v[2].x) - v[0].x, by = LD(v[2].y) - v[0].y, bz = LD(v[2].z) - v[0].z;
    const LD nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    if (nz == 0) return 0;
    // Plane: height h = h0 + gx * x + gy * y.
    const double gx = double(-nx / nz);
    const double gy = double(-ny / nz);
    const double h0 = double(LD(v[0].z) + (nx * v[0].x + ny * v[0].y) / nz);

    std::vector<double> pts;
    const auto sector = [&](const Vec3& A, const Vec3& B, double tol) {
        const double ex = B.x - A.x, ey = B.y - A.y;
        const double cr = double(LD(A.x) * B.y - LD(A.y) * B.x);
        const double e2 = ex * ex + ey * ey;
        if (cr == 0 || e2 == 0) return 0.0;
        // |X(s)| is smallest at s0 and comes within |cr| / |E| of the station there.
        const double s0 = -(A.x * ex + A.y * ey) / e2;
        const double ws = std::abs(cr) / e2;
        // Radial integral along the ray through X(s).
        const auto radial = [&](double s) {
            const double X = A.x + s * ex, Y = A.y + s * ey;
            // |X|^2 written so that it stays positive when the line passes next to the
            // station and X itself would round to 0.
            const double r2 = e2 * (s - s0) * (s - s0) + cr * cr / e2, gX = gx * X + gy * Y;
            const double q = r2 + gX * gX;
            const auto f = [&](double t) {
                const double h = h0 + t * gX;
                const double d = std::sqrt(t * t * r2 + h * h);
                return d > 0 ? t / d : 1 / std::sqrt(q);
            };
            return GradedGaussLegendre(f, 0, 1, -h0 * gX / q, std::abs(h0) * std::sqrt(r2) / q,
                                       pts);
        };
        std::vector<double> cuts = {0, 1};
        for (double d = ws; d < 2 + std::abs(s0); d *= 2) {
            if (s0 + d > 0 && s0 + d < 1) cuts.push_back(s0 + d);
            if (s0 - d > 0 && s0 - d < 1) cuts.push_back(s0 - d);
        }
        if (s0 > 0 && s0 < 1) cuts.push_back(s0);
        std::sort(cuts.begin(), cuts.end());
        return cr * AdaptiveGk(radial, cuts, tol / std::abs(cr));
    };
    const auto total = [&](double tol) {
        double sum = 0;
        for (int i = 0; i < 3; ++i)
            sum += sector(v[i], v[(i + 1) % 3], tol / 3);
        return std::abs(sum);
    };
    double rmax = 0;
    for (const Vec3& p : v)
        rmax = std::max(rmax, std::hypot(p.x, p.y));
    const double rough = total(1e-6 * rmax);
    return total(relTol * rough + 1e-300);
}

// What the closed form cannot do better, as a bound on |kernel - exact|, worked out from
// the triangle's geometry in its own plane (foot F of the perpendicular from the station,
// distance d). Per edge, with its line at distance p from F and endpoints P, Q at signed
// positions s1, s2 along the line:
// - an edge whose line crosses the frame's second axis within
//   sqrt(detail::kInterceptSquared) = 1e-5 m of F counts 0; then p < 1e-5 m, and the edge
//   term is at most the integral of 1/rho over the thin triangle (F, P, Q),
//   p |asinh(s2/p) - asinh(s1/p)|;
// - at an endpoint seen at distance rho, cos u = p / rho: 1 - sin u is then formed from
//   sin u rounded to 2^-53, so ln B is off by up to ln(1 + 2^-51 rho^2 / p^2) and the term
//   by p/2 times that;
// - the arc sine's argument is 1 - m^2/2, m = p sqrt(1/rho^2 + 1/d^2), rounded to 2^-53:
//   the arc sine is off by about 2^-53 / m, at most 2^-25, unless m < 2^-28, where the
//   argument rounds to exactly +-1 and the error is m itself; the term carries a factor d;
// - everything else is ordinary rounding of terms of size rho and d.
// Both parts are multiplied by |cnz|, like the kernel's result.
struct ErrorBound {
    double skipped;   // edges dropped for passing within 1e-5 m of the foot
    double rounding;  // everything else
    double Total() const { return skipped + rounding; }
};

ErrorBound KnownErrorBound(const std::array<Vec3, 3>& v) {
    using LD = long double;
    const LD ax = LD(v[1].x) - v[0].x, ay = LD(v[1].y) - v[0].y, az = LD(v[1].z) - v[0].z;
    const LD bx = LD(v[2].x) - v[0].x, by = LD(v[2].y) - v[0].y, bz = LD(v[2].z) - v[0].z;
    LD nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const LD nn = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (nn == 0) return {0, 0};
    nx /= nn, ny /= nn, nz /= nn;
    const LD off = nx * v[0].x + ny * v[0].y + nz * v[0].z;
    const LD fx = off * nx, fy = off * ny, fz = off * nz;  // foot of the perpendicular
    const LD d = std::abs(off);
    LD skipped = 0, rounding = 0;
    for (int i = 0; i < 3; ++i) {
        const Vec3& P = v[i];
        const Vec3& Q = v[(i + 1) % 3];
        const LD ex = LD(Q.x) - P.x, ey = LD(Q.y) - P.y, ez = LD(Q.z) - P.z;
        const LD len = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (len == 0) continue;
        const LD px = P.x - fx, py = P.y - fy, pz = P.z - fz;
        const LD cxp = py * ez - pz * ey, cyp = pz * ex - px * ez, czp = px * ey - py * ex;
        const LD p = std::sqrt(cxp * cxp + cyp * cyp + czp * czp) / len;
        if (p == 0) continue;
        const LD s1 = (px * ex + py * ey + pz * ez) / len;
        const LD s2 = s1 + len;
        if (p < 1.01e-5L) skipped += p * std::abs(std::asinh(s2 / p) - std::asinh(s1 / p));
        for (const LD s : {s1, s2}) {
            const LD rho = std::sqrt(s * s + p * p);
            rounding += p / 2 * std::log1p(0x1p-51L * rho * rho / (p * p));
            if (d > 0) {
                const LD m = p * std::sqrt(1 / (rho * rho) + 1 / (d * d));
                rounding += d * (m < 0x1p-28L ? m : std::min(0x1p-51L / m, 0x1p-25L));
            }
            rounding += 0x1p-50L * (rho + d) * 4;
        }
    }
    return {double(skipped * std::abs(nz)), double(rounding * std::abs(nz))};
}

double KernelValue(const std::array<Vec3, 3>& v) {
    Tmatrix3 xx{v[0].x, v[1].x, v[2].x};
    Tmatrix3 yy{v[0].y, v[1].y, v[2].y};
    Tmatrix3 zz{v[0].z, v[1].z, v[2].z};
    double cnz = 0, dist = 0, dg = 0;
    TURN(xx, yy, zz, cnz, dist);
    DELTAG(xx, yy, 1.0, dg, cnz, dist);
    return dg;
}

enum class Place { Inside, Outside, AboveEdge, AtVertex };
enum class Level { Below, Above, Through };
enum class Slope { Flat, Gentle, Steep };

struct Case {
    std::array<Vec3, 3> v;  // relative to the station
    std::string what;
};

// One random triangle with the station placed as asked. With mapCoords the vertices and
// the station get large map coordinates and the kernel sees their differences, rounded as
// in a run.
Case MakeCase(SplitMix& rng, Place place, Level level, Slope slope, bool mapCoords) {
    const double size = std::pow(10.0, rng.Uniform(-2, 3));  // 1 cm .. 1 km
    // Triangle in local coordinates around (0, 0): a random, not too thin, shape.
    std::array<Vec3, 3> t{};
    for (;;) {
        for (Vec3& p : t)
            p = {rng.Uniform(-size, size), rng.Uniform(-size, size), 0};
        const double cr =
            (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
        if (std::abs(cr) > 0.05 * size * size) break;
    }
    double gx = 0, gy = 0;
    if (slope != Slope::Flat) {
        const double angle = slope == Slope::Gentle ? rng.Uniform(0, 0.5) : rng.Uniform(0.8, 1.5);
        const double dir = rng.Uniform(0, 2 * std::numbers::pi);
        gx = std::tan(angle) * std::cos(dir);
        gy = std::tan(angle) * std::sin(dir);
    }
    // Station's horizontal position.
    double sx = 0, sy = 0;
    switch (place) {
        case Place::Inside: {
            double u = rng.Uniform(0, 1), w = rng.Uniform(0, 1);
            if (u + w > 1) u = 1 - u, w = 1 - w;
            sx = t[0].x + u * (t[1].x - t[0].x) + w * (t[2].x - t[0].x);
            sy = t[0].y + u * (t[1].y - t[0].y) + w * (t[2].y - t[0].y);
            break;
        }
        case Place::Outside: {
            const double r = size * std::pow(10.0, rng.Uniform(0.2, 1));
            const double dir = rng.Uniform(0, 2 * std::numbers::pi);
            sx = r * std::cos(dir);
            sy = r * std::sin(dir);
            break;
        }
        case Place::AboveEdge: {
            const int i = rng.Below(3);
            const double u = rng.Uniform(0.05, 0.95);
            sx = t[i].x + u * (t[(i + 1) % 3].x - t[i].x);
            sy = t[i].y + u * (t[(i + 1) % 3].y - t[i].y);
            break;
        }
        case Place::AtVertex: {
            const int i = rng.Below(3);
            sx = t[i].x;
            sy = t[i].y;
            break;
        }
    }
    // Height of the plane under the station, and the station height above it.
    double lift = 0;
    if (level == Level::Below) lift = size * std::pow(10.0, rng.Uniform(-4, 1));
    if (level == Level::Above) lift = -size * std::pow(10.0, rng.Uniform(-4, 1));
    const double base = mapCoords ? rng.Uniform(100, 2000) : 0;
    for (Vec3& p : t)
        p.z = base + gx * (p.x - sx) + gy * (p.y - sy);
    const double sz = base + lift;

    Case c;
    char buf[160];
    std::snprintf(buf, sizeof buf, "size %.3g place %d level %d slope %d map %d", size, int(place),
                  int(level), int(slope), int(mapCoords));
    c.what = buf;
    if (mapCoords) {
        const double ox = rng.Uniform(300000, 800000), oy = rng.Uniform(5000000, 6000000);
        const double stx = ox + sx, sty = oy + sy;
        for (int i = 0; i < 3; ++i) {
            const double X = ox + t[i].x, Y = oy + t[i].y;
            c.v[i] = {X - stx, Y - sty, t[i].z - sz};
        }
    } else {
        for (int i = 0; i < 3; ++i)
            c.v[i] = {t[i].x - sx, t[i].y - sy, t[i].z - sz};
    }
    return c;
}

std::string Describe(const Case& c) {
    std::string s = c.what + ", vertices";
    char buf[96];
    for (const Vec3& p : c.v) {
        std::snprintf(buf, sizeof buf, " (%.17g, %.17g, %.17g)", p.x, p.y, p.z);
        s += buf;
    }
    return s;
}

// Triangles from 1 cm to 1 km, level, gentle and steep (up to 86 degrees), below, above and
// through the station, which stands over the inside, the outside, an edge or a vertex, in
// local and in large map coordinates. The kernel must agree with the quadrature to 1e-11
// relative, plus the geometric bound above, which for most triangles is ~1e-15 of the size.
TEST(KernelQuadrature, MatchesNumericalIntegralOverTheProjection) {
    SplitMix rng(20240611);
    constexpr int kRepeats = 12;
    std::vector<double> rel;
    for (int place = 0; place < 4; ++place)
        for (int level = 0; level < 3; ++level)
            for (int slope = 0; slope < 3; ++slope)
                for (int map = 0; map < 2; ++map)
                    for (int rep = 0; rep < kRepeats; ++rep) {
                        const Case c =
                            MakeCase(rng, Place(place), Level(level), Slope(slope), map != 0);
                        std::feclearexcept(FE_ALL_EXCEPT);
                        const double k = KernelValue(c.v);
                        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0)
                            << Describe(c);
                        const double q = QuadratureReference(c.v, 1e-13);
                        ASSERT_GT(q, 0) << Describe(c);
                        const double bound = 1e-11 * q + KnownErrorBound(c.v).Total();
                        EXPECT_LE(std::abs(std::abs(k) - q), bound)
                            << Describe(c) << "\nkernel " << k << " quadrature " << q;
                        rel.push_back(std::abs(std::abs(k) - q) / q);
                    }
    std::sort(rel.begin(), rel.end());
    std::printf("%zu triangles; relative difference: median %.2g, 90%% %.2g, largest %.2g\n",
                rel.size(), rel[rel.size() / 2], rel[rel.size() * 9 / 10], rel.back());
}

// A station moved toward an edge whose line passes so close that, seen from the foot of
// the perpendicular, the sine of the far end's angle rounds to 1 (the edge is 1000 m long
// and the station stands 1 cm from its near end). From 1 mm down to 1e-15 m and on the edge
// itself the results must be finite, raise no floating-point exception, agree with the
// quadrature and approach the value on the edge: the exact integral changes by at most
// about 2 delta (1 + ln(L / delta)) when the station moves by delta.
TEST(KernelQuadrature, StationMovedOntoAnEdgeApproachesTheValueOnIt) {
    ASSERT_EQ(std::sin(std::atan2(1000.0, 1e-8)), 1.0);  // the case the plain steps fail on

    struct Setup {
        const char* name;
        double height;  // of the station above the plane
        double tilt;    // of the plane, radians
        double turn;    // of the whole picture about the vertical, radians
    };
    const Setup setups[] = {
        {"level, 5 m below", 5, 0, 0},
        {"level, through the station", 0, 0, 0},
        {"level, 2000 m below", 2000, 0, 0},
        {"level, edge oblique to the axes", 5, 0, 0.5},
        {"sloping 35 degrees, 5 m off the plane", 5, 0.61, 0.3},
    };
    const double deltas[] = {1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                             1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 0.0};
    for (const Setup& s : setups) {
        // In the triangle's own plane: the edge runs along x = 0 from y = -0.01 to 1000 m,
        // the third vertex lies at (700, 300); the foot of the perpendicular is at
        // (side * delta, 0). The plane is then tilted about the first axis, turned about the
        // vertical, and the station set 'height' off it along the normal.
        const auto place = [&](double delta, double side) {
            const double ct = std::cos(s.tilt), st = std::sin(s.tilt);
            const double cr = std::cos(s.turn), sr = std::sin(s.turn);
            const auto toWorld = [&](double u, double w, double n) {
                const double x = u, y = w * ct - n * st, z = w * st + n * ct;
                return Vec3{x * cr - y * sr, x * sr + y * cr, z};
            };
            const Vec3 station = toWorld(side * delta, 0, s.height);
            std::array<Vec3, 3> v;
            const double in[3][2] = {{0, -0.01}, {0, 1000}, {700, 300}};
            for (int k = 0; k < 3; ++k) {
                const Vec3 p = toWorld(in[k][0], in[k][1], 0);
                v[k] = {p.x - station.x, p.y - station.y, p.z - station.z};
            }
            return v;
        };
        // A level edge along the second axis is never dropped by the 1e-5 m test, which
        // looks at where an oblique edge's line crosses that axis.
        const bool alongAxis = s.tilt == 0 && s.turn == 0;
        const auto bound = [&](const std::array<Vec3, 3>& v) {
            const ErrorBound b = KnownErrorBound(v);
            return alongAxis ? b.rounding : b.Total();
        };
        const std::array<Vec3, 3> onEdge = place(0, 1);
        const double v0 = std::abs(KernelValue(onEdge));
        const double q0 = QuadratureReference(onEdge, 1e-13);
        EXPECT_NEAR(v0, q0, 1e-11 * q0 + bound(onEdge)) << s.name;
        for (const double side : {1.0, -1.0}) {
            for (const double delta : deltas) {
                const std::array<Vec3, 3> v = place(delta, side);
                std::feclearexcept(FE_ALL_EXCEPT);
                const double k = std::abs(KernelValue(v));
                const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
                SCOPED_TRACE(std::string(s.name) + (side > 0 ? ", inside" : ", outside") +
                             ", delta " + std::to_string(delta));
                ASSERT_TRUE(std::isfinite(k));
                EXPECT_EQ(raised, 0);
                const double q = QuadratureReference(v, 1e-13);
                EXPECT_NEAR(k, q, 1e-11 * q + bound(v));
                const double move = delta > 0 ? 2 * delta * (1 + std::log(1 + 1000 / delta)) : 0.0;
                EXPECT_NEAR(k, v0, move + 1e-11 * v0 + bound(v) + bound(onEdge));
            }
        }
    }
}

// Far triangles with the station moved off the plane that holds one edge and stands
// perpendicular to the triangle, from 10 cm down to 1e-10 m on either side: the edge's line
// then passes that close to the foot of the perpendicular while the edge itself lies
// kilometres away and subtends a tiny angle. Such an edge still adds p ln(s2 / s1), which
// for a 5.7 mm offset is 2.75 % of a far triangle's terrain correction; every distance must
// agree with the quadrature to rounding, besides an edge dropped within 1e-5 m of the foot.
TEST(KernelQuadrature, FarEdgeWhoseLineRunsNextToTheStation) {
    struct Far {
        const char* name;
        std::array<Vec3, 3> v;  // map-like coordinates; the station starts at the origin
    };
    const Far triangles[] = {
        {"7 km south, sloping",
         {{{47, -7049.5, -626.58159889523574},
           {147, -7049.5, -573.12102364773079},
           {147, -7149.5, -577.3433049648753}}}},
        {"20 km east, 30 m cells", {{{20000, 15, -300}, {20030, 15, -310}, {20000, 45, -290}}}},
        {"2 km north-west, level, 400 m below",
         {{{-1400, 1400, -400}, {-1450, 1480, -400}, {-1500, 1400, -400}}}},
    };
    const double offsets[] = {1e-1, 1e-2, 5.7e-3, 1e-3, 1e-4, 1e-5, 1e-6, 1e-8, 1e-10};
    for (const Far& f : triangles) {
        for (int e = 0; e < 3; ++e) {
            const Vec3& P = f.v[e];
            const Vec3& Q = f.v[(e + 1) % 3];
            // The triangle's unit normal n and the in-plane unit normal m of the edge: the
            // station moved by t m from the edge's line through the origin lies |t| off the
            // plane through the edge perpendicular to the triangle.
            const Vec3 a{Q.x - P.x, Q.y - P.y, Q.z - P.z};
            const Vec3& R = f.v[(e + 2) % 3];
            const Vec3 b{R.x - P.x, R.y - P.y, R.z - P.z};
            Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
            const double nn = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            n = {n.x / nn, n.y / nn, n.z / nn};
            Vec3 m{n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x};
            const double mm = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
            m = {m.x / mm, m.y / mm, m.z / mm};
            // The station's start: the origin moved within the edge's perpendicular plane
            // onto it, then off it by t.
            const double off = -(P.x * m.x + P.y * m.y + P.z * m.z);
            for (const double t : offsets) {
                for (const double side : {1.0, -1.0}) {
                    const double shift = -off + side * t;  // station = shift * m
                    std::array<Vec3, 3> v;
                    for (int k = 0; k < 3; ++k)
                        v[k] = {f.v[k].x - shift * m.x, f.v[k].y - shift * m.y,
                                f.v[k].z - shift * m.z};
                    SCOPED_TRACE(std::string(f.name) + ", edge " + std::to_string(e) + ", offset " +
                                 std::to_string(side * t));
                    const double k = std::abs(KernelValue(v));
                    const double q = QuadratureReference(v, 1e-13);
                    // Beyond an edge dropped within 1e-5 m of the foot, only ordinary
                    // rounding: 1e-9 m is 2e-11 mGal, far below the 1e-6 m and more that a
                    // far triangle's terrain correction is made of.
                    EXPECT_NEAR(k, q, 1e-11 * q + KnownErrorBound(v).skipped + 1e-9);
                }
            }
        }
    }
}

// Triangles tilted from level by 1e-2 down to 1e-14 radians, near the station and far from
// it: the tilt's sine from the normal's horizontal part keeps its digits where sqrt(1 - cz^2)
// keeps only the rounding of cz (a plain of float-rounded heights came out 0.08 % wrong).
TEST(KernelQuadrature, NearlyLevelTriangles) {
    struct Place {
        const char* name;
        std::array<Vec3, 3> v;  // level, 40 m below the station
    };
    const Place places[] = {
        {"under the station", {{{-30, -20, -40}, {50, -10, -40}, {0, 45, -40}}}},
        {"beside it", {{{60, 10, -40}, {95, 15, -40}, {70, 50, -40}}}},
        {"2 km away", {{{2000, 300, -40}, {2030, 300, -40}, {2000, 330, -40}}}},
    };
    for (const Place& p : places) {
        for (int e = 2; e <= 14; e += 2) {
            const double tilt = std::pow(10.0, -e);
            for (const double azimuth : {0.0, 0.7, 2.0}) {
                // Tilted about a line through the first corner, at the given azimuth.
                const double ux = std::cos(azimuth), uy = std::sin(azimuth);
                std::array<Vec3, 3> v = p.v;
                for (Vec3& q : v)
                    q.z += tilt * ((q.x - v[0].x) * ux + (q.y - v[0].y) * uy);
                SCOPED_TRACE(std::string(p.name) + ", tilt 1e-" + std::to_string(e) + ", azimuth " +
                             std::to_string(azimuth));
                const double k = std::abs(KernelValue(v));
                const double q = QuadratureReference(v, 1e-13);
                EXPECT_NEAR(k, q, 1e-11 * q + KnownErrorBound(v).Total());
            }
        }
    }
}

}  // namespace
}  // namespace kestrum
