// The outer zone: a pyramid of exact block moments over the regional raster's grid TIN,
// walked from the top for each station.
//
// Why moments and not block means: a far block acts through the squared height of its
// terrain over the measuring point, u = (g - st)^2, and through where that mass sits. The
// mean height alone gets u's mean wrong by the block's variance, which is large exactly in
// rough terrain. The moments of the TIN (int z, int z^2 and their first and second
// products with the offset from the block's centre) are exact for the piecewise-linear
// surface, merge exactly from children to parents, and give u's mean and its dipole for any
// station and any curvature lowering, so a block as one flat prism at the height of that
// mean, plus the dipole term, is wrong only by the second-order terms that BlockMoments.cpp
// bounds.
//
// Error budget: every block that is whole (all squares valid) and lies between the two
// polygons is a candidate element with a conservative bound on its error; so is a whole
// block crossing the outer polygon, as its part within the polygon laid flat (far from the
// station the circle's squares would otherwise cost more than all the rest). Blocks
// crossing the inner polygon or holding nodata are opened, down to triangles, which are
// exact and clipped against the polygons. Then the
// candidate with the largest bound is opened, again and again, until the bounds add up to
// no more than the tolerance (less a tenth for rounding): the tolerance goes where it saves
// the most elements, instead of being shared out by area, which would starve the rings near
// the station, whose blocks must be small. Ties are broken by position, so the elements and
// their sum depend on nothing but the inputs.
//
// Memory: the pyramid keeps blocks of 16 x 16 squares and up (96 bytes each). Finer blocks
// and the cells themselves come from tiles of 256 x 256 squares read through GDAL's
// windowed reading when a station needs them, kept in a bounded cache that the threads
// share (a tile being read by one thread is waited for by the others).
#include "outer/OuterZone.h"

#include <cpl_error.h>
#include <gdal.h>
#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/RasterTerrain.h"
#include "gravity/Constants.h"
#include "gravity/Prism.h"
#include "outer/AnnulusClip.h"
#include "outer/BlockMoments.h"

