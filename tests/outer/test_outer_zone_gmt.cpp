// Kestrum's side of scripts/compare-gmt.sh: the outer zone of one station over a whole grid,
// without curvature, every triangle summed. Run by the script only (a *Child.* case), with
// the grid, the station and the density in the environment; prints the correction.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "outer/OuterZone.h"

namespace kestrum {
namespace {

double Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::strtod(v, nullptr) : 0;
}

TEST(OuterZoneGmtChild, Compute) {
    const char* grid = std::getenv("KESTRUM_GMT_GRID");
    if (grid == nullptr) GTEST_SKIP() << "run by scripts/compare-gmt.sh";
    RegionalDem dem;
    ReadError err;
    ASSERT_TRUE(dem.Open(grid, 0, &err)) << err.Describe();
    const TDanePunktu st{1, Env("KESTRUM_GMT_X"), Env("KESTRUM_GMT_Y"), Env("KESTRUM_GMT_Z"),
                         Env("KESTRUM_GMT_ST")};
    OuterZoneSettings s;
    s.innerRadius = 0;
    s.outerRadius = 1e6;  // beyond every cell of the grid
    s.curvature = false;
    s.tolerance = 0;
    const OuterZoneResult r = ComputeOuterZone(dem, st, Env("KESTRUM_GMT_DENSITY"), s);
    std::printf("kestrum_mgal %.12g\n", r.mgal);
}

}  // namespace
}  // namespace kestrum
