#include "gravity/Kernel.h"

#include <cmath>

namespace kestrum {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kThreeHalfPi = 3.0 * kPi / 2.0;
constexpr double kTwoPi = 2.0 * kPi;
// Beyond this |sin w| an edge end takes the limit forms (LimitEnd).
constexpr double kNearOne = 1 - 0x1p-26;

inline double ArcSinImpl(double x) {
    if (x == 0) return 0;
    const double r = 1 - x * x;
    // At |x| = 1 the arc sine is exactly +-pi/2; the quotient below would divide by 0.
    if (!(r > 0)) return x > 0 ? kHalfPi : -kHalfPi;
    return std::atan(x / std::sqrt(r));
}

inline double EarctanImpl(double y, double x) {
    if (x > 0 && y > 0) return std::atan(y / x);
    if (x < 0 && y > 0) return kPi - std::atan(y / std::abs(x));
    if (x < 0 && y < 0) return std::atan(y / x) + kPi;
    if (x > 0 && y < 0) return kTwoPi - std::atan(std::abs(y) / x);
    if (x == 0 && y > 0) return kHalfPi;
    if (x == 0 && y < 0) return kThreeHalfPi;
    if (y == 0 && x > 0) return 0;
    if (y == 0 && x < 0) return kPi;
    return 0;
}

// One end of an edge seen at the angle w from the foot of the perpendicular, for an edge
// whose line passes so close to the foot, for its length, that sin w comes within 2^-26
// of +-1 at one of its ends (or rounds to it): the plain differences would keep little
// more than the rounding of sin w there.
// 1 - sin w and 1 + sin w come from cos^2 w / (1 +- sin w), which keeps their true small
// size instead of 0, and the arc sine of sin w * dist / sqrt(dist^2 + p^2) from its sine
// and cosine, sqrt(p^2 + dist^2 cos^2 w) being R12 / 2; the logarithms are taken one by
// one, as their quotients could leave the range of a double.
struct EndTerms {
    double arc;  // the arc sine
    double ln;   // ln(B1 / B2)
};

inline EndTerms LimitEnd(double s, double c, double R12, double B0, double C0, double sC0,
                         double dist) {
    const double c2 = c * c;
    const double t1 = s < 0 ? c2 / (1 - s) : s + 1;
    const double t2 = s > 0 ? c2 / (1 + s) : 1 - s;
    EndTerms e{std::atan2(s * dist, R12 / 2), 0};
    if (sC0 != 0) {
        const double B1 = std::abs((sC0 * R12 + B0 * t1 + 2 * C0) / t1);
        const double B2 = std::abs((sC0 * R12 + B0 * t2 + 2 * C0) / t2);
        e.ln = std::log(B1) - std::log(B2);
    }
    return e;
}

inline double AIntegralImpl(double a, double b, double alfa, double p, double dist) {
    const double u = a - alfa;
    const double v = b - alfa;
    const double dist2 = dist * dist;
    const double A0 = -dist2;
    const double B0 = 2 * dist2;
    const double C0 = p * p;
    const double z = (b - a) * dist;

    const double su = std::sin(u);
    const double cu = std::cos(u);
    const double sv = std::sin(v);
    const double cv = std::cos(v);
    const double rd = std::sqrt(dist2 + C0);
    const double sC0 = std::sqrt(C0);
    const double R12a = 2 * std::sqrt(C0 - A0 * (cu * cu));
    const double R12b = 2 * std::sqrt(C0 - A0 * (cv * cv));

    if (std::abs(su) > kNearOne || std::abs(sv) > kNearOne || rd == 0) {
        // Here the formulas below would lose their digits or divide by zero.
        const EndTerms ea = LimitEnd(su, cu, R12a, B0, C0, sC0, dist);
        const EndTerms eb = LimitEnd(sv, cv, R12b, B0, C0, sC0, dist);
        const double eff1 = (eb.arc - ea.arc) * dist;
        const double eff2 = -0.5 * sC0 * (eb.ln - ea.ln);
        return eff1 + eff2 - z;
    }

    const double A12b = sv * dist / rd;
    const double A12a = su * dist / rd;
    const double t1a = su + 1;
    const double t2a = 1 - su;
    const double t1b = sv + 1;
    const double t2b = 1 - sv;
    const double B1a = std::abs((sC0 * R12a + B0 * t1a + 2 * C0) / t1a);
    const double B2a = std::abs((sC0 * R12a + B0 * t2a + 2 * C0) / t2a);
    const double B1b = std::abs((sC0 * R12b + B0 * t1b + 2 * C0) / t1b);
    const double B2b = std::abs((sC0 * R12b + B0 * t2b + 2 * C0) / t2b);

    const double eff1 = (ArcSinImpl(A12b) - ArcSinImpl(A12a)) * dist;
    const double eff2 = -0.5 * sC0 * (std::log(B1b / B2b) - std::log(B1a / B2a));
    return eff1 + eff2 - z;
}

// Edge integral. az0() and az1() give the azimuths of the two endpoints; DELTAG hands in
// a per-vertex cache so that each vertex's azimuth is computed once per triangle.
template <class Az0, class Az1>
inline double IntegralImpl(double x0, double y0, double x1, double y1, double dist, Az0&& az0,
                           Az1&& az1) {
    const double x = x1 - x0;
    const double y = y1 - y0;
    bool value = false;
    double p = 0;
    double alfa = 0;
    if (x == 0 && y != 0) {
        p = x1;
        if (p > 0) alfa = 0;
        if (p < 0) alfa = kPi;
        value = p != 0;
    } else if (y == 0 && x != 0) {
        p = y1;
        if (p > 0) alfa = kHalfPi;
        if (p < 0) alfa = kThreeHalfPi;
        value = p != 0;
    } else if (x != 0 && y != 0) {
        const double m = y / x;
        const double aa = y0 - m * x0;
        const double bb = -aa / m;
        if (aa * aa > detail::kInterceptSquared) {
            p = aa * bb / std::sqrt(aa * aa + bb * bb);
            const double px = aa;
            const double py = bb;
            alfa = EarctanImpl(py, px);
            value = true;
        }
    }
    if (!value) return 0;

    double a = az0();
    double b = az1();
    if (b - a > kPi) b = b - kTwoPi * b / std::abs(b);
    if (a - b > kPi) a = a - kTwoPi * a / std::abs(a);

    if (std::abs(b - alfa) > kHalfPi && std::abs(a - alfa) > kHalfPi) {
        if (alfa > a && alfa > b) {
            alfa = alfa - kPi;
            const bool pi05 = std::abs(b - alfa) > kHalfPi && std::abs(a - alfa) > kHalfPi;
            if (alfa > a && alfa > b && pi05) alfa = alfa - kPi;
        } else if (alfa < a && alfa < b) {
            alfa = alfa + kPi;
            const bool pi05 = std::abs(b - alfa) > kHalfPi && std::abs(a - alfa) > kHalfPi;
            if (alfa < a && alfa < b && pi05) alfa = alfa + kPi;
        }
    }

    // No test of the sweep b - a: a far edge whose line runs next to the foot subtends next
    // to no angle and still adds p ln(r2 / r1); a sweep of exactly 0 gives 0 by itself, and
    // one of pi takes the limit forms.
    return AIntegralImpl(a, b, alfa, p, dist);
}

}  // namespace

