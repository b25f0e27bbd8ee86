// The regional raster in the layouts users bring: striped or tiled GeoTIFF, compressed or
// not, strips of odd heights, ESRI ASCII grids however their text is laid out, a VRT mosaic.
// The outer zones are the same numbers from each, whichever share of the raster the
// pyramid's pass holds at once, and when the pyramid comes from its file and threads read
// the raster at once; a raster in full-width strips gives its tiles from bands read once for
// the tiles across.
#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/Said.h"
#include "common/TempDir.h"
#include "common/TestRasters.h"
#include "outer/OuterZone.h"
#include "outer/RegionalDemState.h"

namespace kestrum {
namespace {

using testing::Grid;
using testing::TempDir;
using testing::WriteAsciiGrid;
using testing::WriteRaster;

constexpr int kColumns = 700, kRows = 600;  // several tile columns and rows, the last partial
// Rows of tiles, each a band of a striped raster.
constexpr int kTileRows = (kRows - 1 + outer::kTile - 1) / outer::kTile;

// Heights that differ from cell to cell, quarters of a metre, so that float, text and every
// compression hold them exactly; a few nodata cells.
Grid Rough() {
    Grid g;
    g.columns = kColumns;
    g.rows = kRows;
    g.gt = {500000, 30, 0, 6000000, 0, -30};
    g.type = GDT_Float32;
    g.nodata = -9999;
    std::uint64_t k = 777;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            k = k * 6364136223846793005ULL + 1442695040888963407ULL;
            g.z.push_back(300 + 0.25 * (i - j / 2 + static_cast<double>(k >> 54)));
        }
    for (auto [i, j] : {std::pair{3, 4}, {256, 256}, {500, 300}, {699, 599}})
        g.At(i, j) = -9999;
    return g;
}

// The piece [c0, c0 + w) x [r0, r0 + h) of g as a grid of its own.
Grid Piece(const Grid& g, int c0, int r0, int w, int h) {
    Grid p = g;
    p.columns = w;
    p.rows = h;
    p.gt[0] = g.gt[0] + c0 * g.gt[1];
    p.gt[3] = g.gt[3] + r0 * g.gt[5];
    p.z.clear();
    for (int j = r0; j < r0 + h; ++j)
        for (int i = c0; i < c0 + w; ++i)
            p.z.push_back(g.At(i, j));
    return p;
}

// Four tiled pieces of unequal size side by side, as one VRT.
std::string Mosaic(const TempDir& dir, const Grid& g) {
    std::vector<std::string> names;
    const int cs[] = {0, 300, kColumns}, rs[] = {0, 350, kRows};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            names.push_back(
                WriteRaster(dir, "piece" + std::to_string(a) + std::to_string(b) + ".tif",
                            Piece(g, cs[a], rs[b], cs[a + 1] - cs[a], rs[b + 1] - rs[b]), "GTiff",
                            {"TILED=YES", "BLOCKXSIZE=128", "BLOCKYSIZE=128", "COMPRESS=DEFLATE"}));
    std::vector<const char*> sources;
    for (const auto& n : names)
        sources.push_back(n.c_str());
    const std::string path = dir.File("mosaic.vrt");
    GDALDatasetH vrt = GDALBuildVRT(path.c_str(), static_cast<int>(sources.size()), nullptr,
                                    sources.data(), nullptr, nullptr);
    EXPECT_NE(vrt, nullptr);
    if (vrt != nullptr) GDALClose(vrt);
    return path;
}

// The same heights stored as doubles.
Grid Doubles(Grid g) {
    g.type = GDT_Float64;
    return g;
}

struct Zones {
    std::vector<double> mgal;
    RegionalDem::TileCounts tiles;
    bool loaded = false;  // the pyramid came from its file
};

// Stations at the corners of tiles and in the partial last ones, so that their near ground
// spans tiles across and down; one after another, or all at once on threads.
Zones Compute(const std::string& path, std::size_t buildCells, const std::string& cache = "",
              bool threads = false) {
    RegionalDem dem;
    dem.SetBuildCells(buildCells);
    ReadError err;
    EXPECT_TRUE(dem.Open(path, 0, &err, cache)) << kestrum::testing::Polish(err.Describe());
    OuterZoneSettings s;
    s.innerRadius = 100;
    s.outerRadius = 8000;
    Zones out;
    const std::vector<std::pair<double, double>> at = {{500000 + 256 * 30, 6000000 - 256 * 30},
                                                       {500000 + 512 * 30 + 15, 6000000 - 100 * 30},
                                                       {500000 + 650 * 30, 6000000 - 560 * 30},
                                                       {500000 + 40 * 30, 6000000 - 520 * 30}};
    out.mgal.resize(at.size());
    const auto station = [&](std::size_t k) {
        const TDanePunktu st{static_cast<int>(k) + 1, at[k].first, at[k].second, 420, 1.0};
        out.mgal[k] = ComputeOuterZone(dem, st, 2.67, s).mgal;
    };
    if (threads) {
        tbb::parallel_for(std::size_t{0}, at.size(), station);
    } else {
        for (std::size_t k = 0; k < at.size(); ++k)
            station(k);
    }
    out.tiles = dem.Tiles();
    out.loaded = dem.PyramidLoaded();
    return out;
}

// Rough's values in the text of many writers: rows over lines of 7 values, CR LF, tabs,
// signs, exponents, trailing zeros.
std::string Scattered(const TempDir& dir, const Grid& g) {
    return WriteAsciiGrid(
        dir, "scattered.asc", g,
        [&](int i, int j) {
            const char* form[] = {"%+.6g", "%.4e", "%.5f", "%g"};
            char b[40];
            std::snprintf(b, sizeof b, form[(i + 3 * j) % 4], g.At(i, j));
            return std::string(b);
        },
        [&](int i, int j) { return (j * g.columns + i) % 7 == 6 ? "\r\n" : " \t"; }, "\r\n");
}

// Rough's values with a nodata cell as "nan" and one value with a decimal comma, both of
// which GDAL reads its own way, far down the raster.
std::string Odd(const TempDir& dir, const Grid& g) {
    return WriteAsciiGrid(
        dir, "odd.asc", g,
        [&](int i, int j) {
            if (i == 500 && j == 300) return std::string("nan");
            char b[40];
            std::snprintf(b, sizeof b, "%.2f", g.At(i, j));
            std::string t = b;
            if (i == 10 && j == 590) t[t.find('.')] = ',';
            return t;
        },
        [&](int i, int) { return i + 1 == g.columns ? "\n" : " "; });
}

TEST(RegionalLayouts, EveryLayoutGivesTheSameNumbersAndStripsAreDecodedOnceForTheirTiles) {
    TempDir dir;
    const Grid g = Rough();
    const std::string reference =
        WriteRaster(dir, "tiled.tif", g, "GTiff",
                    {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "COMPRESS=DEFLATE"});
    const Zones expected = Compute(reference, std::size_t{2} << 20);
    ASSERT_EQ(expected.mgal.size(), 4U);
    for (double v : expected.mgal)
        EXPECT_NE(v, 0);

    // Bands: tiles cut from bands of a tile row across (GDAL decodes strips whole); an ESRI
    // ASCII grid read from its text gives each tile its own window.
    struct Case {
        const char* name;
        std::string path;
        bool bands;
    };
    const std::vector<Case> cases = {
        {"tiled 256, DEFLATE", reference, false},
        {"tiled 64, uncompressed",
         WriteRaster(dir, "t64.tif", g, "GTiff", {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=64"}),
         false},
        {"striped, a row a strip", WriteRaster(dir, "s1.tif", g, "GTiff", {"BLOCKYSIZE=1"}), true},
        {"striped 5 rows, LZW",
         WriteRaster(dir, "s5.tif", g, "GTiff", {"BLOCKYSIZE=5", "COMPRESS=LZW"}), true},
        {"striped 40 rows, DEFLATE",
         WriteRaster(dir, "s40.tif", g, "GTiff", {"BLOCKYSIZE=40", "COMPRESS=DEFLATE"}), true},
        {"striped 3 rows, doubles",
         WriteRaster(dir, "s3d.tif", Doubles(g), "GTiff", {"BLOCKYSIZE=3"}), true},
        {"ESRI ASCII grid", WriteRaster(dir, "grid.asc", g, "AAIGrid"), false},
        {"ESRI ASCII grid, rows over lines, CR LF", Scattered(dir, g), false},
        // Read through GDAL from the "nan" on.
        {"ESRI ASCII grid, a nan and a decimal comma", Odd(dir, g), true},
        {"VRT mosaic of tiled pieces", Mosaic(dir, g), false},
    };
    // The whole raster at once, and reads of a few dozen rows whose joints fall inside
    // strips, tiles and blocks of squares alike (a row of 64-cell tiles read whole, a row of
    // 256-cell ones in pieces).
    const std::size_t budgets[] = {std::size_t{2} << 20, 20000, 12000};
    for (const Case& c : cases) {
        for (std::size_t cells : budgets) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(cells) + " cells at once");
            const Zones z = Compute(c.path, cells);
            EXPECT_EQ(z.mgal, expected.mgal);
            EXPECT_EQ(z.tiles.read, expected.tiles.read);
            if (c.bands) {
                // Each band of a tile row read once, and cut into more tiles than bands.
                EXPECT_GE(z.tiles.bands, 1);
                EXPECT_LE(z.tiles.bands, kTileRows);
                EXPECT_LT(z.tiles.bands, z.tiles.read);
            } else {
                EXPECT_EQ(z.tiles.bands, 0);
            }
        }
        // The pyramid from its file: no pass over the raster before the tiles are read, by
        // four threads at once.
        SCOPED_TRACE(std::string(c.name) + ", pyramid from its file, threads");
        const std::string cache = dir.File("pyramids");
        EXPECT_FALSE(Compute(c.path, std::size_t{2} << 20, cache).loaded);
        const Zones z = Compute(c.path, std::size_t{2} << 20, cache, true);
        EXPECT_TRUE(z.loaded);
        EXPECT_EQ(z.mgal, expected.mgal);
    }
}

}  // namespace
}  // namespace kestrum
