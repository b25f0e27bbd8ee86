// Inside the regional raster, for the walk of OuterZone.cpp: the pyramid's levels and the
// tiles of full-resolution cells, with the cache that hands them out.
#pragma once

#include <gdal.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/AsciiGridRows.h"
#include "data/GdalBand.h"
#include "data/Readers.h"
#include "outer/BlockMoments.h"
#include "outer/RegionalDem.h"

namespace kestrum {

namespace outer {

inline constexpr int kBase = 4;    // the pyramid keeps levels kBase and up
inline constexpr int kTile = 128;  // squares a side of a tile of cells

// Full-resolution cells of kTile x kTile squares (129 x 129 cells) and the levels below the
// pyramid's. Small tiles: a station far from the others reads only what lies near it, and
// holds 20 to 50 of them (about 1.1 MB each) while it runs.
struct Tile {
    std::vector<double> z;                     // (kTile + 1)^2 cells, NaN when not a vertex
    std::vector<std::vector<Moments>> levels;  // levels 1 .. kBase - 1
    double Z(int i, int j) const {
        return z[static_cast<std::size_t>(j) * (kTile + 1) + static_cast<std::size_t>(i)];
    }
    const Moments& At(int level, int I, int J) const {
        const int side = kTile >> level;
        return levels[static_cast<std::size_t>(level - 1)]
                     [static_cast<std::size_t>(J) * side + static_cast<std::size_t>(I)];
    }
};

}  // namespace outer

struct RegionalDem::State {
    using Moments = outer::Moments;
    using Tile = outer::Tile;
    static constexpr int kBase = outer::kBase;

    std::string path;
    std::string driver;
    int band = 1;
    int columns = 0, rows = 0;
    std::array<double, 6> gt{};
    std::string wkt;
    VertexTest vertices;
    double scale = 1;       // metres in one unit of the band's heights
    double dx = 0, dy = 0;  // signed steps of a column and a row
    double x0 = 0, y0 = 0;  // centre of cell (0, 0)
    double zref = 0;        // the moments' level
    int nsx = 0, nsy = 0;   // squares across and down
    int top = kBase;
    std::vector<int> lnx, lny;                 // blocks across and down, by level
    std::vector<std::vector<Moments>> levels;  // levels kBase..top
    double buildSeconds = 0;  // the pass over the raster, or reading the cache file
    bool loaded = false;      // the pyramid came from its cache file
    bool saved = false;       // the pyramid built was written to its cache file
    std::string cacheFile;    // empty when none is used
    int tilesX = 0;
    std::size_t buildCells = std::size_t{2} << 20;  // cells held at once by Build

    mutable std::mutex handleMutex;
    mutable std::vector<GDALDatasetH> handles;
    // An ESRI ASCII grid's handle finds a row only by parsing every row above it once: when
    // GDAL reads it (text below is off), its readers share the one handle that built the
    // pyramid instead of each opening its own.
    int handleLimit = 1 << 20;
    mutable int handlesOpen = 0;  // under handleMutex
    mutable std::condition_variable handleFree;
    // An ESRI ASCII grid's cells read from its text without GDAL, by any thread at once and
    // about six times faster; off for good at the first value it leaves to GDAL.
    AsciiGridRows text;
    mutable std::atomic<bool> textOn{false};

    struct Slot {
        std::shared_future<std::shared_ptr<const Tile>> tile;
        std::uint64_t used = 0;
    };
    mutable std::mutex cacheMutex;
    mutable std::unordered_map<long long, Slot> cache;
    mutable std::uint64_t tick = 0;
    mutable long long tilesRead = 0, tileHits = 0;  // under cacheMutex
    int capacity = 224;                             // about 250 MB of tiles

    // A raster whose blocks span its width (a striped GeoTIFF, an ESRI ASCII grid when GDAL
    // reads it) decodes a whole strip for any window of it: its tiles are cut from bands of a
    // tile row across the raster, a few bands kept, so that a strip is decoded once for the
    // tiles across it instead of once for each.
    bool striped = false;
    // A band's cells as read: float when the raster's type holds nothing float does not (a
    // 340 km band of 30 m cells: 11.6 MB instead of 23), double otherwise.
    struct BandCells {
        std::vector<float> f;
        std::vector<double> d;
    };
    bool floatBands = false;
    struct Band {
        std::shared_future<std::shared_ptr<const BandCells>> cells;
        std::uint64_t used = 0;
    };
    mutable std::mutex bandMutex;
    mutable std::unordered_map<int, Band> bands;
    mutable std::uint64_t bandTick = 0;
    mutable long long bandsRead = 0;  // under bandMutex
    int bandCapacity = 1;

    ~State();

    GDALDatasetH Acquire() const;
    void Release(GDALDatasetH h) const;

    // Cells [col, col + w) x [row, row + h) into out (stride values a row), NaN where not a
    // vertex. False when GDAL fails.
    bool Read(GDALDatasetH ds, int col, int row, int w, int h, double* out,
              std::size_t stride) const;
    // Heights as GDAL gives them into metres, NaN where not a vertex.
    void ToMetres(int w, int h, double* out, std::size_t stride) const;
    // The same cells as GDAL gives them, from the ESRI ASCII grid's text while textOn; false
    // when not read so.
    template <class T>
    bool ReadText(int col, int row, int w, int h, T* out, std::size_t stride) const;

    std::shared_ptr<const Tile> LoadTile(int ti, int tj) const;

    std::shared_ptr<const Tile> GetTile(int ti, int tj) const;

    // The cells of tile row tj across the raster (kTile + 1 rows, fewer at the bottom),
    // columns values a row, as GDAL gives them (not yet in metres, nodata kept).
    std::shared_ptr<const BandCells> LoadBand(int tj) const;
    std::shared_ptr<const BandCells> GetBand(int tj) const;

    // Drops the least recently used tiles that are ready while the cache is over capacity;
    // a tile still held by a station lives on until it lets go.
    void Evict(long long keep) const;

    const Moments& Pyramid(int level, int I, int J) const {
        return levels[static_cast<std::size_t>(level - kBase)]
                     [static_cast<std::size_t>(J) * lnx[static_cast<std::size_t>(level)] +
                      static_cast<std::size_t>(I)];
    }

    // The pyramid's levels and tiles for columns x rows; empty levels.
    void Shape();
    std::vector<std::size_t> LevelSizes() const;
    std::string GridText() const;
    bool Build(GDALDatasetH ds, ReadError* err);
};

}  // namespace kestrum
