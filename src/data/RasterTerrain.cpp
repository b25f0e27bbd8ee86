/*
 * Reads one band of a terrain raster through GdalBand and turns chosen cells into a triangulated
 * mesh, or interpolates a height at a point. CellSelection holds cells as row bands, each band a
 * sorted list of disjoint column runs shared by all its rows; FromBoxes builds one from boxes,
 * Window makes those boxes around stations, and Clipped fits a selection to the raster. ReadTin
 * walks the clipped selection strip by strip: it reads each strip's runs as a few merged
 * rectangles, makes a vertex for every cell that holds a height, and splits each square of four
 * vertex cells in adjacent rows into two triangles. The open band lives in State; every query
 * needs a successful Open, and a closed terrain reports zero sizes.
 */
#include "data/RasterTerrain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "data/GdalBand.h"

namespace kestrum {

namespace {

// Runs of one row merged: sorted by first column, overlapping or touching runs joined.
void MergeRuns(std::vector<CellRun>& runs) {
    std::sort(runs.begin(), runs.end(),
              [](const CellRun& a, const CellRun& b) { return a.first < b.first; });
    std::size_t out = 0;
    for (const CellRun& r : runs) {
        // Sorting by first column lets one pass join each run into the last kept one, e.g.
        // {3,5},{6,8},{10,12} become {3,8},{10,12}; the sum is done in long long so a run ending
        // at INT_MAX cannot overflow.
        if (out > 0 && static_cast<long long>(r.first) <= runs[out - 1].last + 1LL) {
            runs[out - 1].last = std::max(runs[out - 1].last, r.last);
        } else {
            runs[out++] = r;
        }
    }
    runs.resize(out);
}

// std::equal over both ranges also fails when the lengths differ.
bool SameRuns(const std::vector<CellRun>& a, const std::vector<CellRun>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const CellRun& p, const CellRun& q) { return p.first == q.first && p.last == q.last; });
}

// Index bounds of a box as doubles, clipped to 0..count-1; false when nothing is left.
bool ClipToAxis(double lo, double hi, int count, int& first, int& last) {
    // The negated test also refuses a NaN bound; Window passes bounds already rounded to whole
    // numbers, so the casts lose nothing. Example: lo -3, hi 5, count 4 gives 0..3.
    if (!(lo <= hi) || hi < 0 || lo > count - 1.0) return false;
    first = lo < 0 ? 0 : static_cast<int>(lo);
    last = hi > count - 1.0 ? count - 1 : static_cast<int>(hi);
    return true;
}

// c moved onto 0 or last when it lies outside by no more than rounding.
double OntoEdge(double c, double last) {
    constexpr double kRounding = 1e-9;  // of a cell
    // Only a point within a billionth of a cell outside is moved; anything farther stays outside
    // and HeightAt gives no height.
    if (c < 0 && c >= -kRounding) return 0;
    if (c > last && c <= last + kRounding) return last;
    return c;
}

}  // namespace

bool IsRasterFile(const std::string& path) {
    return GdalBand::Opens(path);
}

// ---- CellSelection ------------------------------------------------------------------------

CellSelection CellSelection::All(int columns, int rows) {
    CellSelection s;
    // Nonpositive sizes leave the selection empty; otherwise one band spans every row with one run
    // of every column.
    if (columns > 0 && rows > 0) s.bands_.push_back({0, rows - 1, {{0, columns - 1}}});
    return s;
}

