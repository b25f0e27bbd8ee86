// The regional raster: a pyramid of exact block moments over its grid TIN (why moments:
// OuterZone.cpp).
//
// Memory: the pyramid keeps blocks of 16 x 16 squares and up (200 bytes each). Finer blocks
// and the cells themselves come from tiles of 128 x 128 squares read through GDAL's
// windowed reading (an ESRI ASCII grid's from its text) when a station needs them, kept in
// a bounded cache that the threads share (a tile being read by one thread is waited for by
// the others).
#include "outer/RegionalDem.h"

#include <gdal.h>
#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/GdalBand.h"
#include "outer/BlockMoments.h"
#include "outer/PyramidCache.h"
#include "outer/RegionalDemState.h"

namespace kestrum {

using outer::AddShifted;
using outer::AddSquare;
using outer::kBase;
using outer::kTile;
using outer::Moments;
using outer::Tile;

namespace {

// Shape raises the top level until both sides have at most this many blocks, unless the cap of
// level 30 stops it first.
constexpr int kTopSide = 16;  // blocks a side at most at the top level
// Marks cells that are not vertices in every buffer and tile.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Levels 1..L of a window of cells holding nx x ny blocks of level L: the window is
// (nx << L) + 1 cells across and (ny << L) + 1 down, stride values a row, NaN where a cell
// is not a vertex. out[l - 1] holds level l, row by row.
void WindowLevels(const double* z, std::size_t stride, int nx, int ny, int L, double dx, double dy,
                  double zref, std::vector<std::vector<Moments>>& out) {
    // Level 1 comes from the cells: each level-1 block is 2 x 2 squares, each square added with
    // its centre offset (a - 0.5) dx, (b - 0.5) dy from the block's centre and heights relative to
    // zref. A square with any NaN corner is skipped and adds nothing.
    out.assign(static_cast<std::size_t>(L), {});
    // A block of level L has 2^(L-1) level-1 blocks a side: nx = 1 and L = 4 give 8.
    const int n1x = nx << (L - 1), n1y = ny << (L - 1);
    std::vector<Moments>& l1 = out[0];
    l1.assign(static_cast<std::size_t>(n1x) * n1y, Moments{});
    for (int J = 0; J < n1y; ++J) {
        for (int I = 0; I < n1x; ++I) {
            Moments& m = l1[static_cast<std::size_t>(J) * n1x + I];
            for (int b = 0; b < 2; ++b) {
                for (int a = 0; a < 2; ++a) {
                    // Square (i, j) has corners at cells (i, j) to (i + 1, j + 1), which is why
                    // the window is one cell wider and taller than its squares.
                    const std::size_t i = static_cast<std::size_t>(2 * I + a);
                    const std::size_t j = static_cast<std::size_t>(2 * J + b);
                    const double znw = z[j * stride + i], zne = z[j * stride + i + 1];
                    const double zsw = z[(j + 1) * stride + i], zse = z[(j + 1) * stride + i + 1];
                    if (std::isnan(znw) || std::isnan(zne) || std::isnan(zsw) || std::isnan(zse))
                        continue;
                    AddSquare(m, znw - zref, zne - zref, zsw - zref, zse - zref, (a - 0.5) * dx,
                              (b - 0.5) * dy, dx, dy);
                }
            }
        }
    }
    for (int l = 2; l <= L; ++l) {
        const int cx = nx << (L - l), cy = ny << (L - l);
        const int px = cx * 2;
        // A child of level l - 1 is 2^(l-1) cells wide, so its centre lies half that, dx times
        // 2^(l-2), from the parent's centre: dx itself at level 2.
        const double hx = std::ldexp(dx, l - 2), hy = std::ldexp(dy, l - 2);
        const std::vector<Moments>& child = out[static_cast<std::size_t>(l - 2)];
        std::vector<Moments>& cur = out[static_cast<std::size_t>(l - 1)];
        cur.assign(static_cast<std::size_t>(cx) * cy, Moments{});
        for (int J = 0; J < cy; ++J) {
            for (int I = 0; I < cx; ++I) {
                Moments& m = cur[static_cast<std::size_t>(J) * cx + I];
                for (int b = 0; b < 2; ++b)
                    for (int a = 0; a < 2; ++a)
                        AddShifted(m, child[static_cast<std::size_t>(2 * J + b) * px + 2 * I + a],
                                   (2 * a - 1) * hx, (2 * b - 1) * hy);
            }
        }
    }
}

}  // namespace

// Only pooled handles are closed here, so each handle taken with Acquire has to come back through
// Release before the State goes.
RegionalDem::State::~State() {
    QuietGdal quiet;
    for (GDALDatasetH h : handles)
        GDALClose(h);
}

// Waits until a pooled handle is free or fewer than handleLimit are open. A pooled handle is
// reused first; otherwise a slot is reserved under the lock and the file opened outside it, so
// other threads are not held up by GDALOpenEx. The open is limited to the driver that first read
// the path.
GDALDatasetH RegionalDem::State::Acquire() const {
    {
        std::unique_lock<std::mutex> lock(handleMutex);
        handleFree.wait(lock, [&] { return !handles.empty() || handlesOpen < handleLimit; });
        if (!handles.empty()) {
            GDALDatasetH h = handles.back();
            handles.pop_back();
            return h;
        }
        ++handlesOpen;
    }
    QuietGdal quiet;
    const char* drivers[] = {driver.c_str(), nullptr};
    GDALDatasetH h =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    // The reserved slot is given back and one waiter woken, so a thread waiting on the limit can
    // try again instead of waiting for ever.
    if (h == nullptr) {
        {
            std::lock_guard<std::mutex> lock(handleMutex);
            --handlesOpen;
        }
        handleFree.notify_one();
        throw PhraseError({Phrase(KESTRUM_TRID("read-regional-reopen"), {path})});
    }
    return h;
}

void RegionalDem::State::Release(GDALDatasetH h) const {
    {
        std::lock_guard<std::mutex> lock(handleMutex);
        handles.push_back(h);
    }
    handleFree.notify_one();
}

// The text reader is tried only while textOn holds; its first failure turns it off for every
// thread, and all reads from then on go to GDAL.
template <class T>
bool RegionalDem::State::ReadText(int col, int row, int w, int h, T* out,
                                  std::size_t stride) const {
    if (!textOn.load(std::memory_order_relaxed)) return false;
    if (text.Read(col, row, w, h, out, stride)) return true;
    textOn = false;
    return false;
}

// Cells [col, col + w) x [row, row + h) into out (stride values a row), in metres, NaN where
// not a vertex. False when GDAL fails.
bool RegionalDem::State::Read(GDALDatasetH ds, int col, int row, int w, int h, double* out,
                              std::size_t stride) const {
    // Either source leaves raw values in out; the conversion to metres is done once here for both.
    if (!ReadText(col, row, w, h, out, stride) &&
        !ReadCells(GDALGetRasterBand(ds, band), col, row, w, h, out, stride))
        return false;
    ToMetres(w, h, out, stride);
    return true;
}

// In place: non-vertex values become NaN and the rest are multiplied by scale.
void RegionalDem::State::ToMetres(int w, int h, double* out, std::size_t stride) const {
    for (int j = 0; j < h; ++j) {
        double* r = out + static_cast<std::size_t>(j) * stride;
        for (int i = 0; i < w; ++i)
            r[i] = vertices.IsVertex(r[i]) ? r[i] * scale : kNaN;
    }
}

// The tile grid is kTile + 1 cells a side so its squares reach the next tile's first column and
// row; for the last tiles w or h is smaller and the cells beyond the raster stay NaN. Sources in
// order: the text reader, the shared band of a striped raster, else a window read through a pooled
// handle.
std::shared_ptr<const Tile> RegionalDem::State::LoadTile(int ti, int tj) const {
    auto t = std::make_shared<Tile>();
    const std::size_t side = kTile + 1;
    t->z.assign(side * side, kNaN);
    const int c0 = ti * kTile, r0 = tj * kTile;
    const int w = std::min(kTile + 1, columns - c0), h = std::min(kTile + 1, rows - r0);
    if (w > 0 && h > 0 && ReadText(c0, r0, w, h, t->z.data(), side)) {
        ToMetres(w, h, t->z.data(), side);
    } else if (w > 0 && h > 0 && striped) {
        const std::shared_ptr<const BandCells> band = GetBand(tj);
        for (int j = 0; j < h; ++j) {
            // The band holds rows r0 to r0 + h - 1 across the full width, so row j of this tile
            // starts at j * columns + c0.
            const std::size_t from = static_cast<std::size_t>(j) * columns + c0;
            double* r = t->z.data() + static_cast<std::size_t>(j) * side;
            for (int i = 0; i < w; ++i) {
                const double v = floatBands ? band->f[from + i] : band->d[from + i];
                r[i] = vertices.IsVertex(v) ? v * scale : kNaN;  // as Read does
            }
        }
    } else if (w > 0 && h > 0) {
        GDALDatasetH ds = Acquire();
        const bool ok = Read(ds, c0, r0, w, h, t->z.data(), side);
        Release(ds);
        if (!ok) {
            throw PhraseError({Phrase(KESTRUM_TRID("read-regional-failed"),
                                      {path, std::to_string(r0), std::to_string(r0 + h - 1),
                                       std::to_string(c0), std::to_string(c0 + w - 1)})});
        }
    }
    // A tile keeps levels 1 to kBase - 1, the ones finer than the pyramid's first; it covers kTile
    // >> L blocks of level L a side.
    constexpr int L = kBase - 1;
    WindowLevels(t->z.data(), side, kTile >> L, kTile >> L, L, dx, dy, zref, t->levels);
    return t;
}

// The first thread to miss puts a shared future in the cache under the lock and loads outside it;
// later callers for the same tile find the slot and wait in f.get(). A failed load passes its
// exception to every waiter and erases the slot, so a later call retries.
std::shared_ptr<const Tile> RegionalDem::State::GetTile(int ti, int tj) const {
    // tilesX is at least the number of tiles a row, so each (ti, tj) gets its own key.
    const long long key = static_cast<long long>(tj) * tilesX + ti;
    std::shared_future<std::shared_ptr<const Tile>> f;
    std::promise<std::shared_ptr<const Tile>> promise;
    bool load = false;
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = cache.find(key);
        if (it != cache.end()) {
            ++tileHits;
            it->second.used = ++tick;
            f = it->second.tile;
        } else {
            f = promise.get_future().share();
            ++tilesRead;
            cache.emplace(key, Slot{f, ++tick});
            load = true;
            // The new tile's key is protected; tiles still loading are never dropped, so the cache
            // can stay over capacity for a while.
            Evict(key);
        }
    }
    if (load) {
        try {
            promise.set_value(LoadTile(ti, tj));
        } catch (...) {
            promise.set_exception(std::current_exception());
            std::lock_guard<std::mutex> lock(cacheMutex);
            cache.erase(key);
        }
    }
    return f.get();
}

