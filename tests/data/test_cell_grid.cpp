/*
 * Checks that CellGrid<int> sorts points into square cells that start at the lowest x and y of the
 * points, as a row-major array. The cell size starts at the requested one and doubles until the
 * grid fits in the allowed number of cells. Every point's entry must land exactly once in the cell
 * that CellOf names, in ascending entry order, and each row's cells must read back as one run
 * through InRow. CellOf pulls outside and infinite coordinates onto the edge cells. Cover clips a
 * box to a block of cells. Inputs that admit no grid make Build fail and leave HasCells false,
 * even after an earlier successful build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "common/SplitMix.h"
#include "data/CellGrid.h"

namespace kestrum {
namespace {

using testing::SplitMix;

struct P {
    double x, y;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Entry k of every grid here is the number k of its point.
bool Build(CellGrid<int>& g, const std::vector<P>& pts, double size, double maxCells) {
    // The accessor returns a reference into pts, and the entry stored for point k is k itself, so
    // anything read back from In or InRow can index pts directly.
    return g.Build(
        pts.size(), [&](std::size_t k) -> const P& { return pts[k]; },
        [](std::size_t k) { return static_cast<int>(k); }, size, maxCells);
}

// The floor plus one on each axis gives a point lying exactly on the far edge its own cell. For
// example, 100 by 60 at size 10 needs 11 * 7 = 77 cells, which fits the 1000 allowed in "cells as
// asked", so that case keeps size 10.
double Cells(double w, double h, double size) {
    return (std::floor(w / size) + 1) * (std::floor(h / size) + 1);
}

TEST(CellGridTest, SmallestDoubledSizeThatFitsAndEveryEntryInItsCell) {
    const struct {
        const char* name;
        double x0, y0, w, h;  // where the points lie
        double size, maxCells;
    } cases[] = {
        {"cells as asked", 0, 0, 100, 60, 10, 1000},
        {"cells doubled", -50, 20, 1000, 10, 1, 64},
        {"map coordinates", 487000, 5823000, 2000, 2000, 7.5, 500},
        {"one cell", 3, 4, 1, 1, 1e6, 16},
    };
    // In "cells doubled" the extent is a little under 1000 by 10 and starts from size 1. Size 16
    // gives 63 * 1 cells, which fits 64, while size 8 already needs at least 125 columns, so the
    // expected size is 16.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same seed for every case makes each run repeatable.
        SplitMix rng(11);
        std::vector<P> pts;
        for (int i = 0; i < 400; ++i)
            pts.push_back({c.x0 + rng.Uniform(0, c.w), c.y0 + rng.Uniform(0, c.h)});
        // Index 400 copies point 17, so that cell must hold 17 and then 400. The count check below
        // also sees both entries.
        pts.push_back(pts[17]);  // a point twice: both entries, in order
        CellGrid<int> g;
        ASSERT_TRUE(Build(g, pts, c.size, c.maxCells));

        // The extent is recomputed here independently of the grid, so the origin and cell counts
        // are checked against the raw points.
        double xmin = pts[0].x, xmax = xmin, ymin = pts[0].y, ymax = ymin;
        for (const P& p : pts) {
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
        EXPECT_EQ(g.X0(), xmin);
        EXPECT_EQ(g.Y0(), ymin);
        const double w = xmax - xmin, h = ymax - ymin;
        // The log2 of the size ratio must be a whole number, so the size is the requested size
        // times a power of two, with zero doublings allowed.
        const double doublings = std::log2(g.Size() / c.size);
        EXPECT_EQ(doublings, std::round(doublings));
        EXPECT_LE(Cells(w, h, g.Size()), c.maxCells);
        // Minimality only applies when a doubling happened: half the chosen size must overflow
        // maxCells.
        if (g.Size() > c.size) {
            EXPECT_GT(Cells(w, h, g.Size() / 2), c.maxCells);
        }
        EXPECT_EQ(g.Nx(), static_cast<long long>(std::floor(w / g.Size())) + 1);
        EXPECT_EQ(g.Ny(), static_cast<long long>(std::floor(h / g.Size())) + 1);

        std::vector<int> seen(pts.size(), 0);
        for (std::size_t cell = 0; cell < g.Cells(); ++cell) {
            int last = -1;
            for (const int k : g.In(cell)) {
                const P& p = pts[static_cast<std::size_t>(k)];
                // A point's column and row come from the same floor of offset over size. The index
                // is row * Nx + column, so both this formula and CellOf must agree with the cell
                // the entry was found in.
                const auto cx = static_cast<long long>(std::floor((p.x - g.X0()) / g.Size()));
                const auto cy = static_cast<long long>(std::floor((p.y - g.Y0()) / g.Size()));
                EXPECT_EQ(static_cast<long long>(cell), cy * g.Nx() + cx) << "point " << k;
                EXPECT_EQ(g.CellOf(p.x, p.y), cell) << "point " << k;
                // Entries within a cell must keep the order of the points, which is why the
                // duplicate must follow point 17.
                EXPECT_GT(k, last) << "cell " << cell;
                last = k;
                ++seen[static_cast<std::size_t>(k)];
            }
        }
        // Each entry appears exactly once across all cells: none is lost and none is repeated.
        EXPECT_EQ(seen, std::vector<int>(pts.size(), 1));
        // A row's cells are one run of entries.
        for (long long y = 0; y < g.Ny(); ++y) {
            std::vector<int> cells;
            for (long long x = 0; x < g.Nx(); ++x) {
                const auto in = g.In(static_cast<std::size_t>(y * g.Nx() + x));
                cells.insert(cells.end(), in.begin(), in.end());
            }
            // InRow across columns 0 to Nx - 1 must equal the row's cells concatenated left to
            // right, so entries are stored row-major and contiguous.
            const auto row = g.InRow(y, 0, g.Nx() - 1);
            EXPECT_EQ(std::vector<int>(row.begin(), row.end()), cells) << "row " << y;
        }
    }
}

// A 4 x 3 grid of cells 10 wide from (100, 200).
CellGrid<int> FourByThree() {
    CellGrid<int> g;
    // The extent is 35 by 25 at size 10, so floor plus one gives 4 columns and 3 rows. That is 12
    // cells, well under 100, so no doubling occurs.
    EXPECT_TRUE(Build(g, {{100, 200}, {135, 225}}, 10, 100));
    EXPECT_EQ(g.Nx(), 4);
    EXPECT_EQ(g.Ny(), 3);
    return g;
}

TEST(CellGridTest, CellOfPointsOnBordersOutsideAndWithoutPlace) {
    const CellGrid<int> g = FourByThree();
    // The index is row * 4 + column. A coordinate on a border belongs to the higher cell, so 110
    // starts column 1 and 220 starts row 2. Anything past an edge, including infinities, is
    // clamped to the nearest edge cell, and NaN lands in cell 0.
    const struct {
        const char* name;
        double x, y;
        std::size_t cell;
    } cases[] = {
        {"origin", 100, 200, 0},
        {"on a border: the upper cell", 110, 220, 2 * 4 + 1},
        {"just below a border", std::nextafter(110.0, 0.0), 200, 0},
        {"far corner", 135, 225, 2 * 4 + 3},
        {"left of and below the grid", -1e9, 150, 0},
        {"right of and above the grid", 1e9, 1e9, 2 * 4 + 3},
        {"infinite", kInf, -kInf, 3},
        {"no place", kNaN, kNaN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.CellOf(c.x, c.y), c.cell) << c.name;
}

TEST(CellGridTest, CoverClipsABoxToTheGrid) {
    const CellGrid<int> g = FourByThree();
    // The grid spans x 100 to 140 and y 200 to 230. For "over the right edge", x 138 to 160 clips
    // to column 3, and y 200 to 210 takes rows 0 and 1 because 210 begins row 1. A box starting at
    // 141 lies past x 140 and so misses the grid.
    const struct {
        const char* name;
        double xlo, xhi, ylo, yhi;
        bool touches;
        CellBlock cells;
    } cases[] = {
        {"inside", 112, 127, 201, 209, true, {1, 2, 0, 0}},
        {"round the whole grid", 0, 1000, -5, 1e300, true, {0, 3, 0, 2}},
        {"infinite", -kInf, kInf, -kInf, kInf, true, {0, 3, 0, 2}},
        {"edges on borders", 110, 120, 220, 230, true, {1, 2, 2, 2}},
        {"left of the grid", 0, 99, 200, 210, false, {}},
        {"over the right edge", 138, 160, 200, 210, true, {3, 3, 0, 1}},
        {"beyond the last cell", 141, 160, 200, 210, false, {}},
        {"below the grid", 100, 110, 150, 199.9, false, {}},
        {"undefined", kNaN, 120, 200, 210, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The block is prefilled with -1 so a hit proves Cover wrote every field. On a miss the
        // block is not inspected.
        CellBlock b{-1, -1, -1, -1};
        ASSERT_EQ(g.Cover(c.xlo, c.xhi, c.ylo, c.yhi, b), c.touches);
        if (!c.touches) continue;
        EXPECT_EQ(b.x0, c.cells.x0);
        EXPECT_EQ(b.x1, c.cells.x1);
        EXPECT_EQ(b.y0, c.cells.y0);
        EXPECT_EQ(b.y1, c.cells.y1);
        // Count must be the product of the inclusive column and row spans.
        EXPECT_EQ(b.Count(), (c.cells.x1 - c.cells.x0 + 1) * (c.cells.y1 - c.cells.y0 + 1));
    }
}

TEST(CellGridTest, NoCellsWhereNoneCanBeLaid) {
    const struct {
        const char* name;
        std::vector<P> pts;
        double size;
    } cases[] = {
        {"no points", {}, 1},
        {"size 0", {{0, 0}, {1, 1}}, 0},
        {"negative size", {{0, 0}, {1, 1}}, -1},
        {"undefined size", {{0, 0}, {1, 1}}, kNaN},
        {"extent beyond a double", {{-1e308, 0}, {1e308, 0}}, 1},
        {"infinite point", {{0, 0}, {kInf, 0}}, 1},
        {"first point without place", {{kNaN, 0}, {1, 1}}, 1},
    };
    for (const auto& c : cases) {
        CellGrid<int> g;
        // Each case must fail and also leave no cells behind: no points, a size that is not
        // positive or is NaN, an extent whose width overflows a double, or a first point that is
        // infinite or NaN.
        EXPECT_FALSE(Build(g, c.pts, c.size, 100)) << c.name;
        EXPECT_FALSE(g.HasCells()) << c.name;
    }
    // A later point without place does not spoil the box; it is kept in the first cell.
    CellGrid<int> g;
    // The box comes from the finite points, 0 to 30, so 4 by 4 cells. The NaN point is filed in
    // cell 0 after point 0.
    ASSERT_TRUE(Build(g, {{0, 0}, {kNaN, 5}, {30, 30}}, 10, 100));
    ASSERT_EQ(g.In(0).size(), 2u);
    EXPECT_EQ(g.In(0)[1], 1);
    // Rebuilt without place, the grid forgets its earlier cells.
    EXPECT_FALSE(Build(g, {}, 10, 100));
    EXPECT_FALSE(g.HasCells());
}

}  // namespace
}  // namespace kestrum