void TURN(Tmatrix3& xx, Tmatrix3& yy, Tmatrix3& zz, double& cnz, double& dist) {
    const double a = (yy[1] - yy[0]) * (zz[2] - zz[1]) - (yy[2] - yy[1]) * (zz[1] - zz[0]);
    const double b = (xx[0] - xx[1]) * (zz[2] - zz[1]) + (xx[2] - xx[1]) * (zz[1] - zz[0]);
    const double c = (xx[1] - xx[0]) * (yy[2] - yy[1]) - (yy[1] - yy[0]) * (xx[2] - xx[1]);
    double d = -xx[0] * a - yy[0] * b - zz[0] * c;
    double q = std::sqrt(a * a + b * b + c * c);
    if (q < detail::kNormalLength) q = detail::kNormalLength;
    dist = std::abs(d) / q;

    // d / |d| is exactly +-1, so the sign is taken directly.
    if (d != 0) {
        d = d > 0 ? 1 : -1;
    } else {
        d = c > 0 ? 1 : (c < 0 ? -1 : 0);
    }
    const double cx = d * a / q;
    const double cy = d * b / q;
    const double cz = d * c / q;
    // cz * d / |d| with d = +-1 or 0.
    cnz = d != 0 ? cz * d : 0;

    // Vertical, or level: nothing to rotate. The tilt's sine and the azimuth's cosine and
    // sine come from the normal's horizontal part, not as sqrt(1 - cz^2) and
    // sqrt(1 - cfi^2): for a triangle tilted by 1e-7 those keep only the rounding of cz (a
    // plain of such triangles came out 0.08 % wrong), and one tilted by less than 1e-8 has
    // cz rounded to 1 although it is not level.
    if (cz == 0) return;
    const double cteta = cz;
    const double steta = std::sqrt(cx * cx + cy * cy);
    if (!(steta > 0)) return;
    const double cfi = cx / steta;
    const double sfi = cy / steta;

    for (int k = 0; k < 3; ++k) {
        const double x = xx[k] * cfi * cteta + yy[k] * cteta * sfi - zz[k] * steta;
        const double y = -xx[k] * sfi + yy[k] * cfi;
        const double z = xx[k] * cfi * steta + yy[k] * sfi * steta + zz[k] * cteta;
        xx[k] = x;
        yy[k] = y;
        zz[k] = z;
    }
}