std::shared_ptr<const RegionalDem::State::BandCells> RegionalDem::State::LoadBand(int tj) const {
    // h is up to kTile + 1 rows, so consecutive bands share one row, the same overlap a tile has.
    const int r0 = tj * kTile, h = std::min(kTile + 1, rows - r0);
    auto cells = std::make_shared<BandCells>();
    const std::size_t n = static_cast<std::size_t>(columns) * h;
    // Values go to the float vector for types float holds exactly and to the double vector
    // otherwise, the same choice LoadTile reads back.
    if (floatBands) {
        cells->f.resize(n);
        if (ReadText(0, r0, columns, h, cells->f.data(), static_cast<std::size_t>(columns)))
            return cells;
    } else {
        cells->d.resize(n);
        if (ReadText(0, r0, columns, h, cells->d.data(), static_cast<std::size_t>(columns)))
            return cells;
    }
    GDALDatasetH ds = Acquire();
    GDALRasterBandH b = GDALGetRasterBand(ds, band);
    bool ok = false;
    {
        QuietGdal quiet;
        if (floatBands) {
            ok = GDALRasterIO(b, GF_Read, 0, r0, columns, h, cells->f.data(), columns, h,
                              GDT_Float32, 0, 0) == CE_None;
        } else {
            ok = GDALRasterIO(b, GF_Read, 0, r0, columns, h, cells->d.data(), columns, h,
                              GDT_Float64, 0, 0) == CE_None;
        }
    }
    // The band holds the strips' cells now; GDAL's copies of them would only take memory.
    GDALFlushRasterCache(b);
    Release(ds);
    if (!ok) {
        throw PhraseError({Phrase(KESTRUM_TRID("read-regional-failed"),
                                  {path, std::to_string(r0), std::to_string(r0 + h - 1), "0",
                                   std::to_string(columns - 1)})});
    }
    return cells;
}

