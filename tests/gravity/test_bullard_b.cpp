// The Bullard B term against a numerical integration of the cap, and its limits on a very
// large sphere and over the whole sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/GaussLegendre.h"
#include "gravity/BullardB.h"
#include "gravity/Constants.h"

namespace kestrum {
namespace {

// The cap's attraction by a two-dimensional Gauss-Legendre integration of point masses:
// over the radius s between the sphere and the station, and the colatitude t, in panels
// that grow geometrically away from the station, where the integrand is steep.
long double CapByQuadrature(long double h, long double rho, long double arc, long double R) {
    const Rule g = GaussLegendre(20);
    const long double a = R + h;
    const long double alpha = arc / R;
    const long double lo = std::min(R, a), hi = std::max(R, a);
    const long double pi = std::numbers::pi_v<long double>;
    // Panels in s, finer towards the station (at s = a).
    std::vector<long double> sEdges;
    const int ns = 24;
    for (int k = 0; k <= ns; ++k) {
        const long double f = std::ldexp(1.0L, -(ns - k));  // 2^-ns .. 1
        sEdges.push_back(h > 0 ? a - (a - lo) * f : a + (hi - a) * f);
    }
    sEdges.push_back(a);
    std::sort(sEdges.begin(), sEdges.end());
    std::vector<long double> tEdges{0};
    const int nt = 70;
    for (int k = nt; k >= 0; --k)
        tEdges.push_back(alpha * std::ldexp(1.0L, -k));
    long double total = 0;
    for (std::size_t p = 0; p + 1 < sEdges.size(); ++p) {
        const long double s0 = sEdges[p], s1 = sEdges[p + 1];
        if (!(s1 > s0)) continue;
        for (std::size_t i = 0; i < g.x.size(); ++i) {
            const long double s = s0 + (s1 - s0) * g.x[i];
            long double inner = 0;
            for (std::size_t q = 0; q + 1 < tEdges.size(); ++q) {
                const long double t0 = tEdges[q], t1 = tEdges[q + 1];
                if (!(t1 > t0)) continue;
                for (std::size_t j = 0; j < g.x.size(); ++j) {
                    const long double t = t0 + (t1 - t0) * g.x[j];
                    // |station - point|^2 and the vertical offset, without cancellation.
                    const long double h2 = std::sin(t / 2);
                    const long double l2 = (a - s) * (a - s) + 4 * a * s * h2 * h2;
                    const long double up = (a - s) + 2 * s * h2 * h2;
                    inner += g.w[j] * (t1 - t0) * up * std::sin(t) / (l2 * std::sqrt(l2));
                }
            }
            total += g.w[i] * (s1 - s0) * s * s * inner;
        }
    }
    // (a - s cos t) is the pull towards the centre; mass above the station (h < 0) pulls
    // away from it by itself.
    return 2 * pi * static_cast<long double>(G) * rho * total;
}

TEST(BullardB, MatchesTheCapIntegratedNumerically) {
    struct Case {
        double h, rho, arc;
    };
    const Case cases[] = {{1000, 2.67, 166735}, {10, 2.67, 166735}, {3000, 2.2, 166735},
                          {250, 1.0, 20000},    {1000, 2.67, 1e6},  {-40, 2.67, 166735},
                          {0.5, 3.0, 166735},   {1500, 2.67, 5000}};
    for (const Case& c : cases) {
        const double b = BullardB(c.h, c.rho, c.arc);
        const long double cap = CapByQuadrature(c.h, c.rho, c.arc, 6371000.0L);
        const long double slab = 2 * std::numbers::pi_v<long double> * G * c.rho * c.h;
        const double ref = static_cast<double>(cap - slab);
        EXPECT_NEAR(b, ref, 1e-9 * std::fabs(ref) + 1e-13 * std::fabs(static_cast<double>(slab)))
            << "h " << c.h << " rho " << c.rho << " arc " << c.arc;
    }
}

// On a very large sphere the cap is a disc of radius arc and thickness h with the station
// on its top: B = 2 pi G rho (arc - sqrt(arc^2 + h^2)). The whole sphere (arc = pi R) is a
// shell: B = 4 pi G rho (a^3 - R^3) / (3 a^2) - 2 pi G rho h.
TEST(BullardB, FlatDiscAndWholeShellLimits) {
    const double pi = std::numbers::pi;
    for (double h : {1.0, 100.0, 2000.0}) {
        const double rho = 2.67, arc = 166735, R = 1e13;
        const double disc = 2 * pi * G * rho * (arc - std::sqrt(arc * arc + h * h));
        // Curvature of the huge sphere still adds about 2 pi G rho h arc / (2 R).
        EXPECT_NEAR(BullardB(h, rho, arc, R), disc,
                    1e-7 * std::fabs(disc) + 2 * pi * G * rho * h * arc / R)
            << h;
        const double r = 6371000, a = r + h;
        const double shell = 4 * pi * G * rho * (a * a * a - r * r * r) / (3 * a * a);
        const double expect = shell - 2 * pi * G * rho * h;
        EXPECT_NEAR(BullardB(h, rho, pi * r, r), expect, 1e-9 * std::fabs(expect)) << h;
    }
    EXPECT_EQ(BullardB(0, 2.67), 0);
    // Linear in the density.
    EXPECT_NEAR(BullardB(800, 5.34), 2 * BullardB(800, 2.67), 1e-14);
}

}  // namespace
}  // namespace kestrum
