/*
 * Tests the streaming station-table writers. OpenCsvStream and OpenGpkgStream return TableStream
 * objects that check columns on opening, take rows of optional doubles (and texts) through Append,
 * count them in Rows, and finish the file on Close. Sample tables built from kStations, kDz and
 * kResults are written either directly or through RunOutputs, then read back (the CSV as bytes or
 * split text, the GeoPackage through GDAL/OGR into a Layer) and compared cell by cell. Other tests
 * cover refused input, continuing an existing file, coordinate systems, messages in both
 * languages, a large survey and SOURCE_DATE_EPOCH. ErrorOf and ScopedEnv change process-wide state
 * and put it back afterwards.
 */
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
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDir.h"
#include "engine/RunOutputs.h"
#include "engine/StationTable.h"
#include "words/Words.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using Cells = std::vector<std::optional<double>>;

// Columns and rows as the streaming writers take them.
struct Table {
    // Name and integer flag of each column, in file order.
    std::vector<ColumnSpec> columns;
    // One cell per column; an empty optional is an empty cell.
    std::vector<Cells> rows;

    // Exact, case-sensitive search; a miss records a test failure and returns 0, so the caller
    // goes on with column 0 instead of crashing.
    std::size_t Index(const std::string& name) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name) return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // values needs one entry per existing row; the new column goes last in every row.
    void Add(const ColumnSpec& column, const Cells& values) {
        columns.push_back(column);
        for (std::size_t r = 0; r < rows.size(); ++r)
            rows[r].push_back(values[r]);
    }
};

// Map coordinates of the size a national grid gives, a station outside the terrain (no dz),
// a negative zero and numbers whose shortest text is in exponent form.
const std::vector<TDanePunktu> kStations = {{7, 5523456.789, 7498765.4321, 112.35, 1.2},
                                            {12, 5523500.1, 7498800.9, -3.25, 0.1},
                                            {1003, -1234.5, 1e22, -0.0, 1.5}};
// Station 12 has no dz, so its dz_m cell is empty.
const Cells kDz = {2.5, std::nullopt, -7.75};
// The last station's terrain could not be indexed: no share of the disc.
const std::vector<StationResult> kResults = {
    {.correction = 0.1, .triangles = 1520, .innerCoverage = 1},
    {.correction = 1e-300, .triangles = 0, .innerCoverage = 0.75},
    {.correction = -0.000123,
     .triangles = 3,
     .innerCoverage = std::numeric_limits<double>::quiet_NaN()}};
constexpr double kDensity = 2.67, kRadius = 5000, kFlatRadius = 150.5;

// The sample as the rows of the standard columns.
Table Sample() {
    // Rows follow StationColumns' order; the third result's NaN coverage becomes an empty cell,
    // since both writers refuse NaN.
    Table t{StationColumns(), {}};
    for (std::size_t k = 0; k < kStations.size(); ++k) {
        const TDanePunktu& s = kStations[k];
        const double share = kResults[k].innerCoverage;
        t.rows.push_back({s.nr, s.x, s.y, s.z, s.st, kResults[k].correction, kDz[k],
                          kResults[k].triangles, kDensity, kRadius, kFlatRadius,
                          std::isfinite(share) ? Cells::value_type(share) : std::nullopt});
    }
    return t;
}

// The sample's stations written as a run writes them.
void WriteAsARun(const TempDir& dir, const std::string& csv, const std::string& gpkg) {
    // The same stations, dz and constants as Sample, so a run's table can be compared with
    // Sample's rows.
    RunOutputs outputs({kStations, kDz, kDensity, kRadius, kFlatRadius, false, ""});
    Detail why;
    // Open returns 0 on success; the callers here pass an empty path for the table they do not
    // check.
    ASSERT_EQ(outputs.Open({dir.File("result.txt"), csv, gpkg, false}, false, "", why), 0);
    for (std::size_t k = 0; k < kStations.size(); ++k)
        outputs.Write(static_cast<int>(k), kResults[k]);
    outputs.Close();
}

// Created, every row appended, closed.
void StreamCsv(const std::string& path, const Table& t) {
    // false: a new file, not a continued one.
    const std::unique_ptr<TableStream> out = OpenCsvStream(path, t.columns, false);
    for (const Cells& row : t.rows)
        out->Append(row);
    out->Close();
}

