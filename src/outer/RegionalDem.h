// The regional elevation raster of the outer zone: opened once, streamed once into a pyramid
// of exact block moments over its grid TIN, and read again in tiles of full-resolution cells
// near the stations, kept in a bounded cache the threads share (see OuterZone.h for its use).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "data/Readers.h"
#include "data/Typy.h"

namespace kestrum {

struct OuterZoneResult;
struct OuterZoneSettings;
struct InnerFootprint;
class OuterMedia;

class RegionalDem {
  public:
    RegionalDem();
    ~RegionalDem();
    RegionalDem(RegionalDem&&) noexcept;
    RegionalDem& operator=(RegionalDem&&) noexcept;

    // Opens the raster, checks it and builds the pyramid (one pass over the raster). Refused,
    // with a Polish reason as RasterTerrain gives: what RasterTerrain::Open refuses, and a
    // rotated geotransform. band as in RasterTerrain::Open.
    // The pyramid is kept in a cache file in cacheFolder (default: DefaultPyramidCacheFolder
    // of PyramidCache.h; empty: none) and read from there when its file and key match (see
    // PyramidCache.h); the run goes on without it when the folder cannot be written.
    bool Open(const std::string& path, int band = 0, ReadError* err = nullptr);
    bool Open(const std::string& path, int band, ReadError* err, const std::string& cacheFolder);
    void Close();
    bool IsOpen() const;

    int Columns() const;
    int Rows() const;
    const std::array<double, 6>& GeoTransform() const;
    const std::string& Wkt() const;

    // The bilinear height at (x, y) between the four cell centres around it, in metres, and
    // the range of those four heights (the relief across that cell); none outside the grid
    // of centres or beside a nodata cell. False, with err, when the raster cannot be read.
    struct CellHeight {
        double z = 0, relief = 0;
    };
    bool HeightAt(double x, double y, std::optional<CellHeight>& h, ReadError* err = nullptr) const;

    // Memory held by the pyramid of block moments, bytes, and the time its pass took, or
    // reading it from its cache file took, s.
    std::size_t PyramidBytes() const;
    double BuildSeconds() const;
    // The pyramid was read from its cache file; the one built was written to it; that file
    // (empty when none is used).
    bool PyramidLoaded() const;
    bool PyramidSaved() const;
    const std::string& PyramidFile() const;
    // Tiles of full-resolution cells kept for the stations (each about 1.1 MB); default 224,
    // about what the stations of two threads out to 166.7 km hold at once, so that stations
    // one after another share them instead of each reading them anew.
    void SetCacheTiles(int tiles);
    // Cells held at once while the pyramid is built, about: default 2 M (16 MB), more for a
    // block row of the raster up to four times that. Takes effect at the next Open.
    void SetBuildCells(std::size_t cells);
    std::size_t CacheBytes() const;
    // Tiles read from the raster and tiles found in the cache since Open; of a raster in
    // full-width strips, the bands of a tile row across it read for those tiles.
    struct TileCounts {
        long long read = 0, hits = 0;
        long long bands = 0;
    };
    TileCounts Tiles() const;

    struct State;

  private:
    std::unique_ptr<State> s_;
    std::size_t buildCells_ = std::size_t{2} << 20;
    friend OuterZoneResult ComputeOuterZone(const RegionalDem&, const TDanePunktu&, double,
                                            const OuterZoneSettings&, const InnerFootprint*,
                                            const OuterMedia*);
    friend struct OuterZoneProbe;
    friend class OuterMedia;
};

}  // namespace kestrum