void DELTAG(const Tmatrix3& xx, const Tmatrix3& yy, const double& ro, double& dg, const double& cnz,
            const double& dist) {
    // Azimuth of each vertex, computed the first time an edge needs it.
    double az[3];
    bool haveAz[3] = {false, false, false};
    const auto azimuth = [&](int k) {
        if (!haveAz[k]) {
            az[k] = EarctanImpl(yy[k], xx[k]);
            haveAz[k] = true;
        }
        return az[k];
    };

    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const int i1 = i == 2 ? 0 : i + 1;
        // An edge whose line passes through the origin adds nothing, and the edge integral
        // returns 0 for one by itself (its line's distance or its sweep is 0 there). The
        // cosine of the angle the edge subtends is no test for it: the law of cosines rounds
        // it to 1 for a far edge whose line passes millimetres or more from the origin, and
        // such an edge still adds its share.
        const bool vertex = (xx[i] == 0 && yy[i] == 0) || (xx[i1] == 0 && yy[i1] == 0);
        if (!vertex) {
            sum = sum + IntegralImpl(
                            xx[i], yy[i], xx[i1], yy[i1], dist, [&] { return azimuth(i); },
                            [&] { return azimuth(i1); });
        }
    }
    dg = std::abs(sum) * cnz;
    dg = dg * ro;
}

namespace detail {

void INTEGRAL(const Tmatrix2& x2, const Tmatrix2& y2, double& dgt, const double& dist) {
    dgt = IntegralImpl(
        x2[0], y2[0], x2[1], y2[1], dist, [&] { return EarctanImpl(y2[0], x2[0]); },
        [&] { return EarctanImpl(y2[1], x2[1]); });
}

void A_INTEGRAL(const double& a, const double& b, const double& alfa, const double& p,
                const double& dist, double& AI) {
    AI = AIntegralImpl(a, b, alfa, p, dist);
}

double EARCTAN(const double& y, const double& x) {
    return EarctanImpl(y, x);
}

double ArcSin(const double& x) {
    return ArcSinImpl(x);
}

}  // namespace detail

int SGN(const double& xx) {
    if (xx > 0) return 1;
    if (xx < 0) return -1;
    return 0;
}

}  // namespace kestrum