// As GetTile, for bands, the least recently used ready band dropped beyond bandCapacity.
std::shared_ptr<const RegionalDem::State::BandCells> RegionalDem::State::GetBand(int tj) const {
    std::shared_future<std::shared_ptr<const BandCells>> f;
    std::promise<std::shared_ptr<const BandCells>> promise;
    bool load = false;
    {
        std::lock_guard<std::mutex> lock(bandMutex);
        auto it = bands.find(tj);
        if (it != bands.end()) {
            it->second.used = ++bandTick;
            f = it->second.cells;
        } else {
            f = promise.get_future().share();
            ++bandsRead;
            bands.emplace(tj, Band{f, ++bandTick});
            load = true;
            // Only ready bands other than the new one are dropped; when every other band is still
            // loading the loop stops and the map stays over capacity.
            while (static_cast<int>(bands.size()) > bandCapacity) {
                auto victim = bands.end();
                for (auto v = bands.begin(); v != bands.end(); ++v) {
                    if (v->first == tj || v->second.cells.wait_for(std::chrono::seconds(0)) !=
                                              std::future_status::ready)
                        continue;
                    if (victim == bands.end() || v->second.used < victim->second.used) victim = v;
                }
                if (victim == bands.end()) break;
                bands.erase(victim);
            }
        }
    }
    if (load) {
        try {
            promise.set_value(LoadBand(tj));
        } catch (...) {
            promise.set_exception(std::current_exception());
            std::lock_guard<std::mutex> lock(bandMutex);
            bands.erase(tj);
        }
    }
    return f.get();
}

