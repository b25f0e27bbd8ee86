// The Bullard B term: the Bouguer slab bent onto the sphere out to a given arc.
#pragma once

#include "gravity/Constants.h"

namespace kestrum {

// The Bullard B term in mGal: the vertical attraction at the station, h metres above a
// sphere of radius earthRadius, of the spherical cap of thickness h reaching arc metres
// (along the sphere) from the station, less that of the Bouguer slab 2 pi G density h.
// For h < 0 the cap lies above the station, between it and the sphere.
double BullardB(double h, double density, double arc = kOuterRadius,
                double earthRadius = kEarthRadius);

}  // namespace kestrum
