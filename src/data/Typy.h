// Records shared by every stage: stations, terrain vertices, triangles and the small
// fixed arrays that carry one triangle through the attraction kernel.
#pragma once

#include <array>
#include <cstdint>

namespace kestrum {

// One gravity station: ground point (x, y, z) and instrument height st above it.
struct TDanePunktu {
    std::int32_t nr;
    double x;
    double y;
    double z;
    double st;
};

// One terrain vertex.
struct TTripleDouble {
    double x;
    double y;
    double z;
};

// Three vertex indices in record form; the triangle list holds the array form.
struct TTripleInteger {
    std::int32_t i1;
    std::int32_t i2;
    std::int32_t i3;
};

using Tmatrix3 = std::array<double, 3>;
using Tmatrix2 = std::array<double, 2>;
// One triangle: zero-based positions of its corners in the terrain vertex list.
using Tmatrix3int = std::array<std::int32_t, 3>;

inline constexpr double delta2 = 0.7071067811865476;  // sqrt(2)/2

// Eight unit directions, starting along +y and turning 45 degrees clockwise each row.
// Rows are numbered 1..8 as in the densification; row k is TabDelta[k - 1].
struct TDelta {
    double first;   // step in x
    double second;  // step in y
};
inline constexpr std::array<TDelta, 8> TabDelta{{
    {0.0, 1.0},
    {delta2, delta2},
    {1.0, 0.0},
    {delta2, -delta2},
    {0.0, -1.0},
    {-delta2, -delta2},
    {-1.0, 0.0},
    {-delta2, delta2},
}};

}  // namespace kestrum
