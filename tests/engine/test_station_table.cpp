#include <gdal.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "engine/StationTable.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using Cells = std::vector<std::optional<double>>;

// Map coordinates of the size a national grid gives, a station outside the terrain (no dz),
// a negative zero and numbers whose shortest text is in exponent form.
StationTable Sample() {
    const std::vector<TDanePunktu> stations = {{7, 5523456.789, 7498765.4321, 112.35, 1.2},
                                               {12, 5523500.1, 7498800.9, -3.25, 0.1},
                                               {1003, -1234.5, 1e22, -0.0, 1.5}};
    return StandardTable(stations, {0.1, 1e-300, -0.000123}, {2.5, std::nullopt, -7.75},
                         {1520, 0, 3}, 2.67, 5000, 150.5);
}

std::vector<std::string> Split(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(sep, start)) != std::string::npos;) {
        out.push_back(text.substr(start, end - start));
        start = end + sep.size();
    }
    out.push_back(text.substr(start));
    return out;
}

// A one-column table.
StationTable OneColumn(const std::string& name, bool integer, Cells values) {
    StationTable t;
    t.Add({name, integer, std::move(values)});
    return t;
}

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(StationTableTest, StandardColumnsInOrderWithTypes) {
    const StationTable t = Sample();
    const std::vector<std::pair<std::string, bool>> expected = {{"station", true},
                                                                {"x", false},
                                                                {"y", false},
                                                                {"z", false},
                                                                {"st", false},
                                                                {"correction_mgal", false},
                                                                {"dz_m", false},
                                                                {"triangles", true},
                                                                {"density_gcc", false},
                                                                {"radius_m", false},
                                                                {"flat_radius_m", false}};
    ASSERT_EQ(t.Columns().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t.Columns()[i].name, expected[i].first);
        EXPECT_EQ(t.Columns()[i].integer, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(t.Rows(), 3u);
    EXPECT_EQ(t.Find("station")->values, (Cells{7, 12, 1003}));
    EXPECT_EQ(t.Find("y")->values, (Cells{7498765.4321, 7498800.9, 1e22}));
    EXPECT_EQ(t.Find("dz_m")->values, (Cells{2.5, std::nullopt, -7.75}));
    EXPECT_EQ(t.Find("triangles")->values, (Cells{1520, 0, 3}));
    EXPECT_EQ(t.Find("flat_radius_m")->values, (Cells{150.5, 150.5, 150.5}));
    EXPECT_EQ(t.Find("Station"), nullptr);
}

TEST(StationTableTest, StandardTableRefusesListsOfOtherLengths) {
    const std::vector<TDanePunktu> two = {{1, 0, 0, 0, 0}, {2, 1, 1, 1, 1}};
    EXPECT_THROW(StandardTable(two, {1.0}, {1.0, 2.0}, {1, 2}, 2.67, 1, 1), std::invalid_argument);
    EXPECT_THROW(StandardTable(two, {1.0, 2.0}, {1.0}, {1, 2}, 2.67, 1, 1), std::invalid_argument);
    EXPECT_THROW(StandardTable(two, {1.0, 2.0}, {1.0, 2.0}, {1}, 2.67, 1, 1),
                 std::invalid_argument);
}

TEST(StationTableTest, AddRefusesBadColumns) {
    struct Case {
        const char* what;
        TableColumn column;
    } cases[] = {
        {"empty name", {"", false, {1, 2}}},
        {"blank in the name", {"dz m", false, {1, 2}}},
        {"comma in the name", {"a,b", false, {1, 2}}},
        {"name taken, other case", {"X", false, {1, 2}}},
        {"shorter column", {"short", false, {1}}},
        {"longer column", {"long", true, {1, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StationTable t;
        t.Add({"x", false, {1, 2}});
        EXPECT_THROW(t.Add(c.column), std::invalid_argument);
        EXPECT_EQ(t.Columns().size(), 1u);
    }
}

// The whole file, byte for byte.
TEST(StationTableCsvTest, TextOfTheStandardTable) {
    TempDir dir;
    const std::string path = dir.File("stations.csv");
    WriteCsv(path, Sample());
    EXPECT_EQ(ReadBytes(path),
              "station,x,y,z,st,correction_mgal,dz_m,triangles,density_gcc,radius_m,"
              "flat_radius_m\r\n"
              "7,5523456.789,7498765.4321,112.35,1.2,0.1,2.5,1520,2.67,5000,150.5\r\n"
              "12,5523500.1,7498800.9,-3.25,0.1,1e-300,,0,2.67,5000,150.5\r\n"
              "1003,-1234.5,1e+22,0,1.5,-0.000123,-7.75,3,2.67,5000,150.5\r\n");
}

TEST(StationTableCsvTest, ShortestTextOfEachValue) {
    struct Case {
        double value;
        bool integer;
        const char* text;
    } cases[] = {
        {0.1, false, "0.1"},
        {1e-300, false, "1e-300"},
        {-2.5, false, "-2.5"},
        {5523456.789, false, "5523456.789"},
        {5000, false, "5000"},
        {-0.0, false, "0"},
        {0.1 + 0.2, false, "0.30000000000000004"},
        {1.0 / 3, false, "0.3333333333333333"},
        {std::numeric_limits<double>::denorm_min(), false, "5e-324"},
        {std::numeric_limits<double>::max(), false, "1.7976931348623157e+308"},
        {123456789012345680.0, false, "123456789012345680"},
        {1.2345678901234568e+25, false, "1.2345678901234568e+25"},
        {0, true, "0"},
        {-2147483648.0, true, "-2147483648"},
        {2147483647, true, "2147483647"},
    };
    TempDir dir;
    const std::string path = dir.File("one.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteCsv(path, OneColumn("v", c.integer, {c.value}));
        EXPECT_EQ(ReadBytes(path), std::string("v\r\n") + c.text + "\r\n");
    }
}

// Every number read back from the file is the double that was written.
TEST(StationTableCsvTest, NumbersReadBackToTheSameDouble) {
    StationTable t = Sample();
    t.Add({"hard", false, {1.0 / 3, std::numeric_limits<double>::denorm_min(), 2.0 / 3 * 1e-200}});
    TempDir dir;
    const std::string path = dir.File("t.csv");
    WriteCsv(path, t);
    std::vector<std::string> lines = Split(ReadBytes(path), "\r\n");
    ASSERT_EQ(lines.size(), t.Rows() + 2);
    EXPECT_EQ(lines.back(), "");
    for (std::size_t r = 0; r < t.Rows(); ++r) {
        const std::vector<std::string> fields = Split(lines[r + 1], ",");
        ASSERT_EQ(fields.size(), t.Columns().size()) << lines[r + 1];
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::optional<double>& v = t.Columns()[i].values[r];
            SCOPED_TRACE(t.Columns()[i].name + " row " + std::to_string(r + 1));
            if (!v) {
                EXPECT_EQ(fields[i], "");
                continue;
            }
            double back = std::nan("");
            const char* end = fields[i].data() + fields[i].size();
            const auto res = std::from_chars(fields[i].data(), end, back);
            EXPECT_TRUE(res.ec == std::errc() && res.ptr == end) << fields[i];
            EXPECT_EQ(back, *v) << fields[i];
        }
    }
}

TEST(StationTableCsvTest, EmptyTableIsTheHeaderAlone) {
    TempDir dir;
    const std::string path = dir.File("empty.csv");
    WriteCsv(path, StandardTable({}, {}, {}, {}, 2.67, 5000, 150));
    EXPECT_EQ(ReadBytes(path),
              "station,x,y,z,st,correction_mgal,dz_m,triangles,density_gcc,radius_m,"
              "flat_radius_m\r\n");
}

TEST(StationTableCsvTest, WriteFailureRaisesWithThePath) {
    TempDir dir;
    std::vector<std::string> paths = {dir.File("missing/stations.csv"), dir.Path().string()};
    // Opens, then fails when the buffered text reaches the device.
    if (fs::exists("/dev/full")) paths.push_back("/dev/full");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string error = ErrorOf([&] { WriteCsv(path, Sample()); });
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_THROW(WriteCsv(path, Sample()), std::runtime_error);
    }
}

// Values no reader could take back are refused by both writers before a file is made.
TEST(StationTableTest, WritersRefuseValuesTheyCannotWrite) {
    struct Case {
        const char* what;
        bool integer;
        double value;
    } cases[] = {
        {"nan", false, std::nan("")},
        {"infinity", false, std::numeric_limits<double>::infinity()},
        {"minus infinity", false, -std::numeric_limits<double>::infinity()},
        {"fraction in an integer column", true, 2.5},
        {"integer above 32 bits", true, 2147483648.0},
        {"integer below 32 bits", true, -2147483649.0},
        {"infinite integer", true, std::numeric_limits<double>::infinity()},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StationTable t = Sample();
        t.Add({"extra", c.integer, {1, c.value, std::nullopt}});
        const std::string csv = dir.File("t.csv"), gpkg = dir.File("t.gpkg");
        EXPECT_THROW(WriteCsv(csv, t), std::invalid_argument);
        EXPECT_THROW(WriteGpkg(gpkg, t, "x", "y", "", true), std::invalid_argument);
        EXPECT_FALSE(fs::exists(csv));
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// ---- GeoPackage ----

struct Layer {
    std::string error;  // empty when the file opened as a GeoPackage with the layer
    std::unique_ptr<OGRSpatialReference> srs;
    long long srsId = -2;  // as the file's geometry columns table says
    OGRwkbGeometryType geometry = wkbUnknown;
    std::vector<std::pair<std::string, OGRFieldType>> fields;
    std::vector<Cells> rows;
    std::vector<std::pair<double, double>> points;
    GIntBig featureCount = -1;
};

Layer Failed(std::string why) {
    Layer out;
    out.error = std::move(why);
    return out;
}

Layer ReadLayer(const std::string& path) {
    Layer out;
    GDALAllRegister();
    const char* const drivers[] = {"GPKG", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                              drivers, nullptr, nullptr));
    if (!ds) return Failed("cannot open " + path);
    if (ds->GetLayerCount() != 1) return Failed("layers: " + std::to_string(ds->GetLayerCount()));
    OGRLayer* layer = ds->GetLayerByName(kGpkgLayer);
    if (layer == nullptr) return Failed(std::string("no layer named ") + kGpkgLayer);
    if (layer->GetSpatialRef() != nullptr) out.srs.reset(layer->GetSpatialRef()->Clone());
    OGRLayer* sql = ds->ExecuteSQL(
        "SELECT srs_id FROM gpkg_geometry_columns WHERE table_name = 'stacje'", nullptr, nullptr);
    if (sql != nullptr) {
        OGRFeatureUniquePtr f(sql->GetNextFeature());
        if (f) out.srsId = f->GetFieldAsInteger64(0);
        ds->ReleaseResultSet(sql);
    }
    out.geometry = layer->GetGeomType();
    out.featureCount = layer->GetFeatureCount();
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        out.fields.emplace_back(defn->GetFieldDefn(i)->GetNameRef(),
                                defn->GetFieldDefn(i)->GetType());
    }
    layer->ResetReading();
    for (OGRFeatureUniquePtr f(layer->GetNextFeature()); f; f.reset(layer->GetNextFeature())) {
        Cells row;
        for (int i = 0; i < defn->GetFieldCount(); ++i) {
            if (f->IsFieldNull(i)) {
                row.push_back(std::nullopt);
            } else {
                row.push_back(f->GetFieldAsDouble(i));
            }
        }
        out.rows.push_back(std::move(row));
        const OGRGeometry* g = f->GetGeometryRef();
        if (g != nullptr && wkbFlatten(g->getGeometryType()) == wkbPoint) {
            out.points.emplace_back(g->toPoint()->getX(), g->toPoint()->getY());
        } else {
            out.points.emplace_back(std::nan(""), std::nan(""));
        }
    }
    return out;
}

// The layer holds exactly the table: field names and types, cells (NULL where empty) and a
// point at (x, y) per row, in row order.
void ExpectLayerHolds(const Layer& layer, const StationTable& t) {
    ASSERT_EQ(layer.error, "");
    EXPECT_EQ(wkbFlatten(layer.geometry), wkbPoint);
    ASSERT_EQ(layer.fields.size(), t.Columns().size());
    for (std::size_t i = 0; i < layer.fields.size(); ++i) {
        EXPECT_EQ(layer.fields[i].first, t.Columns()[i].name);
        EXPECT_EQ(layer.fields[i].second, t.Columns()[i].integer ? OFTInteger : OFTReal)
            << t.Columns()[i].name;
    }
    EXPECT_EQ(layer.featureCount, static_cast<GIntBig>(t.Rows()));
    ASSERT_EQ(layer.rows.size(), t.Rows());
    for (std::size_t r = 0; r < t.Rows(); ++r) {
        for (std::size_t i = 0; i < t.Columns().size(); ++i) {
            // +0.0: a negative zero is written as zero.
            const std::optional<double>& v = t.Columns()[i].values[r];
            EXPECT_EQ(layer.rows[r][i], v ? std::optional<double>(*v + 0.0) : std::nullopt)
                << t.Columns()[i].name << " row " << r + 1;
        }
        EXPECT_EQ(layer.points[r].first, *t.Find("x")->values[r]) << "row " << r + 1;
        EXPECT_EQ(layer.points[r].second, *t.Find("y")->values[r]) << "row " << r + 1;
    }
}

std::string Epsg2180(const char* format) {
    OGRSpatialReference srs;
    if (srs.importFromEPSG(2180) != OGRERR_NONE) return "";
    char* wkt = nullptr;
    const char* const options[] = {format, nullptr};
    srs.exportToWkt(&wkt, options);
    std::string out = wkt != nullptr ? wkt : "";
    CPLFree(wkt);
    return out;
}

// The sample plus a later column with no value at all.
StationTable SampleWithEmptyColumn() {
    StationTable t = Sample();
    t.Add({"outer_coverage", false, Cells(t.Rows())});
    return t;
}

TEST(StationTableGpkgTest, ReadsBackTheTableAndItsCoordinateSystem) {
    struct Case {
        const char* what;
        std::string wkt;
    } cases[] = {
        {"no coordinate system given", ""},
        {"EPSG:2180 as WKT1", Epsg2180("FORMAT=WKT1")},
        {"EPSG:2180 as WKT2", Epsg2180("FORMAT=WKT2_2018")},
    };
    TempDir dir;
    const StationTable t = SampleWithEmptyColumn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("stations.gpkg");
        fs::remove(path);
        WriteGpkg(path, t, "x", "y", c.wkt, false);
        const Layer layer = ReadLayer(path);
        ExpectLayerHolds(layer, t);
        ASSERT_NE(layer.srs, nullptr);
        if (c.wkt.empty()) {
            // Undefined Cartesian: planar, without authority, not the geographic srs_id 0.
            EXPECT_EQ(layer.srsId, -1);
            EXPECT_TRUE(layer.srs->IsLocal());
            EXPECT_EQ(layer.srs->GetAuthorityName(nullptr), nullptr);
        } else {
            EXPECT_EQ(layer.srsId, 2180);
            EXPECT_STREQ(layer.srs->GetAuthorityCode(nullptr), "2180");
            OGRSpatialReference expected;
            ASSERT_EQ(expected.importFromEPSG(2180), OGRERR_NONE);
            // Easting first, as the points were written.
            expected.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            EXPECT_TRUE(layer.srs->IsSame(&expected));
        }
        // Nothing left beside the file: the temporary one was renamed into place.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
}

TEST(StationTableGpkgTest, PointsTakeTheNamedColumns) {
    TempDir dir;
    const StationTable t = Sample();
    const std::string path = dir.File("swapped.gpkg");
    WriteGpkg(path, t, "y", "x", "", false);
    const Layer layer = ReadLayer(path);
    ASSERT_EQ(layer.error, "");
    ASSERT_EQ(layer.points.size(), t.Rows());
    for (std::size_t r = 0; r < t.Rows(); ++r) {
        EXPECT_EQ(layer.points[r].first, *t.Find("y")->values[r]);
        EXPECT_EQ(layer.points[r].second, *t.Find("x")->values[r]);
    }
}

TEST(StationTableGpkgTest, RefusesColumnsItCannotPlace) {
    struct Case {
        const char* what;
        const char* x;
        const char* y;
        const char* extra;  // a further column's name, or nullptr
    } cases[] = {
        {"no such column", "east", "y", nullptr},
        {"coordinate with an empty cell", "x", "dz_m", nullptr},
        {"the key column's name", "x", "y", "FID"},
        {"the geometry column's name", "x", "y", "geom"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StationTable t = Sample();
        if (c.extra != nullptr) t.Add({c.extra, false, Cells(t.Rows(), 1.0)});
        EXPECT_THROW(WriteGpkg(dir.File("t.gpkg"), t, c.x, c.y, "", false), std::invalid_argument);
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// An existing file, GeoPackage or not, stays as it was unless overwriting is asked for.
TEST(StationTableGpkgTest, OverwritesOnlyWhenTold) {
    const StationTable first = OneColumn("x", false, {1.5});
    StationTable earlier = first;
    earlier.Add({"y", false, {2.5}});
    const StationTable later = SampleWithEmptyColumn();
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"an earlier GeoPackage",
         [&](const std::string& p) { WriteGpkg(p, earlier, "x", "y", "", false); }},
        {"a text file", [](const std::string& p) { std::ofstream(p) << "not a GeoPackage\n"; }},
        {"an empty file", [](const std::string& p) { std::ofstream{p}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("out.gpkg");
        c.make(path);
        const std::string before = ReadBytes(path);
        const std::string error = ErrorOf([&] { WriteGpkg(path, later, "x", "y", "", false); });
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find("exists"), std::string::npos) << error;
        EXPECT_THROW(WriteGpkg(path, later, "x", "y", "", false), std::runtime_error);
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

        WriteGpkg(path, later, "x", "y", "", true);
        ExpectLayerHolds(ReadLayer(path), later);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
}

// Failures carry the path and OGR's reason, GDAL prints nothing, and no file is left.
TEST(StationTableGpkgTest, FailuresRaiseWithPathAndReasonSilently) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string path;
        std::string wkt;
        std::string reason;  // in the message: OGR's (through SQLite), ours, the system's
    } cases[] = {
        {"missing folder", dir.File("missing/t.gpkg"), "", "unable to open"},
        {"not a coordinate system", dir.File("t.gpkg"), "PROJCS[nonsense", "WKT"},
        {"a folder in the way", dir.Path().string(), "", "directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        const std::string error =
            ErrorOf([&] { WriteGpkg(c.path, Sample(), "x", "y", c.wkt, true); });
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(printed, "");
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// A large survey reads back whole; the time shows whether the single transaction holds.
TEST(StationTableGpkgTest, HundredThousandStations) {
    constexpr int n = 100000;
    std::vector<TDanePunktu> stations;
    std::vector<double> corrections;
    std::vector<std::optional<double>> dz;
    std::vector<int> triangles;
    for (int i = 0; i < n; ++i) {
        stations.push_back(
            {i + 1, 5500000 + 0.37 * i, 7400000 + 0.53 * (i % 977), 100.0 + i % 13, 1.2});
        corrections.push_back(0.001 * (i % 1000));
        dz.push_back(i % 10 == 0 ? std::nullopt : std::optional<double>(0.25 * (i % 7)));
        triangles.push_back(i % 5000);
    }
    const StationTable t = StandardTable(stations, corrections, dz, triangles, 2.67, 5000, 150);
    TempDir dir;
    const std::string path = dir.File("big.gpkg");
    const auto start = std::chrono::steady_clock::now();
    WriteGpkg(path, t, "x", "y", Epsg2180("FORMAT=WKT1"), false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "100000 stations written in " << took.count() << " s\n";
    ExpectLayerHolds(ReadLayer(path), t);
}

// Writes the sample file that ogrinfo_station_table.sh checks with ogrinfo; runs only when
// that script starts this program with the file's path.
TEST(StationTableChild, WriteSample) {
    const char* path = std::getenv("KESTRUM_SAMPLE_GPKG");
    const char* rows = std::getenv("KESTRUM_SAMPLE_ROWS");
    if (path == nullptr || rows == nullptr) {
        GTEST_SKIP() << "started only by ogrinfo_station_table.sh";
    }
    const int n = std::atoi(rows);
    std::vector<TDanePunktu> stations;
    for (int i = 0; i < n; ++i)
        stations.push_back({i + 1, 5523000.5 + i, 7498000.25 + 2 * i, 100.0 + i, 1.0});
    std::vector<std::optional<double>> dz(stations.size(), 1.5);
    if (n > 0) dz[0] = std::nullopt;
    const StationTable t = StandardTable(stations, std::vector<double>(stations.size(), 0.125), dz,
                                         std::vector<int>(stations.size(), 42), 2.67, 5000, 150);
    WriteGpkg(path, t, "x", "y", Epsg2180("FORMAT=WKT1"), true);
}

}  // namespace
}  // namespace kestrum
