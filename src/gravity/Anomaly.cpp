/*
 * Computes the gravity reduction's terms as plain functions. Normal gravity is taken on the
 * ellipsoid and then carried up to height h; with the atmosphere's term it gives the free-air
 * anomaly. The Bouguer cap adds BullardB's curvature term to the flat slab.
 */
#include "gravity/Anomaly.h"

#include <cmath>

#include "gravity/BullardB.h"

namespace kestrum {

namespace {
constexpr double kPi = 3.14159265358979323846;

double SinSquared(double latDeg) {
    const double s = std::sin(latDeg * kPi / 180);
    return s * s;
}
}  // namespace

double NormalGravity(double latDeg) {
    // GRS80: gravity at the equator, Somigliana's k and the first eccentricity squared.
    constexpr double kEquator = 978032.67715;
    constexpr double kSomigliana = 0.001931851353;
    constexpr double kE2 = 0.00669438002290;
    const double s2 = SinSquared(latDeg);
    return kEquator * (1 + kSomigliana * s2) / std::sqrt(1 - kE2 * s2);
}

double NormalGravityAt(double latDeg, double h) {
    // At h = 0 both height terms vanish, so this equals NormalGravity(latDeg), and FreeAirAnomaly
    // becomes g - NormalGravity(latDeg) + 0.874.
    return NormalGravity(latDeg) - (0.3087691 - 0.0004398 * SinSquared(latDeg)) * h +
           7.2125e-8 * h * h;
}

double AtmosphericCorrection(double h) {
    return 0.874 - 9.9e-5 * h + 3.56e-9 * h * h;
}

double FreeAirAnomaly(double g, double latDeg, double h) {
    return g - NormalGravityAt(latDeg, h) + AtmosphericCorrection(h);
}

double BouguerCap(double h, double density, double arc, double earthRadius) {
    return 2 * kPi * G * density * h + BullardB(h, density, arc, earthRadius);
}

}  // namespace kestrum