// Drops the least recently used tiles that are ready while the cache is over capacity;
// a tile still held by a station lives on until it lets go.
void RegionalDem::State::Evict(long long keep) const {
    while (static_cast<int>(cache.size()) > capacity) {
        auto victim = cache.end();
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            // A negative keep, as from SetCacheTiles, matches no key, since keys are never
            // negative.
            if (it->first == keep) continue;
            if (it->second.tile.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                continue;
            if (victim == cache.end() || it->second.used < victim->second.used) victim = it;
        }
        if (victim == cache.end()) return;
        cache.erase(victim);
    }
}

// nsx and nsy count squares, one fewer than cells; lnx[l] is the blocks of level l a side, squares
// divided by 2^l rounded up: 1000 squares give 1000, 500, 250, 125, 63, 32, 16 at levels 0 to 6.
void RegionalDem::State::Shape() {
    nsx = std::max(columns - 1, 0);
    nsy = std::max(rows - 1, 0);
    lnx.clear();
    lny.clear();
    for (int l = 0; l < 31; ++l) {
        lnx.push_back(static_cast<int>((static_cast<long long>(nsx) + (1LL << l) - 1) >> l));
        lny.push_back(static_cast<int>((static_cast<long long>(nsy) + (1LL << l) - 1) >> l));
    }
    // top is the first level from kBase with both sides at most kTopSide; for 1000 squares a side
    // that is level 6 when kBase is 6 or less.
    top = kBase;
    while (top < 30 && (lnx[static_cast<std::size_t>(top)] > kTopSide ||
                        lny[static_cast<std::size_t>(top)] > kTopSide))
        ++top;
    tilesX = (nsx + kTile - 1) / kTile + 1;
    // One vector per level from kBase to top; levels[0] is the base level.
    levels.assign(static_cast<std::size_t>(top - kBase + 1), {});
}

// The counts for levels kBase to top, in the order the cache file stores them and LoadPyramid
// checks them.
std::vector<std::size_t> RegionalDem::State::LevelSizes() const {
    std::vector<std::size_t> sizes;
    for (int l = kBase; l <= top; ++l)
        sizes.push_back(static_cast<std::size_t>(lnx[static_cast<std::size_t>(l)]) *
                        static_cast<std::size_t>(lny[static_cast<std::size_t>(l)]));
    return sizes;
}

// What else shapes the pyramid beside the files' content.
std::string RegionalDem::State::GridText() const {
    char buf[512];
    // %.17g prints each double so that it reads back to the same value, so any change of the
    // transform changes the key; an absent nodata prints as 0, and the word before it keeps that
    // apart from a nodata of 0.
    std::snprintf(buf, sizeof buf, "%d %d %.17g %.17g %.17g %.17g %.17g %.17g %s%.17g %d %d %d %d",
                  columns, rows, gt[0], gt[1], gt[2], gt[3], gt[4], gt[5],
                  vertices.nodata ? "nodata " : "none ", vertices.nodata.value_or(0),
                  vertices.float32 ? 1 : 0, kBase, kTile, kTopSide);
    return buf;
}

