// The reduction terms against the defining values of GRS80 and hand sums of the series,
// their identities, and the limits at the equator, the pole and h = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gravity/Anomaly.h"
#include "gravity/BullardB.h"

#ifdef KESTRUM_HAVE_GEOGRAPHICLIB
#include <GeographicLib/NormalGravity.hpp>
#endif

namespace kestrum {
namespace {

TEST(NormalGravityTest, DefiningValuesOfGrs80) {
    struct Case {
        double lat, gamma, tolerance;
    };
    // Equator and pole: GRS80's defining normal gravities; 45 degrees: its tabulated
    // 9.806199203 m/s^2. Both hemispheres alike.
    const Case cases[] = {{0, 978032.67715, 1e-6},
                          {90, 983218.63685, 1e-4},
                          {-90, 983218.63685, 1e-4},
                          {45, 980619.9203, 1e-3},
                          {-45, 980619.9203, 1e-3}};
    for (const Case& c : cases)
        EXPECT_NEAR(NormalGravity(c.lat), c.gamma, c.tolerance) << c.lat;
}

#ifdef KESTRUM_HAVE_GEOGRAPHICLIB
// An independent implementation over the whole range of latitudes.
TEST(NormalGravityTest, AgreesWithGeographicLib) {
    const GeographicLib::NormalGravity& grs80 = GeographicLib::NormalGravity::GRS80();
    for (double lat = -90; lat <= 90; lat += 7.5)
        EXPECT_NEAR(NormalGravity(lat), grs80.SurfaceGravity(lat) * 1e5, 1e-4) << lat;
}
#endif

TEST(NormalGravityTest, HeightSeriesAndAtmosphere) {
    struct Case {
        double lat, h, gammaH, atmosphere;
    };
    // By hand: 978032.67715 - 0.3087691 * 1000 + 7.2125e-8 * 1e6 = 977723.980175 at the
    // equator; at the pole the gradient is 0.3087691 - 0.0004398 = 0.3083293, so
    // 983218.63685 - 308.3293 + 0.072125 = 982910.379675. The atmosphere: 0.874 - 0.099 +
    // 0.00356 = 0.77856 at 1000 m, 0.874 + 0.0495 + 0.00089 = 0.92439 at -500 m.
    const Case cases[] = {{0, 0, 978032.67715, 0.874},
                          {0, 1000, 977723.980175, 0.77856},
                          {90, 1000, 982910.379675, 0.77856},
                          {0, -500, 978032.67715 + 154.38455 + 0.01803125, 0.92439}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lat " << c.lat << " h " << c.h);
        EXPECT_NEAR(NormalGravityAt(c.lat, c.h), c.gammaH, 1e-4);
        EXPECT_NEAR(AtmosphericCorrection(c.h), c.atmosphere, 1e-9);
    }
}

TEST(FreeAirAnomalyTest, ObservedLessNormalPlusAtmosphere) {
    // A station observing exactly normal gravity at its height keeps the atmosphere's term.
    for (double lat : {0.0, 52.2, 90.0}) {
        for (double h : {0.0, 250.0, 3000.0}) {
            const double g = NormalGravityAt(lat, h);
            EXPECT_NEAR(FreeAirAnomaly(g, lat, h), AtmosphericCorrection(h), 1e-9);
            EXPECT_NEAR(FreeAirAnomaly(g + 12.5, lat, h), AtmosphericCorrection(h) + 12.5, 1e-9);
        }
    }
    // By hand at the equator, 1000 m: 977800 - 977723.980175 + 0.77856 = 76.798385.
    EXPECT_NEAR(FreeAirAnomaly(977800, 0, 1000), 76.798385, 1e-6);
}

TEST(BouguerCapTest, SlabPlusBullardB) {
    constexpr double kSlabPerMetre = 2 * std::numbers::pi * 0.006674;  // mGal per m, g/cm3
    EXPECT_EQ(BouguerCap(0, 2.67), 0.0);
    for (double h : {-300.0, 1.0, 1000.0, 4000.0}) {
        SCOPED_TRACE(h);
        const double slab = kSlabPerMetre * 2.67 * h;
        EXPECT_NEAR(BouguerCap(h, 2.67), slab + BullardB(h, 2.67), 1e-9);
        // The bending takes little from the slab: under 2 % even at 4 km.
        EXPECT_LT(std::abs(BouguerCap(h, 2.67) - slab), 0.02 * std::abs(slab));
    }
}

}  // namespace
}  // namespace kestrum