CellSelection CellSelection::FromBoxes(std::span<const std::array<int, 4>> boxes) {
    std::vector<std::array<int, 4>> live;
    std::vector<long long> cuts;
    // Each box is {first column, last column, first row, last row}; a box empty on either axis is
    // dropped. A kept box adds as cuts its first row and the row after its last, in long long so a
    // last row of INT_MAX cannot overflow.
    for (const auto& b : boxes) {
        if (b[0] > b[1] || b[2] > b[3]) continue;
        live.push_back(b);
        cuts.push_back(b[2]);
        cuts.push_back(b[3] + 1LL);
    }
    CellSelection s;
    if (live.empty()) return s;
    // Sorted by first row, boxes can be taken in by the sweep below as it passes their start.
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // Between two cuts the same boxes cover every row: one band.
    std::vector<const std::array<int, 4>*> active;
    std::vector<CellRun> runs;
    std::size_t next = 0;
    // Sweeps the row intervals between consecutive cuts: boxes starting at or before the interval
    // join active, those ending before it leave. Example: boxes {0,4,0,9} and {3,8,5,14} give cuts
    // 0, 5, 10, 15 and bands rows 0..4 with {0,4}, rows 5..9 with {0,8}, rows 10..14 with {3,8}.
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const long long row = cuts[k];
        while (next < live.size() && live[next][2] <= row)
            active.push_back(&live[next++]);
        std::erase_if(active, [row](const std::array<int, 4>* b) { return (*b)[3] < row; });
        // Rows covered by no box make no band, so bands can leave gaps.
        if (active.empty()) continue;
        runs.clear();
        for (const auto* b : active)
            runs.push_back({(*b)[0], (*b)[1]});
        MergeRuns(runs);
        const int first = static_cast<int>(row);
        const int last = static_cast<int>(cuts[k + 1] - 1);
        // An interval right below the last band with the same runs extends that band, so bands
        // come out maximal, sorted by row and disjoint, which Contains and ReadTin rely on.
        if (!s.bands_.empty() && s.bands_.back().rowLast + 1LL == first &&
            SameRuns(s.bands_.back().runs, runs)) {
            s.bands_.back().rowLast = last;
        } else {
            s.bands_.push_back({first, last, runs});
        }
    }
    return s;
}

CellSelection CellSelection::Clipped(int columns, int rows) const {
    std::vector<std::array<int, 4>> boxes;
    for (const CellBand& b : bands_) {
        for (const CellRun& r : b.runs) {
            // Runs and bands clipped to nothing become empty boxes that FromBoxes drops;
            // rebuilding also re-merges bands that clipping made equal.
            boxes.push_back({std::max(r.first, 0), std::min(r.last, columns - 1),
                             std::max(b.rowFirst, 0), std::min(b.rowLast, rows - 1)});
        }
    }
    return FromBoxes(boxes);
}

bool CellSelection::Contains(int column, int row) const {
    // Finds the last band starting at or before row, then the last run in it starting at or before
    // column; with sorted, disjoint bands and runs each search leaves one candidate to test.
    auto b = std::upper_bound(bands_.begin(), bands_.end(), row,
                              [](int r, const CellBand& band) { return r < band.rowFirst; });
    if (b == bands_.begin()) return false;
    --b;
    if (row > b->rowLast) return false;
    auto r = std::upper_bound(b->runs.begin(), b->runs.end(), column,
                              [](int c, const CellRun& run) { return c < run.first; });
    if (r == b->runs.begin()) return false;
    return column <= std::prev(r)->last;
}

long long CellSelection::Count() const {
    long long n = 0;
    for (const CellBand& b : bands_) {
        long long perRow = 0;
        for (const CellRun& r : b.runs)
            perRow += static_cast<long long>(r.last) - r.first + 1;
        // Cells per row times rows, in long long, since a full raster can exceed int.
        n += perRow * (static_cast<long long>(b.rowLast) - b.rowFirst + 1);
    }
    return n;
}

// ---- RasterTerrain ------------------------------------------------------------------------

struct RasterTerrain::State {
    GdalBand raster;
    // True when the geotransform has no rotation terms, letting ToPixel divide each axis on its
    // own.
    bool northUp = false;

    // Pixel coordinates (0 at the first cell's outer corner, centres at k + 0.5).
    void ToPixel(double x, double y, double& u, double& v) const {
        const std::array<double, 6>& gt = raster.GeoTransform();
        const double det = raster.Det();
        // Inverts x = gt0 + u*gt1 + v*gt2, y = gt3 + u*gt4 + v*gt5, the map CellCentre uses with u
        // = column + 0.5.
        const double dx = x - gt[0], dy = y - gt[3];
        if (northUp) {
            u = dx / gt[1];
            v = dy / gt[5];
        } else {
            // Divided last: a centre given by round numbers comes back exactly.
            u = (gt[5] * dx - gt[2] * dy) / det;
            v = (gt[1] * dy - gt[4] * dx) / det;
        }
    }
};