// One pass over the raster in reads of whole block rows of the raster (so that a strip or
// a row of its tiles is decoded once, never again for the next read), the base level's
// blocks complete in what was read computed in parallel (each block on its own, so the
// result does not depend on the threads or on the reads), the rows of blocks not yet
// complete carried to the next read; then the levels above by merging.
bool RegionalDem::State::Build(GDALDatasetH ds, ReadError* err) {
    const auto t0 = std::chrono::steady_clock::now();
    Shape();
    // Squares a side of one base block.
    constexpr int B = 1 << kBase;
    const int nbx = lnx[kBase], nby = lny[kBase];
    std::vector<Moments>& base = levels[0];
    base.assign(static_cast<std::size_t>(nbx) * nby, Moments{});
    if (nbx > 0 && nby > 0) {
        int blockCols = 0, blockRows = 0;
        GDALGetBlockSize(GDALGetRasterBand(ds, band), &blockCols, &blockRows);
        blockRows = std::max(blockRows, 1);
        // nbx * B + 1 is at least the raster's columns; cells past the last column stay NaN.
        const std::size_t width = static_cast<std::size_t>(nbx) * B + 1;
        // Reads of about buildCells cells in whole block rows; a block row up to four times
        // that is read whole too (a row of 256-cell tiles of a 340 km DEM: 2.9 M cells).
        const int most =
            static_cast<int>(std::clamp<std::size_t>(buildCells / width, 1, std::size_t{1} << 20));
        // Rows a read: a whole number of block rows when blocks are short, else one tall block row
        // if it holds at most four times buildCells cells, else most rows. With width 10,001 and
        // buildCells 1,000,000, most is 99; 16-row blocks give 96, 256-row blocks give 256 since
        // 2.56 M cells is within 4 M.
        const int chunk = blockRows <= most ? most / blockRows * blockRows
                          : static_cast<std::size_t>(blockRows) * width <= 4 * buildCells
                              ? blockRows
                              : most;
        // Room for a read of chunk rows on top of the rows carried from incomplete blocks, and for
        // the NaN rows below the raster that the last blocks reach.
        std::vector<double> buf(width * (static_cast<std::size_t>(chunk) + 2 * B + 1), kNaN);
        const auto row = [&](int r) { return buf.data() + static_cast<std::size_t>(r) * width; };
        int first = 0;  // raster row of buf's first row
        int held = 0;   // rows in buf
        int done = 0;   // block rows of the base level computed
        bool haveRef = false;
        for (int next = 0; next < rows;) {
            const int n = std::min(chunk, rows - next);
            // Cleared first because rows are reused after carrying and a read fills only the first
            // columns cells of each row.
            std::fill(row(held), row(held + n), kNaN);
            if (!Read(ds, 0, next, columns, n, row(held), width)) {
                return RefuseFile(err, path,
                                  Phrase(KESTRUM_TRID("read-raster-rows-failed"),
                                         {std::to_string(next), std::to_string(next + n - 1)}));
            }
            // zref is the first vertex met in reading order; every moment is taken relative to it,
            // and it is saved with them in the cache file.
            if (!haveRef) {
                auto it =
                    std::find_if(row(held), row(held + n), [](double v) { return !std::isnan(v); });
                if (it != row(held + n)) {
                    zref = *it;
                    haveRef = true;
                }
            }
            held += n;
            next += n;
            // Block J needs rows J B .. J B + B; past the raster's last row they are NaN.
            const int complete = next >= rows ? nby : std::min(nby, (next - 1) / B);
            if (next >= rows) std::fill(row(held), buf.data() + buf.size(), kNaN);
            if (complete > done) {
                // Each task works on its own rows and columns of blocks with its own lv, and each
                // block writes only its own base entry, so no lock is needed.
                tbb::parallel_for(tbb::blocked_range2d<int>(done, complete, 0, nbx),
                                  [&](const tbb::blocked_range2d<int>& r) {
                                      std::vector<std::vector<Moments>> lv;
                                      for (int J = r.rows().begin(); J < r.rows().end(); ++J) {
                                          for (int I = r.cols().begin(); I < r.cols().end(); ++I) {
                                              // The block's first cell: row J * B counted from
                                              // first, the raster row buf starts at.
                                              const double* z = row(J * B - first) +
                                                                static_cast<std::size_t>(I) * B;
                                              // With nx = ny = 1 and L = kBase this yields levels
                                              // 1 to kBase of one block; only its single top-level
                                              // block is kept.
                                              WindowLevels(z, width, 1, 1, kBase, dx, dy, zref, lv);
                                              base[static_cast<std::size_t>(J) * nbx + I] =
                                                  lv.back()[0];
                                          }
                                      }
                                  });
                done = complete;
                if (next < rows) {
                    // The rows of the blocks still to come move to the front.
                    const int drop = complete * B - first;
                    // drop is at least B, because first was done * B before done advanced, so the
                    // destination lies before the source as std::copy requires.
                    std::copy(row(drop), row(held), row(0));
                    held -= drop;
                    first = complete * B;
                }
            }
            // GDAL's block cache is emptied after each read, so memory stays near the size of buf.
            GDALFlushRasterCache(GDALGetRasterBand(ds, band));
        }
    }
    // The upper levels are merged as in WindowLevels, but children past an edge are skipped: 125
    // blocks merge into 63, and the last parent of each row has one child column.
    for (int l = kBase + 1; l <= top; ++l) {
        const std::vector<Moments>& child = levels[static_cast<std::size_t>(l - 1 - kBase)];
        std::vector<Moments>& cur = levels[static_cast<std::size_t>(l - kBase)];
        const int cx = lnx[static_cast<std::size_t>(l)], cy = lny[static_cast<std::size_t>(l)];
        const int px = lnx[static_cast<std::size_t>(l - 1)],
                  py = lny[static_cast<std::size_t>(l - 1)];
        const double hx = std::ldexp(dx, l - 2), hy = std::ldexp(dy, l - 2);
        cur.assign(static_cast<std::size_t>(cx) * cy, Moments{});
        for (int J = 0; J < cy; ++J)
            for (int I = 0; I < cx; ++I)
                for (int b = 0; b < 2; ++b)
                    for (int a = 0; a < 2; ++a) {
                        const int ci = 2 * I + a, cj = 2 * J + b;
                        if (ci >= px || cj >= py) continue;
                        AddShifted(cur[static_cast<std::size_t>(J) * cx + I],
                                   child[static_cast<std::size_t>(cj) * px + ci], (2 * a - 1) * hx,
                                   (2 * b - 1) * hy);
                    }
    }
    buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return true;
}