namespace kestrum {

using outer::AddShifted;
using outer::AddSquare;
using outer::Moments;

namespace {

constexpr int kBase = 4;      // the pyramid keeps levels kBase and up
constexpr int kTile = 256;    // squares a side of a tile of cells
constexpr int kTopSide = 16;  // blocks a side at most at the top level
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class QuietGdal {
  public:
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() {
        CPLErrorReset();
        CPLPopErrorHandler();
    }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

// Sums many terms of both signs without losing the small ones (Neumaier).
struct Sum {
    double s = 0, c = 0;
    void Add(double v) {
        const double t = s + v;
        c += std::fabs(s) >= std::fabs(v) ? (s - t) + v : (v - t) + s;
        s = t;
    }
    double Value() const { return s + c; }
};

// Levels 1..L of a window of cells holding nx x ny blocks of level L: the window is
// (nx << L) + 1 cells across and (ny << L) + 1 down, stride values a row, NaN where a cell
// is not a vertex. out[l - 1] holds level l, row by row.
void WindowLevels(const double* z, std::size_t stride, int nx, int ny, int L, double dx, double dy,
                  double zref, std::vector<std::vector<Moments>>& out) {
    out.assign(static_cast<std::size_t>(L), {});
    const int n1x = nx << (L - 1), n1y = ny << (L - 1);
    std::vector<Moments>& l1 = out[0];
    l1.assign(static_cast<std::size_t>(n1x) * n1y, Moments{});
    for (int J = 0; J < n1y; ++J) {
        for (int I = 0; I < n1x; ++I) {
            Moments& m = l1[static_cast<std::size_t>(J) * n1x + I];
            for (int b = 0; b < 2; ++b) {
                for (int a = 0; a < 2; ++a) {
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

// Full-resolution cells of 256 x 256 squares (257 x 257 cells) and the levels below the
// pyramid's.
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

}  // namespace

struct RegionalDem::State {
    std::string path;
    std::string driver;
    int band = 1;
    int columns = 0, rows = 0;
    std::array<double, 6> gt{};
    std::string wkt;
    std::optional<double> nodata;
    bool float32 = false;
    double dx = 0, dy = 0;  // signed steps of a column and a row
    double x0 = 0, y0 = 0;  // centre of cell (0, 0)
    double zref = 0;        // the moments' level
    int nsx = 0, nsy = 0;   // squares across and down
    int top = kBase;
    std::vector<int> lnx, lny;                 // blocks across and down, by level
    std::vector<std::vector<Moments>> levels;  // levels kBase..top
    double buildSeconds = 0;
    int tilesX = 0;

    mutable std::mutex handleMutex;
    mutable std::vector<GDALDatasetH> handles;

    struct Slot {
        std::shared_future<std::shared_ptr<const Tile>> tile;
        std::uint64_t used = 0;
    };
    mutable std::mutex cacheMutex;
    mutable std::unordered_map<long long, Slot> cache;
    mutable std::uint64_t tick = 0;
    int capacity = 128;

    ~State() {
        QuietGdal quiet;
        for (GDALDatasetH h : handles)
            GDALClose(h);
    }

    bool IsVertex(double v) const {
        if (!std::isfinite(v)) return false;
        if (!nodata) return true;
        if (float32) return static_cast<float>(v) != static_cast<float>(*nodata);
        return v != *nodata;
    }

    GDALDatasetH Acquire() const {
        {
            std::lock_guard<std::mutex> lock(handleMutex);
            if (!handles.empty()) {
                GDALDatasetH h = handles.back();
                handles.pop_back();
                return h;
            }
        }
        QuietGdal quiet;
        const char* drivers[] = {driver.c_str(), nullptr};
        GDALDatasetH h =
            GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        if (h == nullptr) {
            throw std::runtime_error("nie można ponownie otworzyć rastra regionalnego " + path);
        }
        return h;
    }
    void Release(GDALDatasetH h) const {
        std::lock_guard<std::mutex> lock(handleMutex);
        handles.push_back(h);
    }

    // Cells [col, col + w) x [row, row + h) into out (stride values a row), NaN where not a
    // vertex. False when GDAL fails.
    bool Read(GDALDatasetH ds, int col, int row, int w, int h, double* out,
              std::size_t stride) const {
        QuietGdal quiet;
        GDALRasterBandH b = GDALGetRasterBand(ds, band);
        if (GDALRasterIOEx(b, GF_Read, col, row, w, h, out, w, h, GDT_Float64, sizeof(double),
                           static_cast<GSpacing>(stride * sizeof(double)), nullptr) != CE_None) {
            return false;
        }
        for (int j = 0; j < h; ++j) {
            double* r = out + static_cast<std::size_t>(j) * stride;
            for (int i = 0; i < w; ++i)
                if (!IsVertex(r[i])) r[i] = kNaN;
        }
        return true;
    }

    std::shared_ptr<const Tile> LoadTile(int ti, int tj) const {
        auto t = std::make_shared<Tile>();
        const std::size_t side = kTile + 1;
        t->z.assign(side * side, kNaN);
        const int c0 = ti * kTile, r0 = tj * kTile;
        const int w = std::min(kTile + 1, columns - c0), h = std::min(kTile + 1, rows - r0);
        if (w > 0 && h > 0) {
            GDALDatasetH ds = Acquire();
            const bool ok = Read(ds, c0, r0, w, h, t->z.data(), side);
            Release(ds);
            if (!ok) {
                throw std::runtime_error("błąd odczytu rastra regionalnego " + path + " (wiersze " +
                                         std::to_string(r0) + "–" + std::to_string(r0 + h - 1) +
                                         ", kolumny " + std::to_string(c0) + "–" +
                                         std::to_string(c0 + w - 1) + ")");
            }
        }
        constexpr int L = kBase - 1;
        WindowLevels(t->z.data(), side, kTile >> L, kTile >> L, L, dx, dy, zref, t->levels);
        return t;
    }

    std::shared_ptr<const Tile> GetTile(int ti, int tj) const {
        const long long key = static_cast<long long>(tj) * tilesX + ti;
        std::shared_future<std::shared_ptr<const Tile>> f;
        std::promise<std::shared_ptr<const Tile>> promise;
        bool load = false;
        {
            std::lock_guard<std::mutex> lock(cacheMutex);
            auto it = cache.find(key);
            if (it != cache.end()) {
                it->second.used = ++tick;
                f = it->second.tile;
            } else {
                f = promise.get_future().share();
                cache.emplace(key, Slot{f, ++tick});
                load = true;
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

    // Drops the least recently used tiles that are ready while the cache is over capacity;
    // a tile still held by a station lives on until it lets go.
    void Evict(long long keep) const {
        while (static_cast<int>(cache.size()) > capacity) {
            auto victim = cache.end();
            for (auto it = cache.begin(); it != cache.end(); ++it) {
                if (it->first == keep) continue;
                if (it->second.tile.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                    continue;
                if (victim == cache.end() || it->second.used < victim->second.used) victim = it;
            }
            if (victim == cache.end()) return;
            cache.erase(victim);
        }
    }

    const Moments& Pyramid(int level, int I, int J) const {
        return levels[static_cast<std::size_t>(level - kBase)]
                     [static_cast<std::size_t>(J) * lnx[static_cast<std::size_t>(level)] +
                      static_cast<std::size_t>(I)];
    }

    bool Build(GDALDatasetH ds, ReadError* err);
};

namespace {

bool Refuse(ReadError* err, const std::string& path, std::string reason) {
    if (err != nullptr) {
        err->line = 0;
        err->text = ShownText(path);
        err->reason = std::move(reason);
    }
    return false;
}

}  // namespace

// One pass over the raster in strips of whole block rows, each strip's blocks of the base
// level computed in parallel (each block on its own, so the result does not depend on the
// threads), then the levels above by merging.
bool RegionalDem::State::Build(GDALDatasetH ds, ReadError* err) {
    const auto t0 = std::chrono::steady_clock::now();
    nsx = std::max(columns - 1, 0);
    nsy = std::max(rows - 1, 0);
    lnx.clear();
    lny.clear();
    for (int l = 0; l < 31; ++l) {
        lnx.push_back(static_cast<int>((static_cast<long long>(nsx) + (1LL << l) - 1) >> l));
        lny.push_back(static_cast<int>((static_cast<long long>(nsy) + (1LL << l) - 1) >> l));
    }
    top = kBase;
    while (top < 30 && (lnx[static_cast<std::size_t>(top)] > kTopSide ||
                        lny[static_cast<std::size_t>(top)] > kTopSide))
        ++top;
    tilesX = (nsx + kTile - 1) / kTile + 1;
    levels.assign(static_cast<std::size_t>(top - kBase + 1), {});

    constexpr int B = 1 << kBase;
    const int nbx = lnx[kBase], nby = lny[kBase];
    std::vector<Moments>& base = levels[0];
    base.assign(static_cast<std::size_t>(nbx) * nby, Moments{});
    if (nbx > 0 && nby > 0) {
        int blockCols = 0, blockRows = 0;
        GDALGetBlockSize(GDALGetRasterBand(ds, band), &blockCols, &blockRows);
        const std::size_t width = static_cast<std::size_t>(nbx) * B + 1;
        // Strips as tall as the raster's blocks (so each is decoded once), within 64 MB.
        int strip = std::max(1, (std::max(blockRows, 1) + B - 1) / B);
        const std::size_t most = std::max<std::size_t>(1, (std::size_t{8} << 20) / (width * B));
        strip = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(strip), most));
        std::vector<double> buf(width * (static_cast<std::size_t>(strip) * B + 1), kNaN);
        std::vector<double> carry;
        bool haveRef = false;
        for (int sb = 0; sb < nby; sb += strip) {
            const int nb = std::min(strip, nby - sb);
            const int firstRow = sb * B;
            std::fill(buf.begin(), buf.end(), kNaN);
            int from = firstRow;
            if (sb > 0) {
                // The previous strip's last row is this strip's first.
                std::copy(carry.begin(), carry.end(), buf.begin());
                from = firstRow + 1;
            }
            const int last = std::min(firstRow + nb * B, rows - 1);
            if (last >= from) {
                const std::size_t off = static_cast<std::size_t>(from - firstRow) * width;
                if (!Read(ds, 0, from, columns, last - from + 1, buf.data() + off, width)) {
                    return Refuse(err, path,
                                  "błąd odczytu danych rastra (wiersze " + std::to_string(from) +
                                      "–" + std::to_string(last) + ")");
                }
            }
            carry.assign(buf.begin() + static_cast<std::ptrdiff_t>(nb * B * width),
                         buf.begin() + static_cast<std::ptrdiff_t>((nb * B + 1) * width));
            if (!haveRef) {
                auto it =
                    std::find_if(buf.begin(), buf.end(), [](double v) { return !std::isnan(v); });
                if (it != buf.end()) {
                    zref = *it;
                    haveRef = true;
                }
            }
            tbb::parallel_for(
                tbb::blocked_range2d<int>(0, nb, 0, nbx), [&](const tbb::blocked_range2d<int>& r) {
                    std::vector<std::vector<Moments>> lv;
                    for (int J = r.rows().begin(); J < r.rows().end(); ++J) {
                        for (int I = r.cols().begin(); I < r.cols().end(); ++I) {
                            const double* z = buf.data() + static_cast<std::size_t>(J) * B * width +
                                              static_cast<std::size_t>(I) * B;
                            WindowLevels(z, width, 1, 1, kBase, dx, dy, zref, lv);
                            base[static_cast<std::size_t>(sb + J) * nbx + I] = lv.back()[0];
                        }
                    }
                });
            GDALFlushRasterCache(GDALGetRasterBand(ds, band));
        }
    }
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
void RegionalDem::SetCacheTiles(int tiles) {
    if (!s_) return;
    std::lock_guard<std::mutex> lock(s_->cacheMutex);
    s_->capacity = std::max(tiles, 1);
    s_->Evict(-1);
}
std::size_t RegionalDem::CacheBytes() const {
    if (!s_) return 0;
    std::size_t perTile = (kTile + 1) * (kTile + 1) * sizeof(double);
    for (int l = 1; l < kBase; ++l)
        perTile += static_cast<std::size_t>(kTile >> l) * (kTile >> l) * sizeof(Moments);
    std::lock_guard<std::mutex> lock(s_->cacheMutex);
    return s_->cache.size() * perTile;
}

bool RegionalDem::Open(const std::string& path, int band, ReadError* err) {
    Close();
    // The same checks and refusals as the run's own rasters.
    RasterTerrain check;
    if (!check.Open(path, band, err)) return false;
    auto s = std::make_unique<State>();
    s->path = path;
    s->band = check.Band();
    s->columns = check.Columns();
    s->rows = check.Rows();
    s->gt = check.GeoTransform();
    s->wkt = check.Wkt();
    s->nodata = check.NoData();
    check.Close();
    const auto& gt = s->gt;
    if (gt[2] != 0 || gt[4] != 0) {
        return Refuse(err, path,
                      "raster regionalny jest obrócony (transformacja współrzędnych ma wyrazy "
                      "obrotu); potrzebny jest raster zorientowany na północ");
    }
    s->dx = gt[1];
    s->dy = gt[5];
    s->x0 = gt[0] + 0.5 * gt[1];
    s->y0 = gt[3] + 0.5 * gt[5];
    QuietGdal quiet;
    GDALDatasetH ds =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (ds == nullptr) return Refuse(err, path, "to nie jest plik rastrowy");
    s->driver = GDALGetDriverShortName(GDALGetDatasetDriver(ds));
    s->float32 = GDALGetRasterDataType(GDALGetRasterBand(ds, s->band)) == GDT_Float32;
    const bool ok = s->Build(ds, err);
    GDALClose(ds);
    if (!ok) return false;
    s_ = std::move(s);
    return true;
}

// ---- The walk --------------------------------------------------------------------------------

namespace {

using outer::Annulus;
using outer::ClipPoint;

// One station's evaluation.
class Walk {
  public:
    Walk(const RegionalDem::State& s, const TDanePunktu& st, double rho,
         const OuterZoneSettings& set)
        : s_(s),
          set_(set),
          rho_(rho),
          zp_(st.z + st.st),
          zzp_(st.z),
          ann_(set.innerRadius, set.outerRadius) {
        // Positions relative to the station.
        ox_ = s.x0 - st.x;
        oy_ = s.y0 - st.y;
        kappa_ = set.curvature ? 1 / (2 * set.earthRadius) : 0;
        const double c2 = s.dx * s.dx + s.dy * s.dy;
        shift_ = kappa_ * c2 / 6;
        bumpMax_ = kappa_ * c2 / 4;
        tol_ = 0.9 * set.tolerance / G;
    }

    void Run() {
        const int top = s_.top;
        const int nx = s_.lnx[static_cast<std::size_t>(top)];
        const int ny = s_.lny[static_cast<std::size_t>(top)];
        for (int J = 0; J < ny; ++J)
            for (int I = 0; I < nx; ++I)
                Visit(top, I, J);
        // Open the block with the largest bound until the bounds fit the tolerance. Ties go
        // by position, so the result does not depend on anything but the inputs.
        while (total_ > tol_ && !heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), Less);
            const Candidate c = heap_.back();
            heap_.pop_back();
            total_ -= c.bound;
            if (total_ <= tol_) {
                // Re-add what is left exactly: the running total may have drifted.
                total_ = 0;
                for (const Candidate& k : heap_)
                    total_ += k.bound;
            }
            Open(c.level, c.I, c.J);
        }
        std::sort(heap_.begin(), heap_.end(), [](const Candidate& a, const Candidate& b) {
            return a.level != b.level ? a.level > b.level : a.J != b.J ? a.J < b.J : a.I < b.I;
        });
        for (const Candidate& c : heap_) {
            if (c.clipped) {
                ClippedElement(BoxOf(c.level, c.I, c.J), c.model);
                bound_.Add(c.bound);
                continue;
            }
            Element(BoxOf(c.level, c.I, c.J), c.model);
            bound_.Add(c.bound);
        }
        heap_.clear();
    }

    OuterZoneResult Result() const {
        OuterZoneResult r;
        r.mgal = sum_.Value() * G;
        // A share: the polygons' area may pass the annulus' by rounding.
        r.coverage = ann_.Area() > 0 ? std::min(1.0, area_.Value() / ann_.Area()) : 0;
        r.errorBound = bound_.Value() * G;
        r.blocks = blocks_;
        r.triangles = triangles_;
        r.elements = blocks_ + triangles_;
        return r;
    }

    // The block's model and its triangles' sum, for the tests.
    OuterZoneBlockCheck Check(int level, int I, int J) {
        OuterZoneBlockCheck c;
        if (level < 1 || level > s_.top || I < 0 || J < 0 ||
            I >= s_.lnx[static_cast<std::size_t>(level)] ||
            J >= s_.lny[static_cast<std::size_t>(level)])
            return c;
        Box b = BoxOf(level, I, J);
        const Moments& m = Fetch(level, I, J);
        if (m.squares != (std::int64_t{1} << (2 * level)) || !(b.rmin >= ann_.SafeMin()) ||
            !(b.rmax <= ann_.SafeMax()) || !(b.rmin > 0))
            return c;
        c.usable = true;
        const outer::BlockModel model = outer::ModelBlock(m, Setting(b));
        Sum before = sum_;
        sum_ = Sum{};
        Element(b, model);
        c.model = sum_.Value() * G;
        c.bound = std::fabs(rho_) * model.bound * G;
        sum_ = Sum{};
        const double keep = tol_;
        tol_ = 0;
        Visit(level, I, J);
        tol_ = keep;
        c.full = sum_.Value() * G;
        sum_ = before;
        return c;
    }

  private:
    struct Box {
        double x0, x1, y0, y1;  // extent from the station
        double rmin, rmax;
    };

    Box BoxOf(int level, int I, int J) const {
        const double sx = std::ldexp(s_.dx, level), sy = std::ldexp(s_.dy, level);
        // Square i spans the cell centres i and i + 1.
        const double xa = ox_ + I * sx, xb = xa + sx;
        const double ya = oy_ + J * sy, yb = ya + sy;
        Box b{std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb), 0, 0};
        const double nx = b.x0 > 0 ? b.x0 : (b.x1 < 0 ? -b.x1 : 0);
        const double ny = b.y0 > 0 ? b.y0 : (b.y1 < 0 ? -b.y1 : 0);
        b.rmin = std::sqrt(nx * nx + ny * ny);
        const double fx = std::max(-b.x0, b.x1), fy = std::max(-b.y0, b.y1);
        b.rmax = std::sqrt(fx * fx + fy * fy);
        return b;
    }

    outer::BlockSetting Setting(const Box& b) const {
        outer::BlockSetting t;
        t.cx = 0.5 * (b.x0 + b.x1);
        t.cy = 0.5 * (b.y0 + b.y1);
        t.lx = b.x1 - b.x0;
        t.ly = b.y1 - b.y0;
        t.rmin = b.rmin;
        t.rmax = b.rmax;
        t.zp = zp_ - s_.zref;
        t.kappa = kappa_;
        t.shift = shift_;
        t.bumpMax = bumpMax_;
        return t;
    }

    const Tile& TileOf(int ti, int tj) {
        const long long key = static_cast<long long>(tj) * s_.tilesX + ti;
        if (lastKey_ == key) return *last_;
        for (const auto& [k, t] : tiles_) {
            if (k == key) {
                lastKey_ = key;
                last_ = t.get();
                return *t;
            }
        }
        tiles_.emplace_back(key, s_.GetTile(ti, tj));
        lastKey_ = key;
        last_ = tiles_.back().second.get();
        return *last_;
    }

    const Moments& Fetch(int level, int I, int J) {
        if (level >= kBase) return s_.Pyramid(level, I, J);
        const int side = kTile >> level;
        const int ti = I / side, tj = J / side;
        return TileOf(ti, tj).At(level, I - ti * side, J - tj * side);
    }

    // A block whole and within the polygons becomes a candidate element with its bound;
    // any other is opened.
    void Visit(int level, int I, int J) {
        const Box b = BoxOf(level, I, J);
        if (b.rmin >= set_.outerRadius || b.rmax <= set_.innerRadius) return;
        const Moments& m = Fetch(level, I, J);
        if (m.squares == 0) return;
        const bool whole = m.squares == (std::int64_t{1} << (2 * level));
        if (tol_ > 0 && whole && b.rmin >= ann_.SafeMin() && b.rmin > 0) {
            const outer::BlockModel model = outer::ModelBlock(m, Setting(b));
            double bound = std::fabs(rho_) * model.bound;
            const bool clipped = b.rmax > ann_.SafeMax();
            if (clipped) {
                // The part within the outer polygon as a flat prism at ubar: phi moves by at
                // most rmin^-3 / 2 times |u - ubar|, whose integral over the part is at most
                // its area times du, or sqrt(part's area x the block's int (u - ubar)^2).
                const double part = PartArea(b);
                const double A = (b.x1 - b.x0) * (b.y1 - b.y0);
                const double r3 = b.rmin * b.rmin * b.rmin;
                bound = std::fabs(rho_) *
                        (0.5 / r3 * std::min(model.du * part, std::sqrt(part * A * model.varu)) +
                         model.perArea * part);
            }
            if (std::isfinite(bound)) {
                heap_.push_back({bound, level, I, J, model, clipped});
                std::push_heap(heap_.begin(), heap_.end(), Less);
                total_ += bound;
                return;
            }
        }
        Open(level, I, J);
    }

    void Open(int level, int I, int J) {
        if (level == 1) {
            for (int bj = 0; bj < 2; ++bj)
                for (int ai = 0; ai < 2; ++ai)
                    Square(2 * I + ai, 2 * J + bj);
            return;
        }
        const int px = s_.lnx[static_cast<std::size_t>(level - 1)];
        const int py = s_.lny[static_cast<std::size_t>(level - 1)];
        for (int bj = 0; bj < 2; ++bj)
            for (int ai = 0; ai < 2; ++ai) {
                const int ci = 2 * I + ai, cj = 2 * J + bj;
                if (ci < px && cj < py) Visit(level - 1, ci, cj);
            }
    }

    // The block as one flat prism at the model's height, plus its dipole.
    void Element(const Box& b, const outer::BlockModel& model) {
        sum_.Add(rho_ *
                 outer::FlatBlock(b.x0, b.x1, b.y0, b.y1, zzp_ - zp_, std::sqrt(model.ubar)));
        sum_.Add(rho_ * model.dipole);
        area_.Add((b.x1 - b.x0) * (b.y1 - b.y0));
        ++blocks_;
    }

    // The block's rectangle within the outer polygon, as convex pieces at height z.
    void BlockPieces(const Box& b, double z) {
        pts_.clear();
        sizes_.clear();
        const ClipPoint nw{b.x0, b.y1, z}, ne{b.x1, b.y1, z}, sw{b.x0, b.y0, z}, se{b.x1, b.y0, z};
        ann_.Clip(nw, ne, se, pts_, sizes_);
        ann_.Clip(nw, se, sw, pts_, sizes_);
    }

    double PartArea(const Box& b) {
        BlockPieces(b, 0);
        double area = 0;
        std::size_t at = 0;
        for (int n : sizes_) {
            const ClipPoint* p = pts_.data() + at;
            for (int k = 0; k < n; ++k) {
                const ClipPoint& a = p[k];
                const ClipPoint& c = p[(k + 1) % n];
                area += (a.x * c.y - a.y * c.x) / 2;
            }
            at += static_cast<std::size_t>(n);
        }
        return area;
    }

    // A block crossing the outer polygon: its part within, flat at the model's height.
    void ClippedElement(const Box& b, const outer::BlockModel& model) {
        BlockPieces(b, zp_ + std::sqrt(model.ubar));
        Fans(
            [this](const ClipPoint& p, const ClipPoint& q, const ClipPoint& r) { Prism(p, q, r); });
        ++blocks_;
    }

    void Square(int i, int j) {
        if (i >= s_.nsx || j >= s_.nsy) return;
        const int ti = i / kTile, tj = j / kTile;
        const Tile& t = TileOf(ti, tj);
        const int li = i - ti * kTile, lj = j - tj * kTile;
        const double znw = t.Z(li, lj), zne = t.Z(li + 1, lj);
        const double zsw = t.Z(li, lj + 1), zse = t.Z(li + 1, lj + 1);
        if (std::isnan(znw) || std::isnan(zne) || std::isnan(zsw) || std::isnan(zse)) return;
        const double xw = ox_ + i * s_.dx, xe = ox_ + (i + 1) * s_.dx;
        const double yn = oy_ + j * s_.dy, ys = oy_ + (j + 1) * s_.dy;
        const double r2[4] = {xw * xw + yn * yn, xe * xe + yn * yn, xw * xw + ys * ys,
                              xe * xe + ys * ys};
        const double rmax = std::sqrt(std::max({r2[0], r2[1], r2[2], r2[3]}));
        const Box b = BoxOf(0, i, j);
        if (b.rmin >= set_.outerRadius || rmax <= set_.innerRadius) return;
        // Lowered by the curvature at each vertex.
        const ClipPoint nw{xw, yn, znw - kappa_ * r2[0]}, ne{xe, yn, zne - kappa_ * r2[1]};
        const ClipPoint sw{xw, ys, zsw - kappa_ * r2[2]}, se{xe, ys, zse - kappa_ * r2[3]};
        if (b.rmin >= ann_.SafeMin() && rmax <= ann_.SafeMax()) {
            Triangle(nw, ne, se);
            Triangle(nw, se, sw);
            area_.Add(std::fabs(s_.dx * s_.dy));
            return;
        }
        Clipped(nw, ne, se);
        Clipped(nw, se, sw);
    }

    void Prism(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c) {
        double dg = 0;
        AddPrismPair({a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}, 0, 0, zp_, zzp_, rho_, dg);
        sum_.Add(dg);
    }

    void Triangle(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c) {
        Prism(a, b, c);
        ++triangles_;
    }

    void Clipped(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c) {
        pts_.clear();
        sizes_.clear();
        ann_.Clip(a, b, c, pts_, sizes_);
        Fans([this](const ClipPoint& p, const ClipPoint& q, const ClipPoint& r) {
            Triangle(p, q, r);
        });
    }

    // The clipped pieces as fans of triangles, each handed to f and its area counted.
    template <class F>
    void Fans(F&& f) {
        std::size_t at = 0;
        for (int n : sizes_) {
            const ClipPoint* p = pts_.data() + at;
            for (int k = 1; k + 1 < n; ++k) {
                const double area2 = (p[k].x - p[0].x) * (p[k + 1].y - p[0].y) -
                                     (p[k].y - p[0].y) * (p[k + 1].x - p[0].x);
                // Slivers of rounding add nothing and only trouble the kernel.
                if (!(area2 > 1e-12)) continue;
                f(p[0], p[k], p[k + 1]);
                area_.Add(area2 / 2);
            }
            at += static_cast<std::size_t>(n);
        }
    }

    const RegionalDem::State& s_;
    const OuterZoneSettings& set_;
    double rho_, zp_, zzp_;
    Annulus ann_;
    double ox_ = 0, oy_ = 0;
    double kappa_ = 0, shift_ = 0, bumpMax_ = 0;
    double tol_ = 0;
    struct Candidate {
        double bound;
        int level, I, J;
        outer::BlockModel model;
        bool clipped;  // crosses the outer polygon: its part within, without dipole
    };
    static bool Less(const Candidate& a, const Candidate& b) {
        if (a.bound != b.bound) return a.bound < b.bound;
        if (a.level != b.level) return a.level < b.level;
        return a.J != b.J ? a.J > b.J : a.I > b.I;
    }
    std::vector<Candidate> heap_;
    double total_ = 0;
    Sum sum_, area_, bound_;
    long long blocks_ = 0, triangles_ = 0;
    std::vector<std::pair<long long, std::shared_ptr<const Tile>>> tiles_;
    long long lastKey_ = -1;
    const Tile* last_ = nullptr;
    std::vector<ClipPoint> pts_;
    std::vector<int> sizes_;
};

void CheckArguments(const RegionalDem& dem, const OuterZoneSettings& s) {
    if (!dem.IsOpen()) throw std::invalid_argument("the regional raster is not open");
    if (!(s.innerRadius >= 0) || !(s.outerRadius > s.innerRadius) ||
        !std::isfinite(s.outerRadius)) {
        throw std::invalid_argument("the outer zone needs 0 <= inner radius < outer radius");
    }
    if (!(s.tolerance >= 0) || !std::isfinite(s.tolerance))
        throw std::invalid_argument("the tolerance must be a finite number, not negative");
    if (s.curvature && !(s.earthRadius > 0))
        throw std::invalid_argument("the Earth's radius must be positive");
}

}  // namespace

struct OuterZoneProbe {
    static const RegionalDem::State& Of(const RegionalDem& d) { return *d.s_; }
};

OuterZoneResult ComputeOuterZone(const RegionalDem& dem, const TDanePunktu& station, double density,
                                 const OuterZoneSettings& settings) {
    CheckArguments(dem, settings);
    Walk w(*dem.s_, station, density, settings);
    w.Run();
    return w.Result();
}

OuterZoneBlockCheck CheckOuterZoneBlock(const RegionalDem& dem, const TDanePunktu& station,
                                        double density, const OuterZoneSettings& settings,
                                        int level, int column, int row) {
    CheckArguments(dem, settings);
    Walk w(OuterZoneProbe::Of(dem), station, density, settings);
    return w.Check(level, column, row);
}

}  // namespace kestrum