// x and y name the columns whose values become each row's point; an empty wkt gives no coordinate
// system.
void StreamGpkg(const std::string& path, const Table& t, const std::string& wkt = "",
                const char* x = "x", const char* y = "y") {
    const std::unique_ptr<TableStream> out =
        OpenGpkgStream(path, t.columns, t.Index(x), t.Index(y), wkt, false);
    for (const Cells& row : t.rows)
        out->Append(row);
    out->Close();
}

// Keeps empty fields and the piece after the last separator, so "a\r\nb\r\n" gives {"a", "b", ""};
// there is always one piece more than there are separators.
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
Table OneColumn(const std::string& name, bool integer, const Cells& values) {
    // The row list starts empty, so each value becomes a one-cell row.
    Table t{{{name, integer}}, {}};
    for (const std::optional<double>& v : values)
        t.rows.push_back({v});
    return t;
}

// What a failure says to the user, in the language asked for.
std::string ErrorOf(const std::function<void()>& f, Language language = Language::Polish) {
    try {
        f();
    } catch (const PhraseError& e) {
        UseLanguage(language);
        const std::string words = WordsUtf8(e.Said());
        UseLanguage(Language::Polish);
        return words;
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Counts only the direct entries of the folder; the tests use it to check that nothing is left
// beside the written file.
std::size_t Entries(const TempDir& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

// Twelve standard columns with their integer flags; StationColumns(true) keeps them in place and
// appends six more, none of them integer.
TEST(StationTableTest, StandardColumnsInOrderWithTypes) {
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
                                                                {"flat_radius_m", false},
                                                                {"inner_coverage", false}};
    const std::vector<std::string> outer = {"inner_mgal",     "outer_mgal",     "total_mgal",
                                            "bullard_b_mgal", "outer_coverage", "dz_regional_m"};
    const std::vector<ColumnSpec> plain = StationColumns(), withOuter = StationColumns(true);
    ASSERT_EQ(plain.size(), expected.size());
    ASSERT_EQ(withOuter.size(), expected.size() + outer.size());
    for (std::size_t i = 0; i < withOuter.size(); ++i) {
        const bool standard = i < expected.size();
        const std::string name = standard ? expected[i].first : outer[i - expected.size()];
        EXPECT_EQ(withOuter[i].name, name);
        EXPECT_EQ(withOuter[i].integer, standard && expected[i].second) << name;
        if (standard) {
            EXPECT_EQ(plain[i].name, name);
            EXPECT_EQ(plain[i].integer, expected[i].second) << name;
        }
    }
}

// Rows of another length than the columns (a list shorter or longer than the others) are
// refused, and nothing of them is written.
TEST(StationTableTest, RowsOfAnotherLengthAreRefused) {
    TempDir dir;
    const std::vector<ColumnSpec> columns = StationColumns();
    const Cells row = Sample().rows[0];
    const Cells shorter(row.begin(), row.end() - 1);
    Cells longer = row;
    longer.push_back(1.0);
    const std::string csv = dir.File("t.csv"), gpkg = dir.File("t.gpkg");
    // 1 and 2 are the positions of x and y in StationColumns.
    const std::unique_ptr<TableStream> streams[] = {OpenCsvStream(csv, columns, false),
                                                    OpenGpkgStream(gpkg, columns, 1, 2, "", false)};
    for (const auto& out : streams) {
        EXPECT_THROW(out->Append(shorter), std::invalid_argument);
        EXPECT_THROW(out->Append(longer), std::invalid_argument);
        EXPECT_THROW(out->Append({}), std::invalid_argument);
        // A refused row leaves the count of appended rows at zero.
        EXPECT_EQ(out->Rows(), 0u);
        out->Close();
    }
    // The header line plus the empty piece after its line end.
    EXPECT_EQ(Split(ReadBytes(csv), "\r\n").size(), 2u);  // the header alone
    GDALAllRegister();
    GDALDatasetUniquePtr ds(GDALDataset::Open(gpkg.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->GetLayerByName(kGpkgLayer)->GetFeatureCount(), 0);
}

// Each case adds a third column to x and y; both openings must throw before creating anything, so
// the folder stays empty. "X" shows names clash regardless of case, and a repeated name is refused
// even with another type.
TEST(StationTableTest, OpeningRefusesBadColumnNames) {
    struct Case {
        const char* what;
        ColumnSpec column;
    } cases[] = {
        {"empty name", {"", false}},
        {"blank in the name", {"dz m", false}},
        {"comma in the name", {"a,b", false}},
        {"name taken, other case", {"X", false}},
        {"name taken, same case", {"x", true}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ColumnSpec> columns = {{"x", false}, {"y", false}, c.column};
        EXPECT_THROW(OpenCsvStream(dir.File("t.csv"), columns, false), std::invalid_argument);
        EXPECT_THROW(OpenGpkgStream(dir.File("t.gpkg"), columns, 0, 1, "", false),
                     std::invalid_argument);
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// The whole file, byte for byte, as a run writes it.
TEST(StationTableCsvTest, TextOfTheStandardTable) {
    TempDir dir;
    const std::string path = dir.File("stations.csv");
    WriteAsARun(dir, path, "");
    // Traced: 1e22 is written "1e+22", the -0.0 height "0", station 12's missing dz an empty
    // field, and the NaN coverage of station 1003 an empty last field.
    EXPECT_EQ(ReadBytes(path),
              "station,x,y,z,st,correction_mgal,dz_m,triangles,density_gcc,radius_m,"
              "flat_radius_m,inner_coverage\r\n"
              "7,5523456.789,7498765.4321,112.35,1.2,0.1,2.5,1520,2.67,5000,150.5,1\r\n"
              "12,5523500.1,7498800.9,-3.25,0.1,1e-300,,0,2.67,5000,150.5,0.75\r\n"
              "1003,-1234.5,1e+22,0,1.5,-0.000123,-7.75,3,2.67,5000,150.5,\r\n");
}

// Each double is written as the shortest text that reads back to it, switching to exponent form
// for some values, e.g. 1e-300 and the largest double; integer columns span the 32-bit range.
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
        // Every case rewrites the same path from scratch, since the stream is opened with keep
        // false.
        StreamCsv(path, OneColumn("v", c.integer, {c.value}));
        EXPECT_EQ(ReadBytes(path), std::string("v\r\n") + c.text + "\r\n");
    }
}

// Every number read back from the file is the double that was written.
TEST(StationTableCsvTest, NumbersReadBackToTheSameDouble) {
    Table t = Sample();
    // A third column of values whose shortest text is long or near the bottom of the range.
    t.Add({"hard", false}, {1.0 / 3, std::numeric_limits<double>::denorm_min(), 2.0 / 3 * 1e-200});
    TempDir dir;
    const std::string path = dir.File("t.csv");
    StreamCsv(path, t);
    std::vector<std::string> lines = Split(ReadBytes(path), "\r\n");
    // Header, one line per row, and the empty piece after the final line end.
    ASSERT_EQ(lines.size(), t.rows.size() + 2);
    EXPECT_EQ(lines.back(), "");
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const std::vector<std::string> fields = Split(lines[r + 1], ",");
        ASSERT_EQ(fields.size(), t.columns.size()) << lines[r + 1];
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::optional<double>& v = t.rows[r][i];
            SCOPED_TRACE(t.columns[i].name + " row " + std::to_string(r + 1));
            if (!v) {
                EXPECT_EQ(fields[i], "");
                continue;
            }
            // Starts as NaN, so a failed parse, which leaves back untouched, cannot equal the
            // expected value.
            double back = std::nan("");
            const char* end = fields[i].data() + fields[i].size();
            const auto res = std::from_chars(fields[i].data(), end, back);
            EXPECT_TRUE(res.ec == std::errc() && res.ptr == end) << fields[i];
            // Exact comparison; a -0.0 written as "0" still passes because 0.0 == -0.0.
            EXPECT_EQ(back, *v) << fields[i];
        }
    }
}

TEST(StationTableCsvTest, EmptyTableIsTheHeaderAlone) {
    TempDir dir;
    const std::string path = dir.File("empty.csv");
    StreamCsv(path, {StationColumns(), {}});
    EXPECT_EQ(ReadBytes(path),
              "station,x,y,z,st,correction_mgal,dz_m,triangles,density_gcc,radius_m,"
              "flat_radius_m,inner_coverage\r\n");
}

// A file in a missing folder, the folder itself as the path, and, where present, /dev/full; each
// must throw std::runtime_error whose user message contains the path.
TEST(StationTableCsvTest, WriteFailureRaisesWithThePath) {
    TempDir dir;
    std::vector<std::string> paths = {dir.File("missing/stations.csv"), dir.Path().string()};
    // Opens, then fails when the first line reaches the device.
    if (fs::exists("/dev/full")) paths.push_back("/dev/full");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string error = ErrorOf([&] { StreamCsv(path, Sample()); });
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_THROW(StreamCsv(path, Sample()), std::runtime_error);
    }
}

// ---- GeoPackage ----

struct Layer {
    std::string error;  // empty when the file opened as a GeoPackage with the layer
    std::unique_ptr<OGRSpatialReference> srs;
    long long srsId = -2;  // as the file's geometry columns table says
    // Stays wkbUnknown when the file does not open.
    OGRwkbGeometryType geometry = wkbUnknown;
    std::vector<std::pair<std::string, OGRFieldType>> fields;
    std::vector<Cells> rows;
    std::vector<std::pair<double, double>> points;
    // -1 until the layer is read.
    GIntBig featureCount = -1;
};

Layer Failed(std::string why) {
    Layer out;
    out.error = std::move(why);
    return out;
}

// Opens read-only with only the GPKG driver, so a file of another format fails; every failure
// returns a Layer with just error set. The file must hold one layer, named kGpkgLayer. The spatial
// reference is cloned because the layer's copy belongs to the dataset, which closes on return.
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
                // Non-null cells are read as doubles, whatever the field type.
                row.push_back(f->GetFieldAsDouble(i));
            }
        }
        out.rows.push_back(std::move(row));
        const OGRGeometry* g = f->GetGeometryRef();
        // Any missing or non-point geometry is recorded as a NaN point, which then fails every
        // coordinate comparison.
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
void ExpectLayerHolds(const Layer& layer, const Table& t, const char* x = "x",
                      const char* y = "y") {
    // An open failure ends the check here. Integer columns must come back as OFTInteger fields,
    // the rest as OFTReal, and each point must equal the row's x and y cells exactly, so those
    // cells must hold values.
    ASSERT_EQ(layer.error, "");
    EXPECT_EQ(wkbFlatten(layer.geometry), wkbPoint);
    ASSERT_EQ(layer.fields.size(), t.columns.size());
    for (std::size_t i = 0; i < layer.fields.size(); ++i) {
        EXPECT_EQ(layer.fields[i].first, t.columns[i].name);
        EXPECT_EQ(layer.fields[i].second, t.columns[i].integer ? OFTInteger : OFTReal)
            << t.columns[i].name;
    }
    EXPECT_EQ(layer.featureCount, static_cast<GIntBig>(t.rows.size()));
    ASSERT_EQ(layer.rows.size(), t.rows.size());
    const std::size_t xi = t.Index(x), yi = t.Index(y);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            // +0.0: a negative zero is written as zero.
            const std::optional<double>& v = t.rows[r][i];
            EXPECT_EQ(layer.rows[r][i], v ? std::optional<double>(*v + 0.0) : std::nullopt)
                << t.columns[i].name << " row " << r + 1;
        }
        EXPECT_EQ(layer.points[r].first, *t.rows[r][xi]) << "row " << r + 1;
        EXPECT_EQ(layer.points[r].second, *t.rows[r][yi]) << "row " << r + 1;
    }
}