// ---- RegionalDem ---------------------------------------------------------------------------

RegionalDem::RegionalDem() = default;
RegionalDem::~RegionalDem() = default;
RegionalDem::RegionalDem(RegionalDem&&) noexcept = default;
RegionalDem& RegionalDem::operator=(RegionalDem&&) noexcept = default;

void RegionalDem::Close() {
    s_.reset();
}
bool RegionalDem::IsOpen() const {
    return s_ != nullptr;
}
int RegionalDem::Columns() const {
    return s_ ? s_->columns : 0;
}
int RegionalDem::Rows() const {
    return s_ ? s_->rows : 0;
}
const std::array<double, 6>& RegionalDem::GeoTransform() const {
    static const std::array<double, 6> none{};
    return s_ ? s_->gt : none;
}
const std::string& RegionalDem::Wkt() const {
    static const std::string none;
    return s_ ? s_->wkt : none;
}
// Counts capacity, not size, so it reports the memory the levels hold.
std::size_t RegionalDem::PyramidBytes() const {
    if (!s_) return 0;
    std::size_t n = 0;
    for (const auto& l : s_->levels)
        n += l.capacity() * sizeof(Moments);
    return n;
}
double RegionalDem::BuildSeconds() const {
    return s_ ? s_->buildSeconds : 0;
}
RegionalDem::TileCounts RegionalDem::Tiles() const {
    if (!s_) return {};
    std::lock_guard<std::mutex> lock(s_->cacheMutex);
    RegionalDem::TileCounts counts{s_->tilesRead, s_->tileHits};
    std::lock_guard<std::mutex> bandLock(s_->bandMutex);
    counts.bands = s_->bandsRead;
    return counts;
}
bool RegionalDem::PyramidLoaded() const {
    return s_ && s_->loaded;
}
bool RegionalDem::PyramidSaved() const {
    return s_ && s_->saved;
}
const std::string& RegionalDem::PyramidFile() const {
    static const std::string none;
    return s_ ? s_->cacheFile : none;
}
void RegionalDem::SetBuildCells(std::size_t cells) {
    buildCells_ = cells;
}
// Capacity is at least one tile; the lowered limit takes effect at once for ready tiles.
void RegionalDem::SetCacheTiles(int tiles) {
    if (!s_) return;
    std::lock_guard<std::mutex> lock(s_->cacheMutex);
    s_->capacity = std::max(tiles, 1);
    s_->Evict(-1);
}
// An estimate per tile, the cell grid plus the blocks of levels 1 to kBase - 1, times the slots in
// the cache, tiles still loading included.
std::size_t RegionalDem::CacheBytes() const {
    if (!s_) return 0;
    std::size_t perTile = (kTile + 1) * (kTile + 1) * sizeof(double);
    for (int l = 1; l < kBase; ++l)
        perTile += static_cast<std::size_t>(kTile >> l) * (kTile >> l) * sizeof(Moments);
    std::lock_guard<std::mutex> lock(s_->cacheMutex);
    return s_->cache.size() * perTile;
}

