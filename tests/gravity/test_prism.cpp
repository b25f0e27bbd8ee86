// The prism pair of one terrain triangle: the sign of the rock around the station.
#include <gtest/gtest.h>

#include "data/Typy.h"
#include "gravity/Prism.h"

namespace kestrum {
namespace {

// Level triangles at a few heights around a station whose ground lies at 100 and whose
// instrument stands 1.2 above it: terrain at the ground height cancels exactly, hills and
// valleys add, and terrain less than twice the instrument height above the ground takes
// away (its own prism is then the nearer one). The density's sign turns the sum over.
TEST(PrismPairTest, SignFollowsTheTerrainAroundTheStation) {
    struct Case {
        const char* name;
        double height;  // of the level triangle
        int sign;       // of the pair for a positive density
    };
    struct Triangle {
        Tmatrix3 x, y;
    };
    const Triangle triangles[] = {{{-10, 10, 0}, {-10, -10, 15}},  // round the station
                                  {{5, 20, 5}, {5, 5, 20}}};       // to one side
    const Case cases[] = {{"at the ground", 100, 0},
                          {"hill", 130, 1},
                          {"valley", 70, 1},
                          {"step up within twice the instrument height", 101, -1}};
    for (const Triangle& t : triangles) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Tmatrix3 z{c.height, c.height, c.height};
            double pair = 0, negated = 0;
            AddPrismPair(t.x, t.y, z, 0, 0, 101.2, 100, 2.67, pair);
            AddPrismPair(t.x, t.y, z, 0, 0, 101.2, 100, -2.67, negated);
            EXPECT_EQ((pair > 0) - (pair < 0), c.sign) << pair;
            EXPECT_EQ(negated, -pair);
        }
    }
}

}  // namespace
}  // namespace kestrum
