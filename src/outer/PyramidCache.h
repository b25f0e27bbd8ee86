// The pyramid of a regional raster kept between runs: building it streams the whole raster
// (seconds for a hundred million cells), reading it back takes a fraction of that.
//
// A cache file is named by a hash of its key and holds the key itself, so a file is used
// only for the raster and settings that made it. The key is what shapes the pyramid: each
// file GDAL reads for the raster (a VRT's sources included) by size, modification and change
// time (ns) and a hash of sampled bytes, and the band, grid, nodata, tile and level settings
// and the format's version. A change of content changes the change time, which no user
// call sets back; the sampled bytes guard file systems with coarse times. The payload ends
// with a checksum: a truncated, damaged or foreign file is rebuilt, never trusted.
#pragma once

#include <gdal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "outer/BlockMoments.h"

namespace kestrum::outer {

// What a cache file holds beside the key.
struct PyramidData {
    int columns = 0, rows = 0;
    double zref = 0;
    std::vector<std::vector<Moments>> levels;  // sizes follow from columns and rows
};

// The folder of cache files: $XDG_CACHE_HOME/kestrum, else ~/.cache/kestrum; empty when
// neither is known.
std::string DefaultPyramidCacheFolder();

// The key of the raster's pyramid for band (1-based) with the given grid description;
// empty when a file of the raster cannot be examined (nothing is cached then).
std::string PyramidKey(GDALDatasetH ds, int band, const std::string& grid);

// The cache file of a key in folder.
std::string PyramidCacheFile(const std::string& folder, const std::string& key);

// Reads file into data when it holds key and its levels have the sizes expected (one
// count per level); false for a missing, stale or damaged file.
bool LoadPyramid(const std::string& file, const std::string& key,
                 const std::vector<std::size_t>& sizes, PyramidData& data);

// Writes data under key through a temporary file renamed into place, so that a reader
// sees the old file or the whole new one; false when it cannot (nothing is left behind).
bool SavePyramid(const std::string& file, const std::string& key, const PyramidData& data);

// Bounds the folder: while it holds more than files cache files or more than bytes in them,
// the least recently used (by modification time; LoadPyramid renews it) is removed, and
// temporary files a writer left a day ago or more; keep (the file just written) stays.
void PrunePyramidCache(const std::string& folder, const std::string& keep, std::size_t files = 8,
                       std::uintmax_t bytes = std::uintmax_t{2} << 30);

}  // namespace kestrum::outer