// The EPSG:2180 definition as WKT in the asked format, or "" when GDAL cannot build it, in which
// case the caller gets no coordinate system.
std::string Epsg2180(const char* format) {
    OGRSpatialReference srs;
    if (srs.importFromEPSG(2180) != OGRERR_NONE) return "";
    char* wkt = nullptr;
    const char* const options[] = {format, nullptr};
    srs.exportToWkt(&wkt, options);
    std::string out = wkt != nullptr ? wkt : "";
    // exportToWkt allocates the text, which is freed with CPLFree once copied.
    CPLFree(wkt);
    return out;
}

// The sample plus a later column with no value at all.
Table SampleWithEmptyColumn() {
    Table t = Sample();
    // Cells(n) is n empty optionals: a column that is NULL in every row.
    t.Add({"outer_coverage", false}, Cells(t.rows.size()));
    return t;
}

// Values no reader could take back are refused by both writers, and nothing of their row
// is written: the files hold the rows before it.
TEST(StationTableTest, WritersRefuseValuesTheyCannotWrite) {
    // Each case is refused in row 1 of an extra column; row 0 holds a plain 1 and row 2 an empty
    // cell.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Table t = Sample();
        t.Add({"extra", c.integer}, {1, c.value, std::nullopt});
        Table before = t;
        before.rows.resize(1);
        const std::string csv = dir.File("t.csv"), gpkg = dir.File("t.gpkg");
        const std::unique_ptr<TableStream> streams[] = {
            OpenCsvStream(csv, t.columns, false),
            OpenGpkgStream(gpkg, t.columns, t.Index("x"), t.Index("y"), "", false)};
        for (const auto& out : streams) {
            out->Append(t.rows[0]);
            // Row 1 is refused whole, so Rows stays at 1 and the files must match a table of row 0
            // alone.
            EXPECT_THROW(out->Append(t.rows[1]), std::invalid_argument);
            EXPECT_EQ(out->Rows(), 1u);
            out->Close();
        }
        StreamCsv(dir.File("before.csv"), before);
        EXPECT_EQ(ReadBytes(csv), ReadBytes(dir.File("before.csv")));
        ExpectLayerHolds(ReadLayer(gpkg), before);
    }
}