RasterTerrain::RasterTerrain() = default;
RasterTerrain::~RasterTerrain() = default;
RasterTerrain::RasterTerrain(RasterTerrain&&) noexcept = default;
RasterTerrain& RasterTerrain::operator=(RasterTerrain&&) noexcept = default;

void RasterTerrain::Close() {
    s_.reset();
}

bool RasterTerrain::IsOpen() const {
    return s_ != nullptr;
}

int RasterTerrain::Columns() const {
    return s_ ? s_->raster.Columns() : 0;
}
int RasterTerrain::Rows() const {
    return s_ ? s_->raster.Rows() : 0;
}
int RasterTerrain::Band() const {
    return s_ ? s_->raster.Number() : 0;
}
const std::array<double, 6>& RasterTerrain::GeoTransform() const {
    // A closed terrain returns all zeros, so CellCentre then gives (0, 0) for every cell.
    static const std::array<double, 6> none{};
    return s_ ? s_->raster.GeoTransform() : none;
}
const std::string& RasterTerrain::Wkt() const {
    static const std::string none;
    return s_ ? s_->raster.Wkt() : none;
}
std::optional<double> RasterTerrain::NoData() const {
    return s_ ? s_->raster.Vertices().nodata : std::nullopt;
}

void RasterTerrain::CellCentre(int column, int row, double& x, double& y) const {
    const std::array<double, 6>& gt = GeoTransform();
    // Example: gt {1000, 2, 0, 5000, 0, -2}, column 3, row 1 gives x 1007, y 4997.
    x = gt[0] + (column + 0.5) * gt[1] + (row + 0.5) * gt[2];
    y = gt[3] + (column + 0.5) * gt[4] + (row + 0.5) * gt[5];
}

bool RasterTerrain::Open(const std::string& path, int band, ReadError* err) {
    // The new state is stored only after the band opened, so a failed Open leaves the terrain
    // closed rather than holding the old raster.
    Close();
    auto s = std::make_unique<State>();
    if (!s->raster.Open(path, band, err)) return false;
    const std::array<double, 6>& gt = s->raster.GeoTransform();
    s->northUp = gt[2] == 0 && gt[4] == 0;
    s_ = std::move(s);
    return true;
}

CellSelection RasterTerrain::Window(std::span<const TDanePunktu> points, double reach) const {
    // A negative, NaN or infinite reach, or a closed terrain, gives an empty selection rather than
    // an error; ReadAround reports the bad reach itself.
    if (!s_ || !(reach >= 0) || !std::isfinite(reach)) return {};
    const State& s = *s_;
    const std::array<double, 6>& gt = s.raster.GeoTransform();
    const std::array<double, 4>& inverse = s.raster.Inverse();
    // Half sizes of the box of the circle in pixel space.
    const double hu =
        s.northUp ? reach / std::fabs(gt[1]) : reach * std::hypot(inverse[0], inverse[1]);
    // For a rotated raster, reach times the length of the inverse's pair that gives v bounds the
    // circle's extent along v, as the first pair does for u.
    const double hv =
        s.northUp ? reach / std::fabs(gt[5]) : reach * std::hypot(inverse[2], inverse[3]);
    std::vector<std::array<int, 4>> boxes;
    boxes.reserve(points.size());
    for (const TDanePunktu& p : points) {
        double u = 0, v = 0;
        s.ToPixel(p.x, p.y, u, v);
        // A point that maps to a non-finite pixel coordinate adds no box.
        if (!std::isfinite(u) || !std::isfinite(v)) continue;
        // Centres at k + 0.5 within [u - hu, u + hu], then one cell more each side.
        std::array<int, 4> b{};
        // Example: u 10.2, hu 2: centres 8.5..11.5 lie in [8.2, 12.2], so columns 8..11, widened
        // to 7..12 before clipping; a box off the raster on either axis is dropped.
        if (ClipToAxis(std::ceil(u - hu - 0.5) - 1, std::floor(u + hu - 0.5) + 1,
                       s.raster.Columns(), b[0], b[1]) &&
            ClipToAxis(std::ceil(v - hv - 0.5) - 1, std::floor(v + hv - 0.5) + 1, s.raster.Rows(),
                       b[2], b[3])) {
            boxes.push_back(b);
        }
    }
    return CellSelection::FromBoxes(boxes);
}