bool RegionalDem::Open(const std::string& path, int band, ReadError* err) {
    return Open(path, band, err, outer::DefaultPyramidCacheFolder());
}

bool RegionalDem::Open(const std::string& path, int band, ReadError* err,
                       const std::string& cacheFolder) {
    Close();
    // The same checks and refusals as the run's own rasters, and north up.
    GdalBand raster;
    // GdalBand checks the path and band; a refusal there is returned as it is.
    if (!raster.Open(path, band, err)) return false;
    auto s = std::make_unique<State>();
    s->path = path;
    s->buildCells = buildCells_;
    s->band = raster.Number();
    s->columns = raster.Columns();
    s->rows = raster.Rows();
    s->gt = raster.GeoTransform();
    s->wkt = raster.Wkt();
    s->vertices = raster.Vertices();
    s->scale = raster.Scale();
    const auto& gt = s->gt;
    if (gt[2] != 0 || gt[4] != 0) {
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-regional-rotated")));
    }
    s->dx = gt[1];
    s->dy = gt[5];
    // gt[0] and gt[3] are the outer corner, so half a cell in is the centre of cell (0, 0), the
    // origin HeightAt measures from.
    s->x0 = gt[0] + 0.5 * gt[1];
    s->y0 = gt[3] + 0.5 * gt[5];
    QuietGdal quiet;
    s->driver = GDALGetDriverShortName(GDALGetDatasetDriver(raster.Dataset()));
    int blockCols = 0, blockRows = 0;
    GDALGetBlockSize(GDALGetRasterBand(raster.Dataset(), s->band), &blockCols, &blockRows);
    // When one block spans the whole width, LoadTile reads whole bands through GetBand, so each
    // strip is decoded once for every tile across it.
    s->striped = blockCols >= s->columns;
    // Each of these files is read through a single handle, so readers take turns with it.
    if (s->driver == "AAIGrid" || s->driver == "GRASSASCIIGrid") s->handleLimit = 1;
    const GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(raster.Dataset(), s->band));
    // Types whose values a float holds exactly are kept as float in bands; other types as double.
    s->floatBands =
        type == GDT_Byte || type == GDT_Int16 || type == GDT_UInt16 || type == GDT_Float32;
    // The text reader is used only when its first row equals GDAL's, compared bit for bit.
    if (s->driver == "AAIGrid" && s->text.Open(path, s->columns, s->rows, type)) {
        // Its first row as GDAL reads it: the text is read from where GDAL finds the data.
        const std::size_t n = static_cast<std::size_t>(s->columns);
        std::vector<double> ours(n), gdal(n);
        s->textOn = s->text.Read(0, 0, s->columns, 1, ours.data(), n) &&
                    ReadCells(GDALGetRasterBand(raster.Dataset(), s->band), 0, 0, s->columns, 1,
                              gdal.data(), n) &&
                    std::memcmp(ours.data(), gdal.data(), n * sizeof(double)) == 0;
    }
    // Bands within about 32 MB, two at least: two across a 340 km DEM of 30 m cells.
    const std::size_t bandBytes = static_cast<std::size_t>(std::max(s->columns, 1)) * (kTile + 1) *
                                  (s->floatBands ? sizeof(float) : sizeof(double));
    // 32 MiB divided by one band's bytes, held to 2 to 8: a band of 8 MiB gives 4, one of 40 MiB
    // gives 2.
    s->bandCapacity =
        static_cast<int>(std::clamp<std::size_t>((std::size_t{32} << 20) / bandBytes, 2, 8));
    const auto t0 = std::chrono::steady_clock::now();
    std::string key, file;
    // Without a folder or a key no cache file is read or written, and the pyramid is always built.
    if (!cacheFolder.empty()) {
        key = outer::PyramidKey(raster.Dataset(), s->band, s->GridText());
        if (!key.empty()) file = outer::PyramidCacheFile(cacheFolder, key);
    }
    // Shape runs before the load because LevelSizes needs it; Build runs it again on its own.
    s->Shape();
    outer::PyramidData data;
    if (!file.empty() && outer::LoadPyramid(file, key, s->LevelSizes(), data) &&
        data.columns == s->columns && data.rows == s->rows) {
        s->zref = data.zref;
        s->levels = std::move(data.levels);
        s->loaded = true;
        s->buildSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } else {
        // Built through a handle the tiles' readers then take up, with what it learnt of the
        // file (an ESRI ASCII grid's row offsets).
        GDALDatasetH ds = nullptr;
        try {
            ds = s->Acquire();
        } catch (const PhraseError& e) {
            return RefuseFile(err, path, e.Said().front());
        } catch (const std::runtime_error& e) {
            return RefuseFile(err, path, e.what());
        }
        const bool built = s->Build(ds, err);
        s->Release(ds);
        if (!built) return false;
        if (!file.empty()) {
            data.columns = s->columns;
            data.rows = s->rows;
            data.zref = s->zref;
            // The levels are moved into data so saving needs no copy, then moved back whatever the
            // outcome.
            data.levels = std::move(s->levels);
            s->saved = outer::SavePyramid(file, key, data);
            // Pruning follows only a successful save and keeps the file just written.
            if (s->saved) outer::PrunePyramidCache(cacheFolder, file);
            s->levels = std::move(data.levels);
        }
    }
    s->cacheFile = file;
    // The checking handle is closed; tiles and heights read through the handles Acquire opens.
    raster.Close();
    s_ = std::move(s);
    return true;
}