// A run's GeoPackage holds the standard row of each station.
TEST(StationTableGpkgTest, ARunWritesTheStandardRows) {
    TempDir dir;
    const std::string path = dir.File("stations.gpkg");
    WriteAsARun(dir, "", path);
    ExpectLayerHolds(ReadLayer(path), Sample());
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
    const Table t = SampleWithEmptyColumn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("stations.gpkg");
        // Removed so each case starts without a file.
        fs::remove(path);
        StreamGpkg(path, t, c.wkt);
        const Layer layer = ReadLayer(path);
        ExpectLayerHolds(layer, t);
        ASSERT_NE(layer.srs, nullptr);
        if (c.wkt.empty()) {
            // Undefined Cartesian: planar, without authority, not the geographic srs_id 0.
            EXPECT_EQ(layer.srsId, -1);
            EXPECT_TRUE(layer.srs->IsLocal());
            EXPECT_EQ(layer.srs->GetAuthorityName(nullptr), nullptr);
        } else {
            // The recorded srs_id is the EPSG code itself.
            EXPECT_EQ(layer.srsId, 2180);
            EXPECT_STREQ(layer.srs->GetAuthorityCode(nullptr), "2180");
            OGRSpatialReference expected;
            ASSERT_EQ(expected.importFromEPSG(2180), OGRERR_NONE);
            // Easting first, as the points were written.
            expected.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            EXPECT_TRUE(layer.srs->IsSame(&expected));
        }
        // Nothing left beside the file once it is closed.
        EXPECT_EQ(Entries(dir), 1u);
    }
}

