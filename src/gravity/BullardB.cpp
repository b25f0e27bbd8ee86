#include "gravity/BullardB.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrum {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// A shell of radius s, seen from the station at distance a from the centre, over the
// colatitudes 0..alpha attracts it (towards the centre) by
//   2 pi G rho ds (s / a)^2 (sgn(a - s) + u / l),  u = s - a cos(alpha),
//   l = sqrt(u^2 + k^2),  k = a sin(alpha)
// (the colatitude integral of (a - s cos t) sin t / |.|^3 in closed form). Over the radii
// from R to a, the first term gives (a^3 - R^3) / (3 a^2), which against the slab's h
// leaves -h^2/a + h^3/(3 a^2), and the second gives Psi(u_a) - Psi(u_R) / a^2 with
//   Psi(u) = l^3/3 - k^2 l + m (u l - k^2 asinh(u / k)) + m^2 l,  m = a cos(alpha),
// whose differences are taken in forms that do not cancel (l_a - l_R = h (u_a + u_R) /
// (l_a + l_R), and the difference of the arc sines by the addition theorem).
double BullardB(double h, double density, double arc, double earthRadius) {
    if (!std::isfinite(h) || !std::isfinite(density) || !std::isfinite(arc) || !(earthRadius > 0) ||
        !std::isfinite(earthRadius)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double slab = 2 * kPi * G * density;
    if (h == 0) return 0;
    if (!(arc > 0)) return -slab * h;
    const double R = earthRadius, a = R + h;
    const double alpha = std::min(arc / R, kPi);
    const double c = std::cos(alpha), sn = std::sin(alpha);
    const double half = std::sin(alpha / 2);
    const double m = a * c, k = a * sn;
    const double ua = 2 * a * half * half;          // a - a cos(alpha)
    const double uR = 2 * R * half * half - h * c;  // R - a cos(alpha)
    const double la = 2 * a * half;                 // sqrt(ua^2 + k^2)
    const double lR = std::sqrt(uR * uR + k * k);
    const double dl = h * (ua + uR) / (la + lR);
    const double dl3 = dl * (la * la + la * lR + lR * lR);
    const double dul = ua * dl + h * lR;
    double dash = 0;
    if (ua >= 0 && uR >= 0) {
        const double den = ua * lR + uR * la;
        dash = den > 0 ? std::asinh(h * (ua + uR) / den) : 0;
    } else {
        dash = std::asinh(ua / k) - std::asinh(uR / k);
    }
    const double dpsi = dl3 / 3 - k * k * dl + m * (dul - k * k * dash) + m * m * dl;
    const double sgn = h > 0 ? 1.0 : -1.0;
    return slab * (-h * h / a + h * h * h / (3 * a * a) + sgn * dpsi / (a * a));
}

}  // namespace kestrum
