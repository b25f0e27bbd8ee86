// Water bodies and density maps read through GDAL and looked up at points.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/Said.h"
#include "common/TempDir.h"
#include "common/TestRasters.h"
#include "data/WaterLayers.h"

namespace kestrum {
namespace {

using testing::TempDir;

// A GeoJSON feature collection in a projected system, with these features.
std::string Collection(const std::string& features) {
    return R"({"type":"FeatureCollection",)"
           R"("crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::2180"}},)"
           R"("features":[)" +
           features + "]}";
}

std::string Feature(const std::string& properties, const std::string& geometry) {
    return R"({"type":"Feature","properties":{)" + properties + R"(},"geometry":)" + geometry + "}";
}

// A square with a square hole, a multipolygon of two parts, and a polygon overlapping the
// first one's edge (the first in the file wins where they overlap).
const char* kLakes[] = {
    R"({"type":"Polygon","coordinates":[[[0,0],[100,0],[100,100],[0,100],[0,0]],)"
    R"([[40,40],[60,40],[60,60],[40,60],[40,40]]]})",
    R"({"type":"MultiPolygon","coordinates":[[[[200,0],[300,0],[300,100],[200,100],[200,0]]],)"
    R"([[[200,200],[250,200],[250,250],[200,250],[200,200]]]]})",
    R"({"type":"Polygon","coordinates":[[[80,50],[150,50],[150,60],[80,60],[80,50]]]})",
};

TEST(WaterPolygonsTest, LevelOfThePolygonHoldingThePoint) {
    TempDir dir;
    const std::string path =
        dir.Write("lakes.geojson", Collection(Feature(R"("level":10)", kLakes[0]) + "," +
                                              Feature(R"("level":5.5)", kLakes[1]) + "," +
                                              Feature(R"("level":20)", kLakes[2])));
    WaterLayer water;
    ReadError err;
    ASSERT_TRUE(water.Open(path, "level", &err)) << kestrum::testing::Polish(err.Describe());
    EXPECT_FALSE(water.Wkt().empty());
    struct Case {
        double x, y;
        std::optional<double> level;
    };
    const Case cases[] = {
        {10, 10, 10},
        {50, 50, std::nullopt},  // the hole
        {90, 55, 10},
        {120, 55, 20},  // overlap: the first; beyond it
        {250, 50, 5.5},
        {225, 225, 5.5},  // both parts of the multipolygon
        {150, 150, std::nullopt},
        {-5, 50, std::nullopt},
        {50, 101, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(water.LevelAt(c.x, c.y), c.level);
    }
}

TEST(WaterPolygonsTest, RefusesLayersWithoutAUsableLevel) {
    struct Case {
        const char* name;
        std::string features;
        const char* reason;  // part of the refusal
    };
    const std::string line = R"({"type":"LineString","coordinates":[[0,0],[10,10]]})";
    const Case cases[] = {
        {"no such field", Feature(R"("height":3)", kLakes[0]), "nie ma pola „level”"},
        {"text field", Feature(R"("level":"high")", kLakes[0]), "nie jest liczbowe"},
        {"a line", Feature(R"("level":3)", line), "nie jest wielokątem"},
        {"no level",
         Feature(R"("level":3)", kLakes[0]) + "," + Feature(R"("level":null)", kLakes[2]),
         "nie ma wysokości lustra wody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WaterLayer water;
        ReadError err;
        EXPECT_FALSE(water.Open(dir.Write("w.geojson", Collection(c.features)), "level", &err));
        EXPECT_NE(kestrum::testing::Polish(err.reason).find(c.reason), std::string::npos)
            << kestrum::testing::Polish(err.reason);
    }
    // In degrees: a layer without a projected system is refused.
    TempDir dir;
    const std::string plain =
        R"({"type":"FeatureCollection","features":[)" + Feature(R"("level":3)", kLakes[0]) + "]}";
    WaterLayer water;
    ReadError err;
    EXPECT_FALSE(water.Open(dir.Write("w.geojson", plain), "level", &err));
    EXPECT_NE(kestrum::testing::Polish(err.reason).find("w stopniach"), std::string::npos)
        << kestrum::testing::Polish(err.reason);
}

// Three by two 10 m cells from (1000, 2000) southwards, the north-east one nodata.
std::string SixCells(const TempDir& dir) {
    testing::Grid g;
    g.columns = 3;
    g.rows = 2;
    g.gt = {1000, 10, 0, 2000, 0, -10};
    g.z = {1.5, 2.5, -9999, 4.5, 5.5, 6.5};
    g.nodata = -9999;
    return testing::WriteRaster(dir, "w.tif", g);
}

// A raster is taken as water-surface heights, nodata as dry land; the same cells serve the
// density map.
TEST(PointRasterTest, CellsByPointWithNodataAsNothing) {
    TempDir dir;
    const std::string path = SixCells(dir);
    WaterLayer water;
    ReadError err;
    ASSERT_TRUE(water.Open(path, "level", &err)) << kestrum::testing::Polish(err.Describe());
    struct Case {
        double x, y;
        std::optional<double> value;
    };
    const Case cases[] = {
        {1005, 1995, 1.5}, {1019.9, 1990.1, 2.5},        {1025, 1995, std::nullopt},
        {1025, 1985, 6.5}, {1030.1, 1995, std::nullopt}, {1005, 2000.1, std::nullopt}};
    PointRaster density;
    ASSERT_TRUE(density.Open(path, &err)) << kestrum::testing::Polish(err.Describe());
    for (const Case& c : cases) {
        EXPECT_EQ(water.LevelAt(c.x, c.y), c.value) << c.x << ", " << c.y;
        EXPECT_EQ(density.At(c.x, c.y), c.value) << c.x << ", " << c.y;
    }
}

// What a rectangle may hold, for the outer zone's blocks: the range of the cells it touches
// (nodata left out, its edges touching the cells on both sides), and the highest polygon
// whose bounding box it meets.
TEST(PointRasterTest, RangesAndHighestSurfacesOverRectangles) {
    TempDir dir;
    const std::string path = SixCells(dir);
    PointRaster raster;
    WaterLayer fromRaster;
    ReadError err;
    ASSERT_TRUE(raster.Open(path, &err)) << kestrum::testing::Polish(err.Describe());
    ASSERT_TRUE(fromRaster.Open(path, "level", &err)) << kestrum::testing::Polish(err.Describe());
    struct Range {
        double xmin, xmax, ymin, ymax;
        std::optional<double> lo, hi;
    };
    const Range ranges[] = {
        {1001, 1002, 1991, 1992, 1.5, 1.5},          // inside one cell
        {1001, 1010, 1991, 1992, 1.5, 2.5},          // its edge on the next cell's
        {1021, 1029, 1991, 1999, std::nullopt, {}},  // nodata only
        {1021, 1029, 1981, 1999, 6.5, 6.5},          // nodata and a value
        {990, 1040, 1970, 2010, 1.5, 6.5},           // the whole raster and more
        {1040, 1050, 1981, 1999, std::nullopt, {}},  // beside it
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::to_string(r.xmin) + ", " + std::to_string(r.ymin));
        const auto got = raster.RangeIn(r.xmin, r.xmax, r.ymin, r.ymax);
        ASSERT_EQ(got.has_value(), r.lo.has_value());
        EXPECT_EQ(fromRaster.HighestIn(r.xmin, r.xmax, r.ymin, r.ymax), r.hi);
        if (!got) continue;
        EXPECT_EQ(got->lo, *r.lo);
        EXPECT_EQ(got->hi, *r.hi);
    }

    const std::string lakes =
        dir.Write("lakes.geojson", Collection(Feature(R"("level":10)", kLakes[0]) + "," +
                                              Feature(R"("level":5.5)", kLakes[1]) + "," +
                                              Feature(R"("level":20)", kLakes[2])));
    WaterLayer polygons;
    ASSERT_TRUE(polygons.Open(lakes, "level", &err)) << kestrum::testing::Polish(err.Describe());
    struct Near {
        double xmin, xmax, ymin, ymax;
        std::optional<double> highest;
    };
    const Near nears[] = {
        {10, 20, 10, 20, 10},                // the first only
        {45, 55, 45, 55, 10},                // its hole: still within its box
        {90, 95, 52, 58, 20},                // the first and the third
        {160, 190, 120, 180, std::nullopt},  // between them all
        {10, 20, 150, 180, std::nullopt},    // north of the first, across its columns
        {240, 260, 240, 260, 5.5},           // the second's far part
        {-50, 400, -50, 400, 20},
    };
    for (const Near& n : nears) {
        SCOPED_TRACE(std::to_string(n.xmin) + ", " + std::to_string(n.ymin));
        EXPECT_EQ(polygons.HighestIn(n.xmin, n.xmax, n.ymin, n.ymax), n.highest);
    }
}

}  // namespace
}  // namespace kestrum