// With the names swapped, each point takes y as its first coordinate and x as its second.
TEST(StationTableGpkgTest, PointsTakeTheNamedColumns) {
    TempDir dir;
    const Table t = Sample();
    const std::string path = dir.File("swapped.gpkg");
    StreamGpkg(path, t, "", "y", "x");
    ExpectLayerHolds(ReadLayer(path), t, "y", "x");
}

TEST(StationTableGpkgTest, RefusesColumnsItCannotPlace) {
    struct Case {
        const char* what;
        // Positions in the sample's columns.
        std::size_t x, y;   // indices of the sample's columns
        const char* extra;  // a further column's name, or nullptr
        bool atOpening;     // refused on opening, else on the first row it cannot place
    } cases[] = {
        {"no such column", 99, 2, nullptr, true},
        {"coordinate with an empty cell", 1, 6, nullptr, false},  // dz_m
        {"the key column's name", 1, 2, "FID", true},
        {"the geometry column's name", 1, 2, "geom", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Table t = Sample();
        // The extra column is filled with 1.0 so only its name can be refused.
        if (c.extra != nullptr) t.Add({c.extra, false}, Cells(t.rows.size(), 1.0));
        const std::string path = dir.File("t.gpkg");
        if (c.atOpening) {
            EXPECT_THROW(OpenGpkgStream(path, t.columns, c.x, c.y, "", false),
                         std::invalid_argument);
            EXPECT_TRUE(fs::is_empty(dir.Path()));
            continue;
        }
        const std::unique_ptr<TableStream> out =
            OpenGpkgStream(path, t.columns, c.x, c.y, "", false);
        out->Append(t.rows[0]);
        EXPECT_THROW(out->Append(t.rows[1]), std::invalid_argument);
        out->Close();
        Table before = t;
        before.rows.resize(1);
        // The first row's point was built from x and dz_m.
        ExpectLayerHolds(ReadLayer(path), before, "x", "dz_m");
    }
}

// An existing file is continued only when it holds the same columns; any other file is
// refused, with its path, and stays as it was, unless it is to be replaced.
TEST(StationTableTest, ContinuesOnlyAFileOfTheSameColumns) {
    // later is the sample plus an all-empty column; first holds its first row; earlier is a
    // two-column table of x and y only.
    const Table later = SampleWithEmptyColumn();
    Table first = later;
    first.rows.resize(1);
    Table earlier = OneColumn("x", false, {1.5});
    earlier.Add({"y", false}, {2.5});
    struct Case {
        const char* what;
        bool gpkg;
        std::function<void(const std::string&)> make;
        bool continued;  // the file is taken up, its rows kept
    } cases[] = {
        {"a GeoPackage of these columns", true, [&](const std::string& p) { StreamGpkg(p, first); },
         true},
        {"a GeoPackage of other columns", true,
         [&](const std::string& p) { StreamGpkg(p, earlier); }, false},
        {"a text file for the GeoPackage", true,
         [](const std::string& p) { std::ofstream(p) << "not a GeoPackage\n"; }, false},
        {"an empty file for the GeoPackage", true, [](const std::string& p) { std::ofstream{p}; },
         false},
        {"a CSV file of these columns", false, [&](const std::string& p) { StreamCsv(p, first); },
         true},
        {"a CSV file of other columns", false, [&](const std::string& p) { StreamCsv(p, earlier); },
         false},
    };
    // The exact CSV one uninterrupted write of later gives, made in another folder so it adds no
    // entry to the case folders; a continued CSV must equal these bytes.
    std::string laterCsv;
    {
        TempDir elsewhere;
        StreamCsv(elsewhere.File("later.csv"), later);
        laterCsv = ReadBytes(elsewhere.File("later.csv"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File(c.gpkg ? "out.gpkg" : "out.csv");
        // keep true continues the file; false replaces it. Points take columns 1 and 2.
        const auto open = [&](bool keep) {
            return c.gpkg ? OpenGpkgStream(path, later.columns, 1, 2, "", keep)
                          : OpenCsvStream(path, later.columns, keep);
        };
        const auto holdsLater = [&] {
            if (c.gpkg) {
                ExpectLayerHolds(ReadLayer(path), later);
            } else {
                EXPECT_EQ(ReadBytes(path), laterCsv);
            }
            EXPECT_EQ(Entries(dir), 1u);
        };
        c.make(path);
        const std::string before = ReadBytes(path);
        if (c.continued) {
            const std::unique_ptr<TableStream> out = open(true);
            // A continued stream counts the row already in the file.
            ASSERT_EQ(out->Rows(), 1u);
            for (std::size_t r = 1; r < later.rows.size(); ++r)
                out->Append(later.rows[r]);
            out->Close();
            holdsLater();
            continue;
        }
        // A refused continuation names the path, throws std::runtime_error, leaves the file's
        // bytes unchanged and creates nothing beside it; opening with keep false then replaces it.
        const std::string error = ErrorOf([&] { open(true); });
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_THROW(open(true), std::runtime_error);
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(Entries(dir), 1u);

        const std::unique_ptr<TableStream> out = open(false);
        for (const Cells& row : later.rows)
            out->Append(row);
        out->Close();
        holdsLater();
    }
}

// Failures carry the path and OGR's reason, GDAL prints nothing, and no file is left.
TEST(StationTableGpkgTest, FailuresRaiseWithPathAndReasonSilently) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string path;
        std::string wkt;
        std::string reason;           // in the message: OGR's (through SQLite), ours
        std::string polish, english;  // our words
    } cases[] = {
        {"missing folder", dir.File("missing/t.gpkg"), "", "unable to open",
         "nie można utworzyć pliku", "cannot create the file"},
        {"not a coordinate system", dir.File("t.gpkg"), "PROJCS[nonsense", "WKT",
         "układ współrzędnych", "the coordinate system"},
        {"a folder in the way", dir.Path().string(), "", "folder", "to folder, nie plik",
         "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        const std::string error = ErrorOf([&] { StreamGpkg(c.path, Sample(), c.wkt); });
        const std::string english =
            ErrorOf([&] { StreamGpkg(c.path, Sample(), c.wkt); }, Language::English);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("nie można zapisać pliku GeoPackage"), std::string::npos) << error;
        EXPECT_NE(error.find(c.polish), std::string::npos) << error;
        EXPECT_NE(english.find("cannot write the GeoPackage " + c.path), std::string::npos)
            << english;
        EXPECT_NE(english.find(c.english), std::string::npos) << english;
        EXPECT_EQ(printed, "");
        // The folder itself must survive, also in the case where it was the path.
        ASSERT_TRUE(fs::is_directory(dir.Path()));
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// A large survey: every row reads back, and a run continuing the file finds them all.
TEST(StationTableGpkgTest, HundredThousandStations) {
    // Every tenth row has no dz; the triangle counts stay within the integer range. Continuing the
    // file must count all 100000 rows.
    constexpr int n = 100000;
    Table t{StationColumns(), {}};
    t.rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const std::optional<double> dz =
            i % 10 == 0 ? std::nullopt : std::optional<double>(0.25 * (i % 7));
        t.rows.push_back({i + 1.0, 5500000 + 0.37 * i, 7400000 + 0.53 * (i % 977), 100.0 + i % 13,
                          1.2, 0.001 * (i % 1000), dz, double(i % 5000), 2.67, 5000, 150,
                          1 - 0.001 * (i % 3)});
    }
    TempDir dir;
    const std::string path = dir.File("big.gpkg");
    StreamGpkg(path, t, Epsg2180("FORMAT=WKT1"));
    ExpectLayerHolds(ReadLayer(path), t);
    const std::unique_ptr<TableStream> again =
        OpenGpkgStream(path, t.columns, 1, 2, Epsg2180("FORMAT=WKT1"), true);
    EXPECT_EQ(again->Rows(), static_cast<std::size_t>(n));
    again->Close();
}

// An environment variable set for one test and put back after it.
class ScopedEnv {
  public:
    // Keeps the earlier value, if there was one, then sets the new one; the destructor puts the
    // earlier value back or removes the variable. name_ is kept as a pointer, so the name must
    // outlive the object, as the string literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Copying is deleted so the restore happens once.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// With SOURCE_DATE_EPOCH the same rows give the same bytes, however long the stations took:
// the recorded time is that one, and the commits follow the rows, not the clock.
TEST(StationTableGpkgTest, SourceDateEpochMakesTheFileReproducible) {
    Table t{StationColumns(), {}};
    for (int i = 0; i < 2500; ++i) {
        t.rows.push_back({i + 1.0, 5523000.5 + i, 7498000.25 + 2 * (i % 31), 100.0 + i % 7, 1.0,
                          0.001 * i, std::nullopt, 42, 2.67, 5000, 150, 1.0});
    }
    const ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    TempDir dir;
    const std::string quick = dir.File("quick.gpkg"), slow = dir.File("slow.gpkg");
    // Written with no pauses, for comparison with the paused file.
    StreamGpkg(quick, t);
    {
        // Pauses longer than the clock's commit interval, where slow stations would be.
        const std::unique_ptr<TableStream> out = OpenGpkgStream(slow, t.columns, 1, 2, "", false);
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            if (r == 10 || r == 1200) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            out->Append(t.rows[r]);
        }
        out->Close();
    }
    // The whole files, byte for byte.
    EXPECT_TRUE(ReadBytes(quick) == ReadBytes(slow)) << "the two files differ";
    GDALDatasetUniquePtr ds(GDALDataset::Open(quick.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    OGRLayer* when = ds->ExecuteSQL("SELECT last_change FROM gpkg_contents", nullptr, nullptr);
    ASSERT_NE(when, nullptr);
    std::unique_ptr<OGRFeature> row(when->GetNextFeature());
    ASSERT_TRUE(row);
    // 1700000000 s after 1970 is 2023-11-14 22:13:20 UTC.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
    float second = 0;
    ASSERT_TRUE(row->GetFieldAsDateTime(0, &year, &month, &day, &hour, &minute, &second, &zone));
    EXPECT_EQ(std::vector<int>({year, month, day, hour, minute, static_cast<int>(second)}),
              std::vector<int>({2023, 11, 14, 22, 13, 20}));
    row.reset();
    ds->ReleaseResultSet(when);
}

TEST(StationTableGpkgTest, SourceDateEpochThatIsNoTimeIsRefused) {
    const Table t = Sample();
    // A trailing letter, a negative number, a decimal in exponent form, a leading blank and a
    // fourteen-digit number; each must fail with a message naming the variable.
    for (const char* value : {"12x", "-5", "1.5e9", " 1700000000", "99999999999999"}) {
        const ScopedEnv epoch("SOURCE_DATE_EPOCH", value);
        TempDir dir;
        const std::string error = ErrorOf([&] { StreamGpkg(dir.File("t.gpkg"), t); });
        EXPECT_NE(error.find("SOURCE_DATE_EPOCH"), std::string::npos) << value << ": " << error;
    }
}

// Writes the sample file that ogrinfo_station_table.sh checks with ogrinfo; runs only when
// that script starts this program with the file's path.
TEST(StationTableChild, WriteSample) {
    const char* path = std::getenv("KESTRUM_SAMPLE_GPKG");
    const char* rows = std::getenv("KESTRUM_SAMPLE_ROWS");
    if (path == nullptr || rows == nullptr) {
        GTEST_SKIP() << "started only by ogrinfo_station_table.sh";
    }
    // A non-numeric value gives 0 rows from atoi.
    const int n = std::atoi(rows);
    Table t{StationColumns(), {}};
    for (int i = 0; i < n; ++i) {
        t.rows.push_back({i + 1.0, 5523000.5 + i, 7498000.25 + 2 * i, 100.0 + i, 1.0, 0.125,
                          i == 0 ? std::nullopt : std::optional<double>(1.5), 42, 2.67, 5000, 150,
                          1.0});
    }
    StreamGpkg(path, t, Epsg2180("FORMAT=WKT1"));
}

}  // namespace
}  // namespace kestrum

namespace kestrum {
namespace {

// A text column: names as written, quoted in the CSV only where a reader would split or
// trim them; a String field in the GeoPackage, kept when the file is continued.
TEST(StationTableTextTest, NamesInBothTables) {
    // The third field marks station as a text column; {"x"} and {"y"} keep the remaining defaults.
    const std::vector<ColumnSpec> columns = {{"station", false, true}, {"x"}, {"y"}};
    const std::vector<std::string> names = {"K-12", "A, b", "say \"hi\"", " pad", ""};
    TempDir dir;
    const std::string csv = dir.File("t.csv"), gpkg = dir.File("t.gpkg");
    {
        auto c = OpenCsvStream(csv, columns, false);
        auto g = OpenGpkgStream(gpkg, columns, 1, 2, "", false);
        for (std::size_t k = 0; k < names.size(); ++k) {
            // The text column's numeric cell stays empty; its text comes in the second argument,
            // one text per text column.
            const Cells row = {std::nullopt, 1.0 + static_cast<double>(k), 2.0};
            c->Append(row, {names[k]});
            g->Append(row, {names[k]});
        }
        // A number in a text column is refused, and so is a text too many.
        EXPECT_THROW(c->Append({1.0, 1.0, 2.0}, {"x"}), std::invalid_argument);
        EXPECT_THROW(c->Append({std::nullopt, 1.0, 2.0}, {"x", "y"}), std::invalid_argument);
        c->Close();
        g->Close();
    }
    // "A, b" is quoted for its comma, the inner quotes of say "hi" are doubled, " pad" is quoted
    // for its leading blank, and the empty name stays an empty field.
    EXPECT_EQ(
        ReadBytes(csv),
        "station,x,y\r\nK-12,1,2\r\n\"A, b\",2,2\r\n\"say \"\"hi\"\"\",3,2\r\n\" pad\",4,2\r\n"
        ",5,2\r\n");
    GDALAllRegister();
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(gpkg.c_str(), GDAL_OF_VECTOR));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayerByName(kGpkgLayer);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetLayerDefn()->GetFieldDefn(0)->GetType(), OFTString);
        std::vector<std::string> read;
        // Features come back in the order they were written, so read lines up with names.
        for (auto& f : *layer)
            read.push_back(f->GetFieldAsString(0));
        EXPECT_EQ(read, names);
    }
    // Continued: the same text column is the same table.
    auto again = OpenGpkgStream(gpkg, columns, 1, 2, "", true);
    EXPECT_EQ(again->Rows(), names.size());
    again->Close();
    // Against a numeric station column it is another table.
    EXPECT_THROW(OpenGpkgStream(gpkg, {{"station", true}, {"x"}, {"y"}}, 1, 2, "", true),
                 std::runtime_error);
}

}  // namespace
}  // namespace kestrum