CellSelection RasterTerrain::Window(const TListaMoja<TDanePunktu>& points, double reach) const {
    // ToVector copies the stations and raises EListError on a null entry.
    return Window(ToVector(points), reach);
}

namespace {

// One row of a TIN being built: its runs and, for every cell of them, the vertex index
// (-1 when the cell is not a vertex).
struct RowVertices {
    // -2 equals no row - 1 for any row from 0 on, so the first row read never looks for a row
    // above it.
    long long row = -2;
    const std::vector<CellRun>* runs = nullptr;
    std::vector<std::size_t> start;  // where each run's cells begin in index
    std::vector<std::int32_t> index;
};

// The squares between an upper row and the row below it, left to right.
void AddSquares(const RowVertices& up, const RowVertices& down,
                TListaMoja<Tmatrix3int>& triangles) {
    const std::vector<CellRun>& a = *up.runs;
    const std::vector<CellRun>& b = *down.runs;
    std::size_t p = 0, q = 0;
    while (p < a.size() && q < b.size()) {
        const int first = std::max(a[p].first, b[q].first);
        const int last = std::min(a[p].last, b[q].last);
        // Each i pairs columns i and i+1 within the runs' overlap; runs {0,5} above and {3,9}
        // below overlap in 3..5, giving squares at 3 and 4. A square with any corner not a vertex
        // is skipped; a kept one is cut along its nw-se diagonal.
        for (int i = first; i < last; ++i) {
            const std::size_t u = up.start[p] + static_cast<std::size_t>(i - a[p].first);
            const std::size_t d = down.start[q] + static_cast<std::size_t>(i - b[q].first);
            const std::int32_t nw = up.index[u], ne = up.index[u + 1];
            const std::int32_t sw = down.index[d], se = down.index[d + 1];
            if (nw < 0 || ne < 0 || sw < 0 || se < 0) continue;
            triangles.Add(Tmatrix3int{nw, ne, se});
            triangles.Add(Tmatrix3int{nw, se, sw});
        }
        // The run that ends first can overlap no later run of the other row, so it is the one
        // passed.
        if (a[p].last < b[q].last) {
            ++p;
        } else {
            ++q;
        }
    }
}

// A rectangle read in one call, covering runs of several rows.
struct Span {
    int first, last, rowFirst, rowLast;
    std::vector<double> values;
    double At(int col, int row) const {
        // Values are row-major with width last - first + 1, the stride ReadTin passes to Read.
        return values[static_cast<std::size_t>(row - rowFirst) *
                          static_cast<std::size_t>(last - first + 1) +
                      static_cast<std::size_t>(col - first)];
    }
};

// Rows read per pass: whole blocks where they are of a sensible height, and never more
// than about this many cells at once.
constexpr long long kStripCells = 1 << 22;

}  // namespace

