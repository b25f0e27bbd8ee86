// The layers that say what lies where the terrain is not rock of the run's density: water
// bodies (polygons with the height of their surface in an attribute, or a raster of
// water-surface heights) and a raster of rock densities. Each is read whole when opened and
// then looked up at single points (the centroids of triangles and regional cells).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/Readers.h"

namespace kestrum {

// One band of a raster held in memory: the value of the cell a point falls in.
class PointRaster {
  public:
    // Refuses what GdalBand::Open refuses (a raster of several bands included: each of these
    // layers is a single band).
    bool Open(const std::string& path, ReadError* err);
    // Nothing outside the raster and at nodata.
    std::optional<double> At(double x, double y) const;
    // The lowest and highest value of the cells the rectangle touches, nodata left out;
    // nothing when it touches none with a value.
    struct Range {
        double lo, hi;
    };
    std::optional<Range> RangeIn(double xmin, double xmax, double ymin, double ymax) const;
    const std::string& Wkt() const { return wkt_; }

  private:
    std::vector<double> cells_;  // row by row; NaN at nodata
    int columns_ = 0, rows_ = 0;
    double x0_ = 0, y0_ = 0;
    double inverse_[4] = {};
    std::string wkt_;
};

// Polygons of every layer of a vector file, each with its water level, found by point with
// an index of their edges by horizontal bands.
class WaterPolygons {
  public:
    // Refuses a file OGR cannot open as vectors, a layer without the numeric field
    // levelField, a feature without a level or with a geometry that is not an area, layers in
    // two coordinate systems, and a file without any polygon.
    bool Open(const std::string& path, const std::string& levelField, ReadError* err);
    // The level of the first polygon (in file order) holding the point; nothing outside all.
    std::optional<double> LevelAt(double x, double y) const;
    // The highest level of the polygons whose bounding boxes meet the rectangle.
    std::optional<double> HighestNear(double xmin, double xmax, double ymin, double ymax) const;
    const std::string& Wkt() const { return wkt_; }
    std::size_t Count() const { return levels_.size(); }

  private:
    struct Edge {
        double x0, y0, x1, y1;
        int polygon;
    };
    void AddRing(const std::vector<double>& xy, int polygon);
    void BuildIndex();

    std::vector<double> levels_;
    struct Box {
        double xmin, xmax, ymin, ymax;
    };
    std::vector<Box> boxes_;  // by polygon
    std::vector<Edge> edges_;
    // Edges by band of height bandHeight_ from bandY0_, each band's in polygon order.
    std::vector<std::size_t> bandStart_;
    std::vector<Edge> bandEdges_;
    double bandY0_ = 0, bandHeight_ = 1;
    std::string wkt_;
};

// The water-surface heights of --water: polygons or a raster, whichever GDAL opens.
class WaterLayer {
  public:
    bool Open(const std::string& path, const std::string& levelField, ReadError* err);
    std::optional<double> LevelAt(double x, double y) const {
        return raster_ ? raster_->At(x, y) : polygons_.LevelAt(x, y);
    }
    const std::string& Wkt() const { return raster_ ? raster_->Wkt() : polygons_.Wkt(); }
    // No surface within the rectangle is higher than this; nothing when it holds no water.
    std::optional<double> HighestIn(double xmin, double xmax, double ymin, double ymax) const;

  private:
    std::optional<PointRaster> raster_;
    WaterPolygons polygons_;
};

// The layers of a run together, as each piece of terrain takes them at its centroid.
struct Media {
    const WaterLayer* water = nullptr;
    std::optional<double> seaLevel;
    double waterDensity = 1;
    const PointRaster* densities = nullptr;
    double density = 0;  // where the map has none

    bool HasWater() const { return water != nullptr || seaLevel.has_value(); }
    bool Any() const { return HasWater() || densities != nullptr; }
    // The surface over ground at height z at (x, y): the lake holding the point, else the
    // sea; nothing where it is not above the ground.
    std::optional<double> LevelOver(double x, double y, double z) const;
    double DensityAt(double x, double y) const;
};

}  // namespace kestrum
