/*
 * Derives the colour scale for station corrections and round numbers for ticks, scale lengths and
 * contour intervals. ScaleOf sorts the finite corrections of stations with triangles and gets
 * quartiles from that sorted list through Quantile. Values more than three interquartile ranges
 * beyond the quartiles become outliers, and the rest span low to high. The tick, length and
 * interval helpers each choose 1, 2 or 5 times a power of ten.
 */
#include "map/MapStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kestrum {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// Interpolates linearly between neighbouring ranks, so s must be sorted and non-empty. For
// example, s = {1,2,4,8} with q = 0.25 gives h = 0.75 and a result of 1 + 0.75·(2−1) = 1.75.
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
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) {
        if (summed(i)) values.push_back(corrections[i]);
    }
    std::sort(values.begin(), values.end());
    if (values.empty()) return s;
    s.min = values.front();
    s.max = values.back();
    double lo = -kInf, hi = kInf;
    // With fewer than five values the fences stay infinite, so no station is an outlier.
    if (values.size() >= 5) {
        const double q1 = Quantile(values, 0.25), q3 = Quantile(values, 0.75);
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
        const double v = std::isfinite(s.low) ? s.low : values[values.size() / 2];
        // The band is ten percent either side of the value: v = 20 gives 18 to 22, while v = 0
        // gives ±0.001.
        const double d = std::max(std::abs(v) * 0.1, 1e-3);
        s.low = v - d;
        s.high = v + d;
    }
    s.diverging = s.low < 0 && s.high > 0;
    return s;
}

int DecimalsOf(double step) {
    if (!(step > 0) || !std::isfinite(step)) return 0;
    // The small offset keeps exact powers of ten from rounding up a decimal: 0.05 gives 2, and
    // steps of 1 or more give 0.
    const int m = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return std::clamp(m, 0, 12);
}

std::vector<double> RoundTicks(double from, double to, int count) {
    std::vector<double> t;
    if (!std::isfinite(from) || !std::isfinite(to)) return t;
    if (from > to) std::swap(from, to);
    if (!(to > from)) {
        t.push_back(from);
        return t;
    }
    count = std::max(count, 1);
    double step = (to - from) / count;
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    double m = step / power;
    // For 0 to 37 with count 5, step 7.4 has power 1, m rounds to 5, and the ticks are 0, 5, …,
    // 35.
    m = m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10;
    step = m * power;
    const double eps = step * 1e-9;
    const double first = std::ceil((from - eps) / step);
    for (double k = first;; ++k) {
        double v = k * step;
        if (v > to + eps) break;
        // This snaps a product that lands next to zero to exactly zero.
        if (std::abs(v) < eps) v = 0;
        t.push_back(v);
        if (t.size() > 1000) break;
    }
    return t;
}

// Returns the largest of 5, 2 or 1 times a power of ten not above the target: 730 gives 500 and
// 180 gives 100.
double RoundLength(double target) {
    if (!(target > 0) || !std::isfinite(target)) return 0;
    const double power = std::pow(10.0, std::floor(std::log10(target)));
    for (double m : {5.0, 2.0, 1.0}) {
        if (m * power <= target) return m * power;
    }
    return power;
}

double ContourIntervalOf(double zmin, double zmax) {
    if (!(zmax > zmin)) return 0;
    // A tenth of the range, rounded down, so 0 to 950 gives 50.
    const double step = RoundLength((zmax - zmin) / 10);
    return (zmax - zmin) / step > 60 ? 0 : step;
}

}  // namespace kestrum