bool RasterTerrain::ReadTin(const CellSelection& cells, TListaMoja<TTripleDouble>& points,
                            TListaMoja<Tmatrix3int>& triangles, ReadError* err) {
    points.Clear();
    triangles.Clear();
    // The lists are emptied before every refusal, so a false return always leaves them empty.
    if (!s_) return RefuseFile(err, "", Phrase(KESTRUM_TRID("read-raster-not-open")));
    const State& s = *s_;
    // Clipping drops cells outside the raster, so reads and CellCentre stay within it.
    const CellSelection sel = cells.Clipped(s.raster.Columns(), s.raster.Rows());
    const long long count = sel.Count();
    // Two triangles a cell at most, and the lists count in int.
    if (count > INT_MAX / 2) {
        return RefuseFile(
            err, s.raster.Path(),
            Phrase(KESTRUM_TRID("read-raster-too-many-cells"), {std::to_string(count)}));
    }
    // Nodata cells may make count far too many; the lists grow past this if need be.
    constexpr long long kLargestReserve = 1 << 24;
    points.Reserve(static_cast<int>(std::min(count, kLargestReserve)));
    triangles.Reserve(static_cast<int>(std::min(2 * count, kLargestReserve)));
    QuietGdal quiet;

    // The block height clamped to 16..256 rows, cut so a full-width strip holds at most
    // kStripCells cells, and never below one row. Example: 10000 columns give 16 rows for blocks
    // of 1 row; 100000 columns give 41.
    const int strip = static_cast<int>(
        std::max<long long>(1, std::min<long long>(std::clamp(s.raster.BlockRows(), 16, 256),
                                                   kStripCells / s.raster.Columns())));
    const std::vector<CellBand>& bands = sel.Bands();
    std::vector<Span> spans;
    RowVertices up, down;
    std::size_t b = 0;
    int s0 = 0;
    const auto fail = [&](bool ok) {
        if (!ok) {
            points.Clear();
            triangles.Clear();
        }
        return ok;
    };
    while (b < bands.size()) {
        // Strips are aligned to multiples of strip rows, but never restart before s0, so no row is
        // read or meshed twice.
        s0 = std::max(s0, bands[b].rowFirst / strip * strip);
        const int s1 = static_cast<int>(std::min<long long>(s0 + strip - 1LL, s.raster.Rows() - 1));

        // The strip's runs, merged across its rows into rectangles read once each.
        spans.clear();
        // Each band meeting the strip adds its runs with rows clipped to the strip; bands are
        // sorted, so the loop stops at the first band starting after s1.
        for (std::size_t k = b; k < bands.size() && bands[k].rowFirst <= s1; ++k) {
            const int r0 = std::max(bands[k].rowFirst, s0), r1 = std::min(bands[k].rowLast, s1);
            for (const CellRun& r : bands[k].runs)
                spans.push_back({r.first, r.last, r0, r1, {}});
        }
        std::sort(spans.begin(), spans.end(),
                  [](const Span& x, const Span& y) { return x.first < y.first; });
        std::size_t merged = 0;
        for (Span& sp : spans) {
            // Column ranges that overlap or touch are joined with the union of their rows; the
            // rectangle may take in unselected cells, which are read but never used. Every run of
            // the strip then lies inside one span.
            if (merged > 0 && sp.first <= spans[merged - 1].last + 1LL) {
                Span& m = spans[merged - 1];
                m.last = std::max(m.last, sp.last);
                m.rowFirst = std::min(m.rowFirst, sp.rowFirst);
                m.rowLast = std::max(m.rowLast, sp.rowLast);
            } else {
                spans[merged++] = std::move(sp);
            }
        }
        spans.resize(merged);
        for (Span& sp : spans) {
            const int w = sp.last - sp.first + 1, h = sp.rowLast - sp.rowFirst + 1;
            sp.values.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            // A failed read empties both lists before returning false.
            if (!fail(s.raster.Read(sp.first, sp.rowFirst, w, h, sp.values.data(),
                                    static_cast<std::size_t>(w), err)))
                return false;
        }

        // Rows in order: the vertices of a row, then the squares between it and the row above.
        std::size_t k = b;
        for (int row = s0; row <= s1; ++row) {
            // Rows in no band are skipped; the row after such a gap finds up.row too old and makes
            // no squares across it.
            while (k < bands.size() && bands[k].rowLast < row)
                ++k;
            if (k == bands.size() || bands[k].rowFirst > row) continue;
            down.row = row;
            down.runs = &bands[k].runs;
            down.start.clear();
            down.index.clear();
            std::size_t sp = 0;
            for (const CellRun& r : bands[k].runs) {
                // Runs and spans are both sorted by column, so sp only moves forward within a row.
                while (spans[sp].last < r.first)
                    ++sp;
                down.start.push_back(down.index.size());
                for (int col = r.first; col <= r.last; ++col) {
                    const double z = spans[sp].At(col, row);
                    // A cell IsVertex refuses gets -1 so AddSquares skips every square touching
                    // it; other cells become a point at their centre, and the index Add returns,
                    // kept within int32 by the count check, is the vertex index.
                    if (!s.raster.Vertices().IsVertex(z)) {
                        down.index.push_back(-1);
                        continue;
                    }
                    double x = 0, y = 0;
                    CellCentre(col, row, x, y);
                    down.index.push_back(points.Add(TTripleDouble{x, y, z}));
                }
            }
            // up and down persist across strips, so the last row of one strip is joined to the
            // first of the next; the swap reuses the old row's buffers for the next row.
            if (up.row == row - 1) AddSquares(up, down, triangles);
            std::swap(up, down);
        }
        // Bands ending inside the strip are done; one reaching past s1 stays current for the next
        // strip, which starts at s1 + 1.
        while (b < bands.size() && bands[b].rowLast <= s1)
            ++b;
        s0 = s1 + 1;
    }
    return true;
}

