/*
 * Reads water-surface and density layers whole into memory through GDAL and answers point and
 * rectangle queries on them. A PointRaster copies one band strip by strip into a row-major array,
 * turns rejected cells into NaN, and maps a point to its cell through the inverse geotransform.
 * WaterPolygons gathers the polygons of every layer with their levels and bounding boxes, splits
 * their rings into non-horizontal edges, and BuildIndex then sorts those edges into horizontal
 * bands, so LevelAt tests only one band's edges. WaterLayer takes the raster when GdalBand::Opens
 * accepts the path and the polygons otherwise, and Media combines a water layer, a sea level and a
 * density raster at one point.
 */
#include "data/WaterLayers.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/GdalBand.h"

namespace kestrum {

bool PointRaster::Open(const std::string& path, ReadError* err) {
    GdalBand band;
    if (!band.Open(path, 0, err)) return false;
    columns_ = band.Columns();
    rows_ = band.Rows();
    const auto& gt = band.GeoTransform();
    x0_ = gt[0];
    y0_ = gt[3];
    std::copy(band.Inverse().begin(), band.Inverse().end(), inverse_);
    wkt_ = band.Wkt();
    // The cell count is formed in size_t: 50000 columns by 50000 rows gives 2.5e9, beyond a 32-bit
    // int.
    const auto cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    cells_.assign(cells, 0);
    const std::size_t stride = static_cast<std::size_t>(columns_);
    for (int row = 0; row < rows_; row += band.BlockRows()) {
        // The last strip may be shorter: with 1000 rows and blocks of 256 rows it starts at row
        // 768 and holds 232.
        const int h = std::min(band.BlockRows(), rows_ - row);
        if (!band.Read(0, row, columns_, h, &cells_[static_cast<std::size_t>(row) * stride], stride,
                       err)) {
            return false;
        }
    }
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Cells the band's Vertices() rejects become NaN, so At and RangeIn need only test isnan.
    for (double& v : cells_)
        if (!band.Vertices().IsVertex(v)) v = nan;
    return true;
}

std::optional<double> PointRaster::At(double x, double y) const {
    const double dx = x - x0_, dy = y - y0_;
    // The four factors taken from band.Inverse() map the offset from the raster origin to a
    // fractional column and row; floor puts a point on a cell's lower-index edge into that cell.
    const double col = std::floor(inverse_[0] * dx + inverse_[1] * dy);
    const double row = std::floor(inverse_[2] * dx + inverse_[3] * dy);
    // Written negated so that a NaN column or row is refused too, before it is cast to an index.
    if (!(col >= 0 && col < columns_ && row >= 0 && row < rows_)) return std::nullopt;
    const double v = cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                            static_cast<std::size_t>(col)];
    if (std::isnan(v)) return std::nullopt;
    return v;
}

std::optional<PointRaster::Range> PointRaster::RangeIn(double xmin, double xmax, double ymin,
                                                       double ymax) const {
    // The cells of the four corners bound the cells of the whole rectangle, the mapping
    // being affine.
    double c0 = std::numeric_limits<double>::infinity(), c1 = -c0, r0 = c0, r1 = -c0;
    for (const double x : {xmin, xmax}) {
        for (const double y : {ymin, ymax}) {
            const double dx = x - x0_, dy = y - y0_;
            const double col = std::floor(inverse_[0] * dx + inverse_[1] * dy);
            const double row = std::floor(inverse_[2] * dx + inverse_[3] * dy);
            c0 = std::min(c0, col);
            c1 = std::max(c1, col);
            r0 = std::min(r0, row);
            r1 = std::max(r1, row);
        }
    }
    // Clamping to the raster may leave the range empty: corners in columns -5 to -2 give c0 0 and
    // c1 -2, and the test below returns nothing.
    c0 = std::max(c0, 0.0);
    r0 = std::max(r0, 0.0);
    c1 = std::min(c1, columns_ - 1.0);
    r1 = std::min(r1, rows_ - 1.0);
    std::optional<Range> range;
    if (!(c0 <= c1 && r0 <= r1)) return range;
    const std::size_t stride = static_cast<std::size_t>(columns_);
    for (auto row = static_cast<std::size_t>(r0); row <= static_cast<std::size_t>(r1); ++row) {
        for (auto col = static_cast<std::size_t>(c0); col <= static_cast<std::size_t>(c1); ++col) {
            const double v = cells_[row * stride + col];
            if (std::isnan(v)) continue;
            // The first cell with a value seeds the range, so lo and hi both start from a real
            // value.
            if (!range) range = Range{v, v};
            range->lo = std::min(range->lo, v);
            range->hi = std::max(range->hi, v);
        }
    }
    return range;
}

