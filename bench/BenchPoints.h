// The points every mesher benchmark meshes, so that their times compare.
#pragma once

#include <random>
#include <vector>

#include "data/Typy.h"

namespace kestrum::bench {

// n points spread uniformly over a square kilometre at map coordinates.
inline std::vector<TTripleDouble> UniformPoints(int n) {
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> x(638000.0, 639000.0);
    std::uniform_real_distribution<double> y(5914000.0, 5915000.0);
    std::uniform_real_distribution<double> z(100.0, 300.0);
    std::vector<TTripleDouble> pts(static_cast<std::size_t>(n));
    for (auto& p : pts) {
        p.x = x(rng);
        p.y = y(rng);
        p.z = z(rng);
    }
    return pts;
}

}  // namespace kestrum::bench