// Bilinear height at a point from the four surrounding cell centres, plus their relief. A point
// outside the centres or next to a non-vertex returns true with h empty; only a read failure
// returns false.
bool RegionalDem::HeightAt(double x, double y, std::optional<CellHeight>& h, ReadError* err) const {
    h.reset();
    if (!s_) return RefuseFile(err, "", Phrase(KESTRUM_TRID("read-raster-not-open")));
    const State& s = *s_;
    // Index space of the centres: centre (i, j) at (i, j); the raster is north up.
    const double ci = (x - s.x0) / s.dx, cj = (y - s.y0) / s.dy;
    // Written negated so that a NaN index is also treated as outside.
    if (!(ci >= 0 && ci <= s.columns - 1.0 && cj >= 0 && cj <= s.rows - 1.0)) return true;
    // Clamped so a point on the last column or row still uses the last square: with 10 columns and
    // ci = 9.0, i0 = 8 and fi = 1, which gives z10 the whole weight.
    const int i0 = std::min(static_cast<int>(ci), std::max(s.columns - 2, 0));
    const int j0 = std::min(static_cast<int>(cj), std::max(s.rows - 2, 0));
    const int w = std::min(2, s.columns - i0), rows = std::min(2, s.rows - j0);
    double c[4] = {};
    bool ok = false;
    try {
        GDALDatasetH ds = s.Acquire();
        // Each call reads its 2 x 2 cells directly through a pooled handle, not through the tile
        // cache.
        ok = s.Read(ds, i0, j0, w, rows, c, static_cast<std::size_t>(w));
        s.Release(ds);
    } catch (const PhraseError& e) {
        return RefuseFile(err, s.path, e.Said().front());
    } catch (const std::runtime_error& e) {
        return RefuseFile(err, s.path, e.what());
    }
    if (!ok) {
        return RefuseFile(err, s.path,
                          Phrase(KESTRUM_TRID("read-raster-cells-failed"),
                                 {std::to_string(j0), std::to_string(j0 + rows - 1),
                                  std::to_string(i0), std::to_string(i0 + w - 1)}));
    }
    // Corners as (column, row) offsets; a single column or row repeats its value.
    const double z00 = c[0], z10 = c[w - 1], z01 = c[(rows - 1) * w],
                 z11 = c[(rows - 1) * w + w - 1];
    if (std::isnan(z00) || std::isnan(z10) || std::isnan(z01) || std::isnan(z11)) return true;
    const double fi = ci - i0, fj = cj - j0;
    CellHeight out;
    out.z = (1 - fj) * ((1 - fi) * z00 + fi * z10) + fj * ((1 - fi) * z01 + fi * z11);
    // The spread of the four corner heights, in metres.
    out.relief = std::max({z00, z10, z01, z11}) - std::min({z00, z10, z01, z11});
    h = out;
    return true;
}

}  // namespace kestrum