namespace {

// The layer's coordinate system as WKT; empty when it has none.
std::string LayerWkt(OGRLayerH layer) {
    OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer);
    if (srs == nullptr) return {};
    char* text = nullptr;
    std::string wkt;
    // The exported text is freed by CPLFree whether or not the export succeeded.
    if (OSRExportToWkt(srs, &text) == OGRERR_NONE && text != nullptr) wkt = text;
    CPLFree(text);
    return wkt;
}

// The rings of a polygon geometry as x, y pairs.
void Rings(OGRGeometryH polygon, std::vector<std::vector<double>>& rings) {
    // Appends rather than replaces, so outer rings and holes of every part of a multipolygon land
    // in one list; LevelAt's even-odd count then treats holes as outside without telling rings
    // apart.
    for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
        OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
        std::vector<double>& xy = rings.emplace_back();
        for (int k = 0; k < OGR_G_GetPointCount(ring); ++k) {
            xy.push_back(OGR_G_GetX(ring, k));
            xy.push_back(OGR_G_GetY(ring, k));
        }
    }
}

}  // namespace

bool WaterPolygons::Open(const std::string& path, const std::string& levelField, ReadError* err) {
    *this = {};
    GDALAllRegister();
    QuietGdal quiet;
    GDALDatasetH ds =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (ds == nullptr) {
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-water-not-a-layer")));
    }
    // Closes the dataset on every return below, refusals included.
    struct Closer {
        GDALDatasetH ds;
        ~Closer() { GDALClose(ds); }
    } closer{ds};
    bool first = true;
    for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l) {
        OGRLayerH layer = GDALDatasetGetLayer(ds, l);
        const std::string name = OGR_L_GetName(layer);
        const std::string wkt = LayerWkt(layer);
        // A layer without a spatial reference passes; one whose system is geographic or geocentric
        // is refused.
        if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer); srs && !OSRIsProjected(srs)) {
            if (OSRIsGeographic(srs) || OSRIsGeocentric(srs)) {
                return RefuseFile(err, path,
                                  Phrase(KESTRUM_TRID("read-water-layer-degrees"), {name}));
            }
        }
        if (first) {
            wkt_ = wkt;
            first = false;
        } else if (!SameCoordinateSystem(wkt_, wkt) || wkt_.empty() != wkt.empty()) {
            return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-water-layers-systems"), {name}));
        }
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        // Looked up per layer, since each layer has its own field definitions.
        const int field = OGR_FD_GetFieldIndex(defn, levelField.c_str());
        if (field < 0) {
            return RefuseFile(
                err, path, Phrase(KESTRUM_TRID("read-water-no-level-field"), {name, levelField}));
        }
        const OGRFieldType type = OGR_Fld_GetType(OGR_FD_GetFieldDefn(defn, field));
        if (type != OFTInteger && type != OFTInteger64 && type != OFTReal) {
            return RefuseFile(
                err, path,
                Phrase(KESTRUM_TRID("read-water-level-not-numeric"), {levelField, name}));
        }
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            const long long fid = OGR_F_GetFID(f);
            const bool hasLevel = OGR_F_IsFieldSetAndNotNull(f, field) != 0;
            const double level = hasLevel ? OGR_F_GetFieldAsDouble(f, field) : 0;
            OGRGeometryH g = OGR_F_GetGeometryRef(f);
            // The geometry belongs to the feature, so it is cloned before the feature is
            // destroyed; a polygon becomes a one-part multipolygon, and any other type stays
            // something else and is refused below.
            OGRGeometryH multi = g != nullptr ? OGR_G_ForceToMultiPolygon(OGR_G_Clone(g)) : nullptr;
            OGR_F_Destroy(f);
            const bool area =
                multi != nullptr && wkbFlatten(OGR_G_GetGeometryType(multi)) == wkbMultiPolygon;
            std::vector<std::vector<double>> rings;
            if (area) {
                for (int p = 0; p < OGR_G_GetGeometryCount(multi); ++p)
                    Rings(OGR_G_GetGeometryRef(multi, p), rings);
            }
            // Freed before the refusals so neither path leaks the clone.
            if (multi != nullptr) OGR_G_DestroyGeometry(multi);
            if (!area) {
                return RefuseFile(
                    err, path,
                    Phrase(KESTRUM_TRID("read-water-not-a-polygon"), {std::to_string(fid), name}));
            }
            // The 0 put in for an unset field is never used: such a feature is refused here.
            if (!hasLevel || !std::isfinite(level)) {
                return RefuseFile(
                    err, path,
                    Phrase(KESTRUM_TRID("read-water-no-level"), {std::to_string(fid), name}));
            }
            // A polygon's index is its position in levels_; its box starts inverted so the first
            // vertex AddRing sees sets it.
            const int polygon = static_cast<int>(levels_.size());
            levels_.push_back(level);
            constexpr double inf = std::numeric_limits<double>::infinity();
            boxes_.push_back({inf, -inf, inf, -inf});
            for (const auto& ring : rings)
                AddRing(ring, polygon);
        }
    }
    if (levels_.empty())
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-water-no-polygon")));
    BuildIndex();
    return true;
}

