// Water over the terrain: the prism pair and the water's prisms over a ring of level
// triangles, against the closed form of a vertical annulus seen on its axis.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "data/Typy.h"
#include "gravity/Constants.h"
#include "gravity/Prism.h"

namespace kestrum {
namespace {

constexpr double kPi = std::numbers::pi;

// The attraction (per unit density, times G) on the axis of the annulus r1..r2 filled
// between the depths h1 and h2 on one side of the point: 2 pi G [sqrt(r2^2 + h1^2) -
// sqrt(r1^2 + h1^2) - sqrt(r2^2 + h2^2) + sqrt(r1^2 + h2^2)].
double Annulus(double r1, double r2, double h1, double h2) {
    const auto s = [](double r, double h) { return std::sqrt(r * r + h * h); };
    return 2 * kPi * G * (s(r2, h1) - s(r1, h1) - s(r2, h2) + s(r1, h2));
}

// The basin r1..r2 around a station at the origin (ground and instrument at height 0),
// its level bottom at -depth and water up to surface; the land around it at 0. The rings'
// corners lie on the circles, so the rings of n sides stand for the annulus to about
// (pi / n)^2.
struct Sums {
    double dry = 0, water = 0;
};
Sums RingSums(double r1, double r2, double depth, double surface, double rot, double rotWater) {
    constexpr int n = 2000;
    Sums s;
    const Tmatrix3 bottom{-depth, -depth, -depth};
    const Tmatrix3 ww{surface, surface, surface};
    const auto add = [&](const Tmatrix3& x, const Tmatrix3& y) {
        AddPrismPair(x, y, bottom, 0, 0, 0, 0, rot, s.dry);
        AddWaterPrisms(x, y, bottom, ww, 0, 0, 0, rotWater, s.water);
    };
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n, b = 2 * kPi * (k + 1) / n;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        add({r2 * ca, r2 * cb, r1 * cb}, {r2 * sa, r2 * sb, r1 * sb});
        if (r1 > 0) add({r2 * ca, r1 * cb, r1 * ca}, {r2 * sa, r1 * sb, r1 * sa});
    }
    s.dry *= G;
    s.water *= G;
    return s;
}

// Below the plane water takes rock's place with the contrast rot - rotWater; above the
// plane it is taken away like rock of rotWater; under the surface of a lower lake the
// air between it and the plane is filled with rot.
TEST(WaterPrismsTest, BasinsAgainstTheAnnulusOnItsAxis) {
    constexpr double rot = 2.67, rw = 1.03, d = 12;
    struct Case {
        const char* name;
        double r1, r2, surface;
        double expected;  // dry + water
    };
    const Case cases[] = {
        {"lake to the brim round a station on it (cylinder)", 0, 300, 0,
         (rot - rw) * Annulus(0, 300, 0, d)},
        {"ring lake to the brim", 40, 300, 0, (rot - rw) * Annulus(40, 300, 0, d)},
        {"surface 5 m below the plane", 40, 300, -5,
         rot * Annulus(40, 300, 0, d) - rw * Annulus(40, 300, 5, d)},
        {"surface 7 m above the plane", 40, 300, 7,
         (rot - rw) * Annulus(40, 300, 0, d) + rw * Annulus(40, 300, 0, 7)},
        {"surface below the bottom: dry", 40, 300, -20, rot * Annulus(40, 300, 0, d)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sums s = RingSums(c.r1, c.r2, d, c.surface, rot, rw);
        EXPECT_NEAR(s.dry, rot * Annulus(c.r1, c.r2, 0, d), 1e-5 * std::fabs(s.dry));
        EXPECT_NEAR(s.dry + s.water, c.expected, 1e-5 * std::fabs(c.expected));
    }
}

// A triangle with one corner above the surface holds water only over the others: its
// water lies between the prisms of the triangle clipped at the surface and of the whole.
TEST(WaterPrismsTest, CornerAboveTheSurfaceHoldsNoWater) {
    const Tmatrix3 x{30, 60, 40}, y{-10, 0, 25};
    const auto water = [&](const Tmatrix3& z) {
        double w = 0;
        AddWaterPrisms(x, y, z, {0, 0, 0}, 0, 0, 5, 1.0, w);
        return w;
    };
    const double shore = water({-4, -4, 3});
    const double under = water({-4, -4, 0});  // the same corner at the surface
    EXPECT_EQ(shore, under);
    EXPECT_NE(shore, 0);
    EXPECT_EQ(water({1, 2, 3}), 0);
}

}  // namespace
}  // namespace kestrum
