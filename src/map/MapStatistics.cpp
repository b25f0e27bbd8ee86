#include "map/MapStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kestrum {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

double Quantile(const std::vector<double>& s, double q) {
    const double h = (static_cast<double>(s.size()) - 1) * q;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, s.size() - 1);
    return s[lo] + (h - static_cast<double>(lo)) * (s[hi] - s[lo]);
}

CorrectionScale ScaleOf(std::span<const double> corrections,
                        const std::vector<bool>& withoutTriangles) {
    CorrectionScale s;
    const std::size_t n = corrections.size();
    s.outliers.assign(n, false);
    auto summed = [&](std::size_t i) {
        return std::isfinite(corrections[i]) &&
               !(i < withoutTriangles.size() && withoutTriangles[i]);
    };
    std::vector<double> wartosci;
    for (std::size_t i = 0; i < n; ++i) {
        if (summed(i)) wartosci.push_back(corrections[i]);
    }
    std::sort(wartosci.begin(), wartosci.end());
    if (wartosci.empty()) return s;
    s.min = wartosci.front();
    s.max = wartosci.back();
    double lo = -kInf, hi = kInf;
    if (wartosci.size() >= 5) {
        const double q1 = Quantile(wartosci, 0.25), q3 = Quantile(wartosci, 0.75);
        lo = q1 - 3 * (q3 - q1);
        hi = q3 + 3 * (q3 - q1);
    }
    s.low = kInf;
    s.high = -kInf;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = corrections[i];
        if (!summed(i)) continue;
        if (v < lo || v > hi) {
            s.outliers[i] = true;
        } else {
            s.low = std::min(s.low, v);
            s.high = std::max(s.high, v);
        }
    }
    if (!(s.high > s.low)) {
        // One value (or all equal): a narrow band around it, so it takes the middle colour.
        const double v = std::isfinite(s.low) ? s.low : wartosci[wartosci.size() / 2];
        const double d = std::max(std::abs(v) * 0.1, 1e-3);
        s.low = v - d;
        s.high = v + d;
    }
    s.diverging = s.low < 0 && s.high > 0;
    return s;
}

int DecimalsOf(double krok) {
    if (!(krok > 0) || !std::isfinite(krok)) return 0;
    const int m = static_cast<int>(std::ceil(-std::log10(krok) - 1e-9));
    return std::clamp(m, 0, 12);
}

std::vector<double> RoundTicks(double od, double doo, int ile) {
    std::vector<double> t;
    if (!std::isfinite(od) || !std::isfinite(doo)) return t;
    if (od > doo) std::swap(od, doo);
    if (!(doo > od)) {
        t.push_back(od);
        return t;
    }
    ile = std::max(ile, 1);
    double krok = (doo - od) / ile;
    const double potega = std::pow(10.0, std::floor(std::log10(krok)));
    double m = krok / potega;
    m = m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10;
    krok = m * potega;
    const double eps = krok * 1e-9;
    const double pierwszy = std::ceil((od - eps) / krok);
    for (double k = pierwszy;; ++k) {
        double v = k * krok;
        if (v > doo + eps) break;
        if (std::abs(v) < eps) v = 0;
        t.push_back(v);
        if (t.size() > 1000) break;
    }
    return t;
}

double RoundLength(double cel) {
    if (!(cel > 0) || !std::isfinite(cel)) return 0;
    const double potega = std::pow(10.0, std::floor(std::log10(cel)));
    for (double m : {5.0, 2.0, 1.0}) {
        if (m * potega <= cel) return m * potega;
    }
    return potega;
}

double ContourIntervalOf(double zmin, double zmax) {
    if (!(zmax > zmin)) return 0;
    const double krok = RoundLength((zmax - zmin) / 10);
    return (zmax - zmin) / krok > 60 ? 0 : krok;
}

}  // namespace kestrum