bool RasterTerrain::ReadAround(const TListaMoja<TDanePunktu>& stations, double reach,
                               TListaMoja<TTripleDouble>& points,
                               TListaMoja<Tmatrix3int>& triangles, ReadError* err) {
    // Checked here because Window turns a bad reach into an empty selection, which ReadTin would
    // accept as an empty mesh and return true.
    if (!(reach >= 0) || !std::isfinite(reach)) {
        points.Clear();
        triangles.Clear();
        return RefuseFile(err, s_ ? s_->raster.Path() : "",
                          Phrase(KESTRUM_TRID("read-raster-bad-reach")));
    }
    return ReadTin(Window(stations, reach), points, triangles, err);
}

bool RasterTerrain::ReadWhole(TListaMoja<TTripleDouble>& points, TListaMoja<Tmatrix3int>& triangles,
                              ReadError* err) {
    // A closed terrain has 0 columns and rows, so the selection is empty and ReadTin refuses it as
    // not open.
    return ReadTin(CellSelection::All(Columns(), Rows()), points, triangles, err);
}

bool RasterTerrain::HeightAt(double x, double y, std::optional<double>& z, ReadError* err) {
    // z stays empty with true for a point outside the rectangle of cell centres or with a
    // surrounding cell that is not a vertex; false comes only from a closed terrain or a failed
    // read.
    z.reset();
    if (!s_) return RefuseFile(err, "", Phrase(KESTRUM_TRID("read-raster-not-open")));
    const State& s = *s_;
    double u = 0, v = 0;
    s.ToPixel(x, y, u, v);
    // Index space of the centres: centre (i, j) at (i, j). A point on the outer centres of a
    // rotated raster may come back a rounding error outside: it is taken as on them.
    const double ci = OntoEdge(u - 0.5, s.raster.Columns() - 1.0),
                 cj = OntoEdge(v - 0.5, s.raster.Rows() - 1.0);
    if (!(ci >= 0 && ci <= s.raster.Columns() - 1.0 && cj >= 0 && cj <= s.raster.Rows() - 1.0))
        return true;
    // The 2 by 2 window starts no later than the second last column and row, so a point on the
    // last centre uses the pair before it with fraction 1; a raster one cell wide gets w or h of
    // 1.
    const int i0 = std::min(static_cast<int>(ci), std::max(s.raster.Columns() - 2, 0));
    const int j0 = std::min(static_cast<int>(cj), std::max(s.raster.Rows() - 2, 0));
    const int w = std::min(2, s.raster.Columns() - i0), h = std::min(2, s.raster.Rows() - j0);
    double c[4] = {};
    QuietGdal quiet;
    if (!s.raster.Read(i0, j0, w, h, c, static_cast<std::size_t>(w), err)) return false;
    // Corners as (column, row) offsets; a single column or row repeats its value.
    const double z00 = c[0], z10 = c[w - 1], z01 = c[(h - 1) * w], z11 = c[(h - 1) * w + w - 1];
    if (!s.raster.Vertices().IsVertex(z00) || !s.raster.Vertices().IsVertex(z10) ||
        !s.raster.Vertices().IsVertex(z01) || !s.raster.Vertices().IsVertex(z11))
        return true;
    const double fi = ci - i0, fj = cj - j0;
    // Bilinear blend of the four centres; ci 3.25, cj 7.5 give i0 3, j0 7, fi 0.25, fj 0.5,
    // weighting the column-3 corners 0.75 and the row-7 corners 0.5.
    z = (1 - fj) * ((1 - fi) * z00 + fi * z10) + fj * ((1 - fi) * z01 + fi * z11);
    return true;
}

}  // namespace kestrum
