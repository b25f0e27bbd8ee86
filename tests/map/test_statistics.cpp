// The numbers behind the map's scales: the colour scale of the corrections with its
// outliers, quartiles, round ticks and lengths, the contour interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "map/MapStatistics.h"

namespace kestrum {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ScaleCase {
    const char* name;
    std::vector<double> corrections;
    std::vector<bool> withoutTriangles;
    double low, high;  // NaN: only finite and in order
    bool diverging;
    std::vector<std::size_t> outliers;
    double min = kNaN, max = kNaN;  // of the corrections summed; NaN: not checked
};

const ScaleCase kScales[] = {
    {"one sign", {0.12, 0.31, 0.05, 0.44, 0.9, 0.27}, {}, 0.05, 0.9, false, {}, 0.05, 0.9},
    // The scale spans the ordinary corrections only, so they keep their contrast.
    {"outliers at both ends",
     {1.0, 1.1, 0.9, 1.05, 0.95, 1.02, 6.0, 0.98, -2.0, 1.04},
     {},
     0.9,
     1.1,
     false,
     {6, 8},
     -2.0,
     6.0},
    // Quartiles all equal: only the one different value stands out, and the rest, all
    // alike, take a narrow band around their value.
    {"equal quartiles", {0.2, 0.2, 0.2, 0.2, 0.2, 0.7}, {}, 0.18, 0.22, false, {5}, 0.2, 0.7},
    {"five are enough", {0.2, 0.2, 0.7, 0.2, 0.2}, {}, 0.18, 0.22, false, {2}},
    // Quartiles 2.25 and 6.75: the far fence lies at 20.25, the near one would at 13.5.
    {"inside the far fence", {0, 1, 2, 3, 4, 5, 6, 7, 8, 20}, {}, 0, 20, false, {}},
    {"past the far fence", {0, 1, 2, 3, 4, 5, 6, 7, 8, 21}, {}, 0, 8, false, {9}, 0, 21},
    {"four are too few for outliers", {0.2, 0.2, 0.2, 9.0}, {}, 0.2, 9.0, false, {}},
    // The ends are the extreme corrections even though they differ in size.
    {"both signs", {-0.4, -0.1, 0.0, 0.2, 0.8, 0.5}, {}, -0.4, 0.8, true, {}},
    // A station without triangles summed nothing: its 0 would stretch the scale down...
    {"a zero stretches the scale",
     {0.5, 0.7, 0.3, 0.9, 0.0, 0.6, 0.4, 0.8},
     {},
     0.0,
     0.9,
     false,
     {}},
    {"a zero without triangles, left out of the scale",
     {0.5, 0.7, 0.3, 0.9, 0.0, 0.6, 0.4, 0.8},
     {false, false, false, false, true},
     0.3,
     0.9,
     false,
     {},
     0.3,
     0.9},
    // ...or count as an outlier.
    {"a zero is an outlier",
     {1.0, 1.1, 0.9, 1.05, 0.0, 1.02, 0.98, 0.95},
     {},
     0.9,
     1.1,
     false,
     {4},
     0.0,
     1.1},
    {"a zero without triangles, no outlier",
     {1.0, 1.1, 0.9, 1.05, 0.0, 1.02, 0.98, 0.95},
     {false, false, false, false, true},
     0.9,
     1.1,
     false,
     {},
     0.9,
     1.1},
    // Equal corrections: none is an outlier and all take the middle colour.
    {"all equal", {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, {}, 0.27, 0.33, false, {}, 0.3, 0.3},
    {"one correction", {0.25}, {}, 0.225, 0.275, false, {}, 0.25, 0.25},
    {"zeros", {0.0, 0.0}, {}, -1e-3, 1e-3, true, {}},
    {"not finite", {kNaN, 0.1, kInf, 0.3}, {}, 0.1, 0.3, false, {}, 0.1, 0.3},
    {"run stopped early", {0.1, 0.2}, {}, 0.1, 0.2, false, {}},
    {"nothing", {}, {}, kNaN, kNaN, false, {}},
    {"nothing summed", {0.0, 0.0}, {true, true}, kNaN, kNaN, false, {}},
};

TEST(CorrectionScale, RangeKindAndOutliers) {
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(c.name);
        const CorrectionScale s = ScaleOf(c.corrections, c.withoutTriangles);
        EXPECT_TRUE(std::isfinite(s.low) && std::isfinite(s.high));
        EXPECT_GT(s.high, s.low);
        if (!std::isnan(c.low)) {
            EXPECT_NEAR(s.low, c.low, 1e-12);
            EXPECT_NEAR(s.high, c.high, 1e-12);
        }
        EXPECT_EQ(s.diverging, c.diverging);
        ASSERT_EQ(s.outliers.size(), c.corrections.size());
        std::vector<std::size_t> outliers;
        for (std::size_t i = 0; i < s.outliers.size(); ++i) {
            if (s.outliers[i]) outliers.push_back(i);
        }
        EXPECT_EQ(outliers, c.outliers);
        if (!std::isnan(c.min)) {
            EXPECT_EQ(s.min, c.min);
            EXPECT_EQ(s.max, c.max);
        }
    }
}

TEST(Quantile, LinearBetweenOrderStatistics) {
    const std::vector<double> four = {1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(Quantile(four, 0), 1);
    EXPECT_DOUBLE_EQ(Quantile(four, 0.25), 1.75);
    EXPECT_DOUBLE_EQ(Quantile(four, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(Quantile(four, 0.75), 3.25);
    EXPECT_DOUBLE_EQ(Quantile(four, 1), 4);
    EXPECT_DOUBLE_EQ(Quantile({7}, 0.25), 7);
    EXPECT_DOUBLE_EQ(Quantile({0, 10}, 0.3), 3);
}

TEST(RoundTicks, StepsOfOneTwoOrFive) {
    const struct {
        const char* name;
        double from, to;
        int count;
        std::vector<double> ticks;
    } cases[] = {
        {"corrections", 0.0139, 0.309, 6, {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}},
        {"through zero", -1.3, 2.7, 4, {-1, 0, 1, 2}},
        {"coordinates",
         1756512.25,
         1757112.25,
         5,
         {1756600, 1756700, 1756800, 1756900, 1757000, 1757100}},
        {"ends on ticks", 0.0, 1.0, 5, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {"reversed", 10.0, 0.0, 2, {0, 5, 10}},
        {"one value", 5.0, 5.0, 4, {5}},
        {"not a number", kNaN, 1.0, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> ticks = RoundTicks(c.from, c.to, c.count);
        ASSERT_EQ(ticks.size(), c.ticks.size());
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9 * std::max(1.0, std::abs(c.ticks[i])));
    }
}

TEST(DecimalsOf, ShowEveryTickOfTheStep) {
    const struct {
        double step;
        int decimals;
    } cases[] = {{0.05, 2},   {0.2, 1}, {1, 0},    {100, 0},  {0.001, 3},
                 {1e-20, 12}, {0, 0},   {-0.1, 0}, {kNaN, 0}, {kInf, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DecimalsOf(c.step), c.decimals) << c.step;
}

TEST(RoundLength, OneTwoOrFiveAtMost) {
    const struct {
        double target, length;
    } cases[] = {{0.07, 0.05}, {1, 1}, {3.2, 2}, {9.99, 5}, {20, 20},
                 {4999, 2000}, {0, 0}, {-1, 0},  {kInf, 0}, {kNaN, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundLength(c.target), c.length) << c.target;
}

TEST(ContourIntervalOf, AboutATenthOfTheRange) {
    const struct {
        double zmin, zmax, interval;
    } cases[] = {{100, 132, 2},
                 {120, 159, 2},
                 {0, 1000, 100},
                 {0, 0.5, 0.05},
                 // Level, upside down or unknown ground has no contours.
                 {120, 120, 0},
                 {200, 100, 0},
                 {kNaN, 10, 0},
                 {0, kInf, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ContourIntervalOf(c.zmin, c.zmax), c.interval) << c.zmin << " " << c.zmax;
}

}  // namespace
}  // namespace kestrum
