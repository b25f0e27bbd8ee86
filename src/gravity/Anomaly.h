// The reduction of observed gravity to the complete Bouguer anomaly: normal gravity of
// GRS80, its change with height, the atmosphere's term and the Bouguer cap. Heights are of
// the measuring point above the ellipsoid, metres; gravity in mGal.
#pragma once

#include "gravity/Constants.h"

namespace kestrum {

// Normal gravity on the GRS80 ellipsoid at geodetic latitude latDeg (Somigliana's closed
// form).
double NormalGravity(double latDeg);

// Normal gravity h metres above the ellipsoid: the second-order series in h.
double NormalGravityAt(double latDeg, double h);

// The atmosphere's attraction that normal gravity counts and the station does not feel
// above it, h metres up.
double AtmosphericCorrection(double h);

// Observed gravity g less normal gravity at the measuring point, plus the atmosphere's term.
double FreeAirAnomaly(double g, double latDeg, double h);

// The spherical cap of thickness h and the given density out to arc metres from the
// station, seen from its top: the slab 2 pi G rho h plus the Bullard B term.
double BouguerCap(double h, double density, double arc = kOuterRadius,
                  double earthRadius = kEarthRadius);

}  // namespace kestrum
