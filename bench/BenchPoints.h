// The points every mesher benchmark meshes, so that their times compare.
#pragma once

#include <vector>

#include "common/UniformPoints.h"
#include "data/Typy.h"

namespace kestrum::bench {

// n points spread uniformly over a square kilometre at map coordinates.
inline std::vector<TTripleDouble> UniformPoints(int n) {
    return testing::UniformPoints(n, 20240611, 638000.0, 5914000.0, 1000.0, 1000.0, 100.0, 300.0);
}

}  // namespace kestrum::bench