void WaterPolygons::AddRing(const std::vector<double>& xy, int polygon) {
    const std::size_t n = xy.size() / 2;
    Box& box = boxes_[static_cast<std::size_t>(polygon)];
    for (std::size_t k = 0; k < n; ++k) {
        box.xmin = std::min(box.xmin, xy[2 * k]);
        box.xmax = std::max(box.xmax, xy[2 * k]);
        box.ymin = std::min(box.ymin, xy[2 * k + 1]);
        box.ymax = std::max(box.ymax, xy[2 * k + 1]);
    }
    for (std::size_t k = 0; k < n; ++k) {
        // A ring that repeats its first point yields a closing edge of zero length, which has y0
        // equal to y1 and is dropped.
        const std::size_t m = (k + 1) % n;  // closes the ring whether or not it repeats
        const Edge e{xy[2 * k], xy[2 * k + 1], xy[2 * m], xy[2 * m + 1], polygon};
        if (e.y0 != e.y1) edges_.push_back(e);  // a level edge crosses no level ray
    }
}

// One band per four edges, between 1 and 65536 bands: 1000 edges spanning y 0 to 500 give 250
// bands of height 2, and an edge from y 3 to 7 is filed in bands 1 to 3.
void WaterPolygons::BuildIndex() {
    constexpr std::size_t kMaxBands = 1 << 16;
    constexpr std::size_t kEdgesPerBand = 4;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const Edge& e : edges_) {
        lo = std::min({lo, e.y0, e.y1});
        hi = std::max({hi, e.y0, e.y1});
    }
    const std::size_t bands =
        edges_.empty() ? 1 : std::clamp<std::size_t>(edges_.size() / kEdgesPerBand, 1, kMaxBands);
    bandY0_ = edges_.empty() ? 0 : lo;
    // The fallback height of 1 keeps the division in band and LevelAt defined when there are no
    // edges.
    bandHeight_ = edges_.empty() || !(hi > lo) ? 1 : (hi - lo) / static_cast<double>(bands);
    const auto band = [&](double y) {
        const double b = std::floor((y - bandY0_) / bandHeight_);
        // Clamping puts y equal to hi, which divides to bands, into the last band.
        return static_cast<std::size_t>(std::clamp(b, 0.0, static_cast<double>(bands - 1)));
    };
    // A counting sort: counts go one slot up, the prefix sums turn them into each band's start,
    // and bandStart_ keeps a copy before count becomes the fill cursor of the second pass.
    std::vector<std::size_t> count(bands + 1, 0);
    for (const Edge& e : edges_) {
        for (std::size_t b = band(std::min(e.y0, e.y1)); b <= band(std::max(e.y0, e.y1)); ++b)
            ++count[b + 1];
    }
    for (std::size_t b = 0; b < bands; ++b)
        count[b + 1] += count[b];
    bandStart_ = count;
    bandEdges_.resize(count[bands]);
    // Edges come in polygon order, and keep it within each band.
    for (const Edge& e : edges_) {
        for (std::size_t b = band(std::min(e.y0, e.y1)); b <= band(std::max(e.y0, e.y1)); ++b)
            bandEdges_[count[b]++] = e;
    }
    // Lookups use only bandEdges_, so the unbanded list is released.
    edges_.clear();
    edges_.shrink_to_fit();
}

