// Points spread uniformly over a rectangle, with heights in a band, from a seed: the same set
// on every run, for the tests and the benchmarks alike.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "data/Typy.h"

namespace kestrum::testing {

inline std::vector<TTripleDouble> UniformPoints(int n, std::uint64_t seed, double x0, double y0,
                                                double width, double height, double zLow = 100,
                                                double zHigh = 150) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<TTripleDouble> pts;
    pts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = x0 + width * u(rng);
        const double y = y0 + height * u(rng);
        pts.push_back(TTripleDouble{x, y, zLow + (zHigh - zLow) * u(rng)});
    }
    return pts;
}

}  // namespace kestrum::testing
