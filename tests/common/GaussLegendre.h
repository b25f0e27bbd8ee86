// Gauss-Legendre quadrature in long double, for tests that integrate a formula numerically.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace kestrum {

// Gauss-Legendre nodes and weights on [0, 1], by Newton's method on the Legendre
// polynomial, in long double.
struct Rule {
    std::vector<long double> x, w;
};
inline Rule GaussLegendre(int n) {
    Rule r;
    for (int i = 1; i <= n; ++i) {
        long double z = std::cos(std::numbers::pi_v<long double> * (i - 0.25L) / (n + 0.5L));
        long double dp = 0;
        for (int it = 0; it < 100; ++it) {
            long double p0 = 1, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const long double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (z * p1 - p0) / (z * z - 1);
            const long double dz = p1 / dp;
            z -= dz;
            if (std::fabs(dz) < 1e-19L) break;
        }
        r.x.push_back((1 - z) / 2);
        r.w.push_back(1 / ((1 - z * z) * dp * dp));
    }
    return r;
}

}  // namespace kestrum