std::optional<double> WaterPolygons::LevelAt(double x, double y) const {
    // Before an index is built bandStart_ is empty and nothing holds the point.
    if (bandStart_.size() < 2) return std::nullopt;
    const double b = std::floor((y - bandY0_) / bandHeight_);
    const std::size_t bands = bandStart_.size() - 1;
    // The top edge of the last band belongs to it.
    if (!(b >= 0 && b <= static_cast<double>(bands))) return std::nullopt;
    const auto k = std::min(static_cast<std::size_t>(b), bands - 1);
    // Even-odd crossings of the ray to +x, counted polygon by polygon.
    int polygon = -1;
    bool inside = false;
    for (std::size_t i = bandStart_[k]; i < bandStart_[k + 1]; ++i) {
        const Edge& e = bandEdges_[i];
        // A polygon's edges are consecutive within the band, so its parity is complete when the
        // next polygon begins; if the point is inside, that polygon, the first in file order,
        // wins, and otherwise parity is already false for the next one.
        if (e.polygon != polygon) {
            if (inside) break;
            polygon = e.polygon;
        }
        // The half-open test counts a vertex at exactly the ray's height once; the point must lie
        // left of the edge's x at height y, e.g. edge (0,0)-(2,4) and point (0,1) give 0 < 0.5, a
        // crossing.
        if ((e.y0 > y) != (e.y1 > y) && x < e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0))
            inside = !inside;
    }
    if (!inside) return std::nullopt;
    return levels_[static_cast<std::size_t>(polygon)];
}

std::optional<double> WaterPolygons::HighestNear(double xmin, double xmax, double ymin,
                                                 double ymax) const {
    std::optional<double> highest;
    for (std::size_t p = 0; p < levels_.size(); ++p) {
        const Box& b = boxes_[p];
        // Only bounding boxes are compared, touching counts, so a lake near the rectangle but
        // outside it can still raise the result.
        if (b.xmin > xmax || b.xmax < xmin || b.ymin > ymax || b.ymax < ymin) continue;
        highest = std::max(highest.value_or(levels_[p]), levels_[p]);
    }
    return highest;
}

std::optional<double> WaterLayer::HighestIn(double xmin, double xmax, double ymin,
                                            double ymax) const {
    // The raster gives the highest cell value the rectangle touches; the polygons give the
    // bounding-box bound above.
    if (!raster_) return polygons_.HighestNear(xmin, xmax, ymin, ymax);
    const auto range = raster_->RangeIn(xmin, xmax, ymin, ymax);
    if (!range) return std::nullopt;
    return range->hi;
}

// A lake found at the point hides the sea even when its level is below z: lake 100 over ground at
// 105 with sea level 0 gives nothing, while the sea is tried only where no lake holds the point.
std::optional<double> Media::LevelOver(double x, double y, double z) const {
    std::optional<double> level = water != nullptr ? water->LevelAt(x, y) : std::nullopt;
    if (!level) level = seaLevel;
    if (level && *level > z) return level;
    return std::nullopt;
}

double Media::DensityAt(double x, double y) const {
    if (densities == nullptr) return density;
    // Outside the density raster and at its nodata cells the run's density applies.
    return densities->At(x, y).value_or(density);
}

bool WaterLayer::Open(const std::string& path, const std::string& levelField, ReadError* err) {
    // Cleared first so that a path opened as polygons, or a raster that fails, leaves LevelAt and
    // Wkt going to the polygons.
    raster_.reset();
    if (GdalBand::Opens(path)) {
        raster_.emplace();
        if (!raster_->Open(path, err)) {
            raster_.reset();
            return false;
        }
        return true;
    }
    return polygons_.Open(path, levelField, err);
}

}  // namespace kestrum
