// The physical constants of the correction, each written once, and the drop of the sphere
// below the station's plane that the curvature lowering takes from them.
#pragma once

namespace kestrum {

// Gravitational constant in the run's units: metres x g/cm3 into mGal.
inline constexpr double G = 0.006674;

// Mean radius of the Earth, metres: the sphere the curvature lowers the terrain onto.
inline constexpr double kEarthRadius = 6371000;

// How far the sphere of radius earthRadius falls below its tangent plane at the station, at
// the horizontal offset (dx, dy) from it.
inline double CurvatureDrop(double dx, double dy, double earthRadius) {
    return (dx * dx + dy * dy) / (2 * earthRadius);
}

// Where the terrain correction conventionally ends, metres from the station (the edge of the
// outermost of the classic zones): the outer zone's default and the Bullard B term's arc.
inline constexpr double kOuterRadius = 166735;

}  // namespace kestrum
