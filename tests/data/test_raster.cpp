// Elevation rasters as terrain: which files are rasters, the refusals, the grid TIN rule,
// the window around the stations and the bilinear height.
#include <gtest/gtest.h>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Said.h"
#include "common/Surveys.h"
#include "common/TempDir.h"
#include "common/TestRasters.h"
#include "data/GdalBand.h"
#include "data/MeshExport.h"
#include "data/MeshImport.h"
#include "data/RasterTerrain.h"
#include "data/Readers.h"

namespace kestrum {
namespace {

using testing::TempDir;

// Reinterprets the double's 64 bits so that comparisons demand exact equality: -0.0 differs from
// 0.0, and no tolerance hides a last-bit difference between the reader and the reference formula.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// ---- Rasters made for the tests -----------------------------------------------------------

using testing::Grid;
using testing::HoleyGrid;
using testing::MemRaster;
using testing::PlaneGrid;
using testing::SurveyGrid;
using testing::WriteRaster;

// GeoTIFF creation options for 16 by 16 tiles with deflate, so a raster of a few dozen cells spans
// several blocks and every read crosses tile borders; a 64 by 64 grid becomes 4 by 4 tiles.
const std::vector<const char*> kSmallTiles = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16",
                                              "COMPRESS=DEFLATE"};

// 8 x 6 cells at 10 m, turned so that columns run along (0.8, 0.6): exact in double.
const std::array<double, 6> kRotated = {1756400.0, 8.0, 6.0, 5915200.0, 6.0, -8.0};

// Records a failed Open as a non-fatal test failure with the described error and returns the
// terrain either way. Band 0 means no band was chosen: a single-band file then reports Band() 1,
// and a multi-band file is refused.
RasterTerrain Opened(const std::string& path, int band = 0) {
    RasterTerrain r;
    ReadError err;
    EXPECT_TRUE(r.Open(path, band, &err)) << kestrum::testing::Polish(err.Describe());
    return r;
}

// Expects Open to fail and to leave the terrain closed, then returns only the reason part of the
// error after Polish. The path goes into the failure message so a loop shows which file opened
// when it should not have.
std::string Refusal(const std::string& path, int band = 0) {
    RasterTerrain r;
    ReadError err;
    EXPECT_FALSE(r.Open(path, band, &err)) << path;
    EXPECT_FALSE(r.IsOpen());
    return kestrum::testing::Polish(err.reason);
}

// ---- The TIN rule written out plainly -----------------------------------------------------

struct Tin {
    // Vertices as the reader lists them. Triangles hold three indices into points. Cells is filled
    // only by ReferenceTin and Restricted, so it runs parallel to points there.
    std::vector<TTripleDouble> points;
    std::vector<Tmatrix3int> triangles;
    std::vector<std::array<int, 2>> cells;  // (column, row) of each vertex; reference only
};

// Copies the reader's output lists into vectors and leaves cells empty. Restricting a Read result
// therefore needs its cells assigned from ReferenceTin first, as the window tests do.
Tin Read(RasterTerrain& r, const CellSelection& sel) {
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    ReadError err;
    EXPECT_TRUE(r.ReadTin(sel, points, triangles, &err))
        << kestrum::testing::Polish(err.Describe());
    return {ToVector(points), ToVector(triangles), {}};
}

// A selection of every column and row, so the result must match ReferenceTin with nothing left
// out.
Tin ReadWhole(RasterTerrain& r) {
    return Read(r, CellSelection::All(r.Columns(), r.Rows()));
}

// z as the file holds it: a float raster rounds to float.
double Stored(const Grid& g, double v) {
    // For a Float32 grid the value passes through float and back, so a nodata of 0.1 compares
    // equal to a cell that holds float(0.1). Other types pass through unchanged.
    return g.type == GDT_Float32 ? static_cast<double>(static_cast<float>(v)) : v;
}

// Builds the expected TIN straight from the grid. Vertices come in row-major order (row outer,
// column inner) at cell centres through the affine geotransform, skipping holes and unselected
// cells. Then each square of four neighbouring centres whose corners are all kept gives two
// triangles split along its NW-SE diagonal.
Tin ReferenceTin(const Grid& g, const std::array<double, 6>& gt,
                 const std::function<bool(int, int)>& selected) {
    Tin t;
    // Maps each cell, at j * columns + i, to its vertex number; -1 marks a dropped cell, and the
    // square loop tests for it.
    std::vector<int> index(g.z.size(), -1);
    for (int j = 0; j < g.rows; ++j) {
        for (int i = 0; i < g.columns; ++i) {
            const double z = Stored(g, g.At(i, j));
            // A hole is any non-finite value, even with no nodata set, or a value equal to nodata
            // once both are rounded to the stored type. The rounding lets a float raster whose
            // nodata has no exact float still match its cells.
            const bool hole = !std::isfinite(z) || (g.nodata && z == Stored(g, *g.nodata));
            if (hole || !selected(i, j)) continue;
            index[static_cast<std::size_t>(j) * g.columns + i] = static_cast<int>(t.points.size());
            // The centre of cell (i, j) sits at pixel position (i + 0.5, j + 0.5). With gt {1000,
            // 10, 0, 2000, 0, -10}, cell (0, 0) lies at x = 1000 + 0.5 * 10 = 1005 and y = 2000 +
            // 0.5 * -10 = 1995, the first vertex in SmallGridByHand.
            t.points.push_back({gt[0] + (i + 0.5) * gt[1] + (j + 0.5) * gt[2],
                                gt[3] + (i + 0.5) * gt[4] + (j + 0.5) * gt[5], z});
            // Keeps the cell each vertex came from, so Restricted can test it against a selection.
            t.cells.push_back({i, j});
        }
    }
    const auto at = [&](int i, int j) {
        return index[static_cast<std::size_t>(j) * g.columns + i];
    };
    // Both loops stop one short because a square needs a right and a lower neighbour. A grid one
    // cell wide or tall therefore has vertices but no triangles.
    for (int j = 0; j + 1 < g.rows; ++j) {
        for (int i = 0; i + 1 < g.columns; ++i) {
            const int nw = at(i, j), ne = at(i + 1, j), sw = at(i, j + 1), se = at(i + 1, j + 1);
            // A square missing any corner gives no triangle at all, even when three corners would
            // make one.
            if (nw < 0 || ne < 0 || sw < 0 || se < 0) continue;
            // Each kept square emits (nw, ne, se) and then (nw, se, sw) as a pair, both on the
            // NW-SE diagonal. Restricted reads the triangles back in exactly these pairs.
            t.triangles.push_back({nw, ne, se});
            t.triangles.push_back({nw, se, sw});
        }
    }
    return t;
}

// Every cell selected, for comparing with ReadWhole.
Tin ReferenceTin(const Grid& g, const std::array<double, 6>& gt) {
    return ReferenceTin(g, gt, [](int, int) { return true; });
}

// Compares vertices by bits and triangles by index. The first mismatch stops the test, reporting
// the vertex or triangle number; cells are not compared.
void ExpectSameTin(const Tin& got, const Tin& want) {
    // Sizes are asserted first so the loops below never index past the shorter list.
    ASSERT_EQ(got.points.size(), want.points.size());
    for (std::size_t k = 0; k < got.points.size(); ++k) {
        ASSERT_EQ(Bits(got.points[k].x), Bits(want.points[k].x)) << "vertex " << k;
        ASSERT_EQ(Bits(got.points[k].y), Bits(want.points[k].y)) << "vertex " << k;
        ASSERT_EQ(Bits(got.points[k].z), Bits(want.points[k].z)) << "vertex " << k;
    }
    ASSERT_EQ(got.triangles.size(), want.triangles.size());
    for (std::size_t k = 0; k < got.triangles.size(); ++k)
        ASSERT_EQ(got.triangles[k], want.triangles[k]) << "triangle " << k;
}

// The whole TIN restricted to the selected cells: their vertices in order, and the squares
// (pairs of triangles) whose four corners are all kept.
Tin Restricted(const Tin& whole, const CellSelection& sel) {
    Tin t;
    // Old vertex index to new, -1 when the cell is not selected. Kept vertices stay in the whole
    // TIN's order, so the relative order is preserved.
    std::vector<int> renumber(whole.points.size(), -1);
    for (std::size_t k = 0; k < whole.points.size(); ++k) {
        // Relies on whole.cells running parallel to whole.points; an empty cells vector would be
        // read out of range.
        if (!sel.Contains(whole.cells[k][0], whole.cells[k][1])) continue;
        renumber[k] = static_cast<int>(t.points.size());
        t.points.push_back(whole.points[k]);
        t.cells.push_back(whole.cells[k]);
    }
    // Walks the triangles two at a time, following ReferenceTin's pair layout: a is (nw, ne, se)
    // and b is (nw, se, sw), so sw is b[2]. A square is kept whole or dropped whole.
    for (std::size_t k = 0; k + 1 < whole.triangles.size(); k += 2) {
        const Tmatrix3int a = whole.triangles[k], b = whole.triangles[k + 1];
        const int nw = renumber[a[0]], ne = renumber[a[1]], se = renumber[a[2]],
                  sw = renumber[b[2]];
        // With any corner outside the selection the square is dropped. Three selected corners of a
        // staircase therefore give no triangles.
        if (nw < 0 || ne < 0 || se < 0 || sw < 0) continue;
        t.triangles.push_back({nw, ne, se});
        t.triangles.push_back({nw, se, sw});
    }
    return t;
}

// Loads the stations of the "small" sample survey. A read failure is recorded and whatever was
// read is returned, possibly nothing.
std::vector<TDanePunktu> SurveyStations() {
    TListaMoja<TDanePunktu> list;
    ReadError err;
    const std::string path = (testing::SampleSurvey("small") / "stations.txt").string();
    EXPECT_TRUE(WczytajPlikPomiarowy(path, list, &err)) << kestrum::testing::Polish(err.Describe());
    return ToVector(list);
}

// A station with only x and y set and the remaining fields zero, enough for Window and the
// distance checks.
TDanePunktu At(double x, double y) {
    return TDanePunktu{0, x, y, 0, 0};
}

// ---- Which files are rasters --------------------------------------------------------------

TEST(RasterFileTest, OurTextFilesAreNotRastersButGdalFormatsAre) {
    const std::filesystem::path survey = testing::SampleSurvey("small");
    const std::filesystem::path examples = KESTRUM_EXAMPLES_DIR;
    // Regular grids of x y z lines that GDAL's XYZ driver alone would take.
    for (const std::filesystem::path& p :
         {survey / "terrain.txt", examples / "terrain.txt", survey / "stations.txt",
          survey / "terrain_scattered.txt", survey / "terrain_grid.off"}) {
        SCOPED_TRACE(p.string());
        // Both the quick check and Open must refuse each text file, and Open must give the
        // not-a-raster reason.
        EXPECT_FALSE(IsRasterFile(p.string()));
        EXPECT_EQ(Refusal(p.string()), "to nie jest plik rastrowy");
    }
    TempDir dir;
    const Grid g = SurveyGrid();
    // GeoTIFF and ESRI ASCII grid files written by the test are accepted.
    EXPECT_TRUE(IsRasterFile(WriteRaster(dir, "t.tif", g)));
    EXPECT_TRUE(IsRasterFile(WriteRaster(dir, "t.asc", g, "AAIGrid")));
    // A .tif name that does not exist is not a raster, so the check is not made by extension
    // alone.
    EXPECT_FALSE(IsRasterFile(dir.File("missing.tif")));
}

// ---- Refusals -----------------------------------------------------------------------------

TEST(RasterOpenTest, RefusalsEachWithTheirOwnPolishReasonAndNothingPrinted) {
    TempDir dir;
    const Grid plane = PlaneGrid(20, 12, {500000, 10, 0, 6000000, 0, -10});
    // Copies the plane and applies one change, so each case differs from an accepted raster in a
    // single respect.
    auto with = [&](auto change) {
        Grid g = plane;
        change(g);
        return g;
    };
    struct Case {
        const char* name;
        std::string path;
        int band;
        std::string reason;  // a part of the detail line
    };
    // Braced list elements are evaluated in order, so rgb.tif, written by the "three bands, none
    // chosen" entry, exists before the later band cases use it. The zero-determinant geotransform
    // gives gt1 * gt5 - gt2 * gt4 = 1 * 4 - 2 * 2 = 0.
    const std::vector<Case> cases = {
        {"geographic", WriteRaster(dir, "geo.tif", with([](Grid& g) {
                                       g.srs = "EPSG:4326";
                                       // Geographic degrees: 0.001 per cell from 20 E, 52 N.
                                       g.gt = {20, 0.001, 0, 52, 0, -0.001};
                                   })),
         0, "w układzie geograficznym (współrzędne w stopniach)"},
        {"US feet", WriteRaster(dir, "feet.tif", with([](Grid& g) { g.srs = "EPSG:2229"; })), 0,
         "„US survey foot”, a nie metr"},
        {"geocentric", WriteRaster(dir, "ecef.tif", with([](Grid& g) { g.srs = "EPSG:4978"; })), 0,
         "w układzie geocentrycznym"},
        {"heights in fathoms",
         WriteRaster(dir, "fathom.tif", with([](Grid& g) { g.unit = "fathom"; })), 0,
         "jednostką wysokości w kanale rastra jest „fathom”, a nie metr ani stopa"},
        {"three bands, none chosen",
         WriteRaster(dir, "rgb.tif", with([](Grid& g) { g.bands = 3; })), 0,
         "więcej niż jeden kanał (kanałów: 3); trzeba wybrać numer kanału"},
        {"three bands, fourth chosen", dir.File("rgb.tif"), 4, "nie ma kanału nr 4 (kanałów: 3)"},
        {"three bands, band -1", dir.File("rgb.tif"), -1, "nie ma kanału nr -1 (kanałów: 3)"},
        {"one band, second chosen", WriteRaster(dir, "one.tif", plane), 2,
         "nie ma kanału nr 2 (kanałów: 1)"},
        {"zero determinant",
         WriteRaster(dir, "flat.tif", with([](Grid& g) { g.gt = {0, 1, 2, 0, 2, 4}; })), 0,
         "zdegenerowana (wyznacznik równy zero"},
        {"no geotransform",
         WriteRaster(dir, "nogt.tif", with([](Grid& g) { g.georeferenced = false; })), 0,
         "nie ma georeferencji"},
        {"complex values",
         WriteRaster(dir, "complex.tif", with([](Grid& g) { g.type = GDT_CFloat64; })), 0,
         "wartości zespolone"},
        {"text terrain", (testing::SampleSurvey("small") / "terrain.txt").string(), 0,
         "to nie jest plik rastrowy"},
        {"missing file", dir.File("missing.tif"), 0, "nie można otworzyć pliku"},
        {"folder", dir.Path().string(), 0, "to folder, nie plik"},
    };
    // Collects every reason so that the final check can prove no two cases share one.
    std::set<std::string> reasons;
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reason only has to contain the case's fragment, since the detail line may carry
        // more.
        const std::string reason = Refusal(c.path, c.band);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        reasons.insert(reason);
        RasterTerrain r;
        ReadError err;
        // Opens again to check the full described text: the shown path, a colon and a space, then
        // the same reason. The return value was already checked by Refusal.
        r.Open(c.path, c.band, &err);
        EXPECT_EQ(kestrum::testing::Polish(err.Describe()), ShownText(c.path) + ": " + reason);
    }
    // No refusal may write to stderr, including the ones where GDAL itself fails to open the file.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Equal counts mean every case produced a distinct reason.
    EXPECT_EQ(reasons.size(), cases.size()) << "two refusals share a detail line";
}

TEST(RasterOpenTest, AcceptsNoCoordinateSystemAndMetresAndKeepsTheWkt) {
    TempDir dir;
    Grid g = PlaneGrid(20, 12, {500000, 10, 0, 6000000, 0, -10});
    RasterTerrain none = Opened(WriteRaster(dir, "none.tif", g));
    // A raster without a coordinate system is accepted and keeps an empty WKT.
    EXPECT_EQ(none.Wkt(), "");
    EXPECT_EQ(none.Band(), 1);

    // Projected systems in metres are accepted, and their WKT must describe the same system.
    for (const char* code : {"EPSG:2180", "EPSG:32634"}) {
        SCOPED_TRACE(code);
        g.srs = code;
        // code + 5 skips the "EPSG:" prefix, so "EPSG:2180" writes 2180.tif.
        RasterTerrain r = Opened(WriteRaster(dir, std::string(code + 5) + ".tif", g));
        // The kept WKT is parsed and compared as a spatial reference, not as text.
        OGRSpatialReferenceH kept = OSRNewSpatialReference(r.Wkt().c_str());
        OGRSpatialReferenceH want = OSRNewSpatialReference(nullptr);
        ASSERT_NE(kept, nullptr) << r.Wkt();
        ASSERT_EQ(OSRSetFromUserInput(want, code), OGRERR_NONE);
        EXPECT_TRUE(OSRIsSame(kept, want)) << r.Wkt();
        OSRDestroySpatialReference(kept);
        OSRDestroySpatialReference(want);
    }
}

TEST(RasterUnitTest, MetresAndEveryFootGdalNamesAreKnownAndNothingElse) {
    // The international foot is exactly 0.3048 m; the US survey foot is 1200 / 3937 m, about
    // 0.3048006.
    constexpr double kFoot = 0.3048, kUsFoot = 1200.0 / 3937.0;
    const struct {
        const char* unit;
        std::optional<double> metres;
    } cases[] = {
        {"", 1.0},
        {"m", 1.0},
        {"metre", 1.0},
        {"Meters", 1.0},
        {" METRES ", 1.0},
        {"ft", kFoot},
        {"foot", kFoot},
        {"Feet", kFoot},
        {"international foot", kFoot},
        {"foot (international)", kFoot},
        {"US survey foot", kUsFoot},
        {"ftUS", kUsFoot},
        {"us-ft", kUsFoot},
        {"Foot_US", kUsFoot},
        {"US survey feet", kUsFoot},
        {"km", std::nullopt},
        {"mm", std::nullopt},
        {"fathom", std::nullopt},
        {"mft", std::nullopt},
        {"degree", std::nullopt},
    };
    // Names match without regard to case and surrounding spaces, and the empty unit means metres.
    // Unknown names such as "mft" give nullopt, so a name that merely contains a foot spelling
    // does not match. EXPECT_EQ on the optional requires exactly these factors.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(MetresPerHeightUnit(c.unit), c.metres);
    }
}

// A raster in feet is read as the same raster in metres: heights scaled where the band is
// read, nodata cells (their value in feet) still left out, the bilinear height in metres.
TEST(RasterUnitTest, HeightsInFeetAreReadInMetres) {
    TempDir dir;
    const Grid metres = HoleyGrid();
    RasterTerrain m = Opened(WriteRaster(dir, "m.tif", metres));
    // The metre raster's TIN is the expected result for every foot variant.
    const Tin want = ReadWhole(m);
    for (const auto& [unit, foot] :
         {std::pair{"ft", 0.3048}, {"US survey foot", 1200.0 / 3937.0}}) {
        SCOPED_TRACE(unit);
        Grid feet = metres;
        feet.unit = unit;
        // Converts each height to feet, leaving nodata cells at the nodata value so they stay
        // holes after scaling.
        for (double& z : feet.z)
            if (z != *feet.nodata) z /= foot;
        RasterTerrain f = Opened(WriteRaster(dir, "ft.tif", feet));
        const Tin got = ReadWhole(f);
        // Vertex order and triangles must match exactly. Heights are compared with a relative
        // 1e-12, since dividing by the foot and multiplying back need not round-trip.
        ASSERT_EQ(got.points.size(), want.points.size());
        ASSERT_EQ(got.triangles, want.triangles);
        for (std::size_t k = 0; k < got.points.size(); ++k)
            ASSERT_NEAR(got.points[k].z, want.points[k].z, 1e-12 * std::fabs(want.points[k].z))
                << "vertex " << k;
        double x = 0, y = 0;
        // An off-centre point near cell (12, 17) must interpolate to the same height in metres
        // from both files.
        f.CellCentre(12, 17, x, y);
        std::optional<double> zf, zm;
        ASSERT_TRUE(f.HeightAt(x + 3.3, y - 4.1, zf));
        ASSERT_TRUE(m.HeightAt(x + 3.3, y - 4.1, zm));
        ASSERT_TRUE(zf && zm);
        EXPECT_NEAR(*zf, *zm, 1e-9);
        // Beside the hole the height is still none.
        f.CellCentre(31, 21, x, y);
        // HeightAt returns true, meaning no read error, while the empty optional means no height
        // there.
        ASSERT_TRUE(f.HeightAt(x, y, zf));
        EXPECT_FALSE(zf.has_value());
    }
}

TEST(RasterOpenTest, ChosenBandOfManyIsRead) {
    TempDir dir;
    Grid g = HoleyGrid();
    g.bands = 3;
    const std::string path = WriteRaster(dir, "bands.tif", g);
    // With three bands and none chosen, Open is refused with the choose-a-band reason.
    EXPECT_NE(Refusal(path).find("trzeba wybrać numer kanału"), std::string::npos);
    for (int band = 1; band <= 3; ++band) {
        SCOPED_TRACE(band);
        RasterTerrain r = Opened(path, band);
        EXPECT_EQ(r.Band(), band);
        Grid want = g;
        // The test expects band b to hold band 1's heights plus 1000 * (b - 1), with nodata cells
        // left as they are in every band; band 3 adds 2000.
        for (double& v : want.z)
            if (v != *g.nodata) v += 1000.0 * (band - 1);
        ExpectSameTin(ReadWhole(r), ReferenceTin(want, g.gt));
    }
}

// A block that cannot be decoded fails the reads that need it, and only those.
TEST(RasterReadTest, BrokenBlockRefusedWhereNeededOnly) {
    TempDir dir;
    // A 64 by 64 grid with 16 by 16 tiles gives four tile columns and four tile rows.
    const Grid g = PlaneGrid(64, 64, {500000, 10, 0, 6000000, 0, -10});
    const std::string path = WriteRaster(dir, "broken.tif", g, "GTiff", kSmallTiles);
    long long offset = 0, size = 0;
    {
        GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        // The tile of rows 16..31, columns 32..47.
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        // GDAL's TIFF metadata names block column 2 and block row 1, i.e. columns 32..47 and rows
        // 16..31, giving that tile's byte offset and size in the file.
        offset = std::stoll(GDALGetMetadataItem(band, "BLOCK_OFFSET_2_1", "TIFF"));
        size = std::stoll(GDALGetMetadataItem(band, "BLOCK_SIZE_2_1", "TIFF"));
        GDALClose(ds);
    }
    {
        // Overwrites the tile's compressed bytes in place with a filler byte so that decoding this
        // one tile fails.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offset);
        f << std::string(static_cast<std::size_t>(size), '\x5a');
    }
    ::testing::internal::CaptureStderr();
    // Opening still succeeds; the damage shows only on reads.
    RasterTerrain r = Opened(path);
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    ReadError err;
    // The whole raster needs the broken tile, so the read fails with the read-error reason and
    // both output lists stay empty.
    EXPECT_FALSE(r.ReadWhole(points, triangles, &err));
    EXPECT_NE(kestrum::testing::Polish(err.reason).find("błąd odczytu danych rastra"),
              std::string::npos)
        << kestrum::testing::Polish(err.reason);
    EXPECT_EQ(points.Count(), 0);
    EXPECT_EQ(triangles.Count(), 0);

    double x = 0, y = 0;
    // Cell (40, 20) lies inside the broken tile, so its bilinear height fails and z is left empty.
    r.CellCentre(40, 20, x, y);
    std::optional<double> z;
    EXPECT_FALSE(r.HeightAt(x + 1, y - 1, z, &err));
    EXPECT_FALSE(z.has_value());

    // Stations far from the broken tile read as from a sound file.
    r.CellCentre(5, 50, x, y);
    const std::vector<TDanePunktu> far = {At(x, y)};
    EXPECT_TRUE(r.ReadTin(r.Window(far, 50), points, triangles, &err))
        << kestrum::testing::Polish(err.Describe());
    EXPECT_GT(triangles.Count(), 0);
    EXPECT_TRUE(r.HeightAt(x, y, z, &err));
    // At a cell centre the height equals the stored value exactly.
    EXPECT_EQ(z, g.At(5, 50));
    // The decode failure reaches the test only through ReadError, never through stderr.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// More cells than the lists can number are refused before anything is read.
TEST(RasterReadTest, SelectionBeyondTheListsRefused) {
    TempDir dir;
    const std::string path = dir.File("huge.tif");
    {
        // SPARSE_OK lets GDAL leave blocks unwritten, so a 40000 by 40000 raster costs little disk
        // space.
        const char* options[] = {"TILED=YES", "SPARSE_OK=TRUE", "COMPRESS=DEFLATE", nullptr};
        GDALAllRegister();
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), 40000, 40000, 1,
                                     GDT_Byte, const_cast<char**>(options));
        ASSERT_NE(ds, nullptr);
        double gt[6] = {0, 1, 0, 0, 0, -1};
        ASSERT_EQ(GDALSetGeoTransform(ds, gt), CE_None);
        GDALClose(ds);
    }
    RasterTerrain r = Opened(path);
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    ReadError err;
    // The whole raster is 40000 * 40000 = 1600000000 cells, refused before any block is read.
    EXPECT_FALSE(r.ReadWhole(points, triangles, &err));
    EXPECT_NE(kestrum::testing::Polish(err.reason)
                  .find("zbyt wiele komórek rastra w zasięgu (1600000000)"),
              std::string::npos)
        << kestrum::testing::Polish(err.reason);
    // Just over: 2^30 + 1 cells.
    const CellSelection most = CellSelection::FromBoxes(
        std::vector<std::array<int, 4>>{{0, 32767, 0, 32767}, {0, 0, 32768, 32768}});
    // The first box is 32768 * 32768 = 2^30 cells (columns and rows 0..32767). The second is the
    // single cell at column 0, row 32768, for 1073741825 in all.
    EXPECT_FALSE(r.ReadTin(most, points, triangles, &err));
    EXPECT_NE(kestrum::testing::Polish(err.reason).find("(1073741825)"), std::string::npos)
        << kestrum::testing::Polish(err.reason);
}

// ---- The grid TIN rule --------------------------------------------------------------------

// 3 x 3 cells, the middle one of the last row nodata: vertices a..g, i (h is a hole).
//   a b c
//   d e f
//   g h i
TEST(RasterTinTest, SmallGridByHand) {
    TempDir dir;
    // PlaneGrid heights here follow 100 + 0.25 * column - 0.5 * row, as the listed vertices show:
    // cell (1, 0) is 100.25 and cell (0, 1) is 99.5.
    Grid g = PlaneGrid(3, 3, {1000, 10, 0, 2000, 0, -10});
    g.nodata = -1;
    // Cell h, column 1 of row 2, becomes nodata.
    g.At(1, 2) = -1;
    RasterTerrain r = Opened(WriteRaster(dir, "abc.tif", g));
    const Tin t = ReadWhole(r);
    // With h left out, g and i become vertices 6 and 7.
    const std::vector<std::array<double, 3>> vertices = {
        {1005, 1995, 100},   {1015, 1995, 100.25}, {1025, 1995, 100.5}, {1005, 1985, 99.5},
        {1015, 1985, 99.75}, {1025, 1985, 100},    {1005, 1975, 99},    {1025, 1975, 99.5}};
    ASSERT_EQ(t.points.size(), vertices.size());
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        EXPECT_EQ(t.points[k].x, vertices[k][0]) << k;
        EXPECT_EQ(t.points[k].y, vertices[k][1]) << k;
        EXPECT_EQ(t.points[k].z, vertices[k][2]) << k;
    }
    // Squares along NW-SE: (a b e) (a e d), (b c f) (b f e); both lower squares touch h.
    const std::vector<Tmatrix3int> triangles = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};
    // e is vertex 4, so (a b e) is {0, 1, 4}. Squares (d e h g) and (e f i h) lose h and give
    // nothing.
    EXPECT_EQ(t.triangles, triangles);
}

// A grid with the driver and creation options used to write it, so one rule check covers several
// formats and layouts.
struct RuleCase {
    const char* name;
    Grid grid;
    const char* driver;
    std::vector<const char*> options;
};

std::vector<RuleCase> RuleCases() {
    // Ten cells of row 3, columns 10..19, get 0.1. As float they equal float(0.1), which matches
    // the nodata only when both are compared in float.
    Grid holey32 = HoleyGrid();
    holey32.type = GDT_Float32;
    holey32.nodata = 0.1;  // not a float: cells hold float(0.1)
    for (int i = 10; i < 20; ++i)
        holey32.At(i, 3) = 0.1;
    Grid nan = SurveyGrid();
    // Every seventh column gets a NaN in row i % rows, plus one infinity at (3, 3). There is no
    // nodata, so holes come only from non-finite values.
    for (int i = 0; i < nan.columns; i += 7)
        nan.At(i, i % nan.rows) = std::nan("");
    nan.At(3, 3) = std::numeric_limits<double>::infinity();
    Grid rotated = PlaneGrid(23, 17, kRotated);
    rotated.nodata = -5;
    rotated.At(4, 4) = -5;
    // gt2 = -1.25 and gt4 = 0.5 tilt the axes, and the steps 3.0 and -2.5 make the cells neither
    // square nor north-up.
    Grid skewed = PlaneGrid(9, 13, {2000.5, 3.0, -1.25, 7000.25, 0.5, -2.5});
    return {
        {"survey, striped GeoTIFF", SurveyGrid(), "GTiff", {}},
        {"survey, tiled GeoTIFF", SurveyGrid(), "GTiff", kSmallTiles},
        {"survey, ESRI ASCII grid", SurveyGrid(), "AAIGrid", {}},
        {"nodata holes", HoleyGrid(), "GTiff", kSmallTiles},
        {"nodata holes, ESRI ASCII grid", HoleyGrid(), "AAIGrid", {}},
        {"float32 with a nodata that is no float", holey32, "GTiff", {}},
        {"NaN and infinite cells without nodata", nan, "GTiff", {}},
        {"rotated", rotated, "GTiff", kSmallTiles},
        {"skewed, cells not square", skewed, "GTiff", {}},
    };
}

TEST(RasterTinTest, WholeRasterFollowsTheRuleBitForBit) {
    TempDir dir;
    int n = 0;
    for (const RuleCase& c : RuleCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file name, with the extension chosen by driver.
        const std::string name =
            "rule" + std::to_string(n++) + (std::string(c.driver) == "AAIGrid" ? ".asc" : ".tif");
        RasterTerrain r = Opened(WriteRaster(dir, name, c.grid, c.driver, c.options));
        ASSERT_EQ(r.Columns(), c.grid.columns);
        ASSERT_EQ(r.Rows(), c.grid.rows);
        // The formula with the geotransform as the file gives it back.
        const std::array<double, 6> gt = r.GeoTransform();
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(gt[k], c.grid.gt[k], 1e-9 * (1 + std::fabs(c.grid.gt[k]))) << k;
        const Tin t = ReadWhole(r);
        ExpectSameTin(t, ReferenceTin(c.grid, gt));
        // Columns 0, 7 and the last against rows 0, 5 and the last. CellCentre must evaluate
        // exactly the reference expression, in the same order of operations.
        for (int i : {0, 7, c.grid.columns - 1}) {
            for (int j : {0, 5, c.grid.rows - 1}) {
                double x = 0, y = 0;
                r.CellCentre(i, j, x, y);
                EXPECT_EQ(Bits(x), Bits(gt[0] + (i + 0.5) * gt[1] + (j + 0.5) * gt[2]));
                EXPECT_EQ(Bits(y), Bits(gt[3] + (i + 0.5) * gt[4] + (j + 0.5) * gt[5]));
            }
        }
    }
}

// The sample grid's raster has exactly the points of terrain.txt, whatever the format.
TEST(RasterTinTest, SurveyRasterHoldsTheSurveyPoints) {
    TempDir dir;
    TListaMoja<TTripleDouble> text;
    ASSERT_TRUE(
        WczytajPlikTerenowy((testing::SampleSurvey("small") / "terrain.txt").string(), text));
    // Points are compared as sets of exact bit triples, so order does not matter but every
    // coordinate must match to the bit.
    const auto key = [](const TTripleDouble& p) {
        return std::array<std::uint64_t, 3>{Bits(p.x), Bits(p.y), Bits(p.z)};
    };
    std::set<std::array<std::uint64_t, 3>> want;
    for (int k = 0; k < text.Count(); ++k)
        want.insert(key(text[k]));
    for (auto [name, driver] : {std::pair{"s.tif", "GTiff"}, {"s.asc", "AAIGrid"}}) {
        SCOPED_TRACE(driver);
        RasterTerrain r = Opened(WriteRaster(dir, name, SurveyGrid(), driver));
        const Tin t = ReadWhole(r);
        std::set<std::array<std::uint64_t, 3>> got;
        for (const TTripleDouble& p : t.points)
            got.insert(key(p));
        EXPECT_EQ(t.points.size(), static_cast<std::size_t>(text.Count()));
        EXPECT_TRUE(got == want);
        // A 61 by 87 grid with no holes gives 2 * 60 * 86 = 10320 triangles.
        EXPECT_EQ(t.triangles.size(), 2u * (61 - 1) * (87 - 1));
    }
}

TEST(RasterTinTest, WrittenAsMeshReadsBackTheSameLists) {
    TempDir dir;
    for (const RuleCase& c : RuleCases()) {
        SCOPED_TRACE(c.name);
        // Every case reuses m.tif and m.off; each write replaces the previous case's files.
        RasterTerrain r = Opened(WriteRaster(dir, "m.tif", c.grid, "GTiff", c.options));
        TListaMoja<TTripleDouble> points;
        TListaMoja<Tmatrix3int> triangles;
        ASSERT_TRUE(r.ReadWhole(points, triangles));
        WriteMesh(dir.File("m.off"), points, triangles);
        TListaMoja<TTripleDouble> backPoints;
        TListaMoja<Tmatrix3int> backTriangles;
        int nv = 0, nt = 0;
        ReadError err;
        ASSERT_TRUE(WczytajTriangulacje(dir.File("m.off"), backPoints, backTriangles, nv, nt, &err))
            << kestrum::testing::Polish(err.Describe());
        // The mesh written and read back must give identical vertex bits and triangle indices, so
        // no precision is lost in the mesh file.
        ExpectSameTin({ToVector(backPoints), ToVector(backTriangles), {}},
                      {ToVector(points), ToVector(triangles), {}});
    }
}

// ---- The window around the stations -------------------------------------------------------

struct Placed {
    const char* name;
    std::vector<TDanePunktu> points;
    // Distance in the raster's map units around each point.
    double reach;
};

// Point sets over a raster: inside, across its edge, outside, many, none.
std::vector<Placed> PointSets(RasterTerrain& r, const std::vector<TDanePunktu>& stations) {
    // Centres of the corner cells, the middle cell, and cell (1, 1); the step from (0, 0) to (1,
    // 1) is one diagonal cell step.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, xm = 0, ym = 0, xd = 0, yd = 0;
    r.CellCentre(0, 0, x0, y0);
    r.CellCentre(1, 1, xd, yd);
    r.CellCentre(r.Columns() - 1, r.Rows() - 1, x1, y1);
    r.CellCentre(r.Columns() / 2, r.Rows() / 2, xm, ym);
    // Mirrors the far corner past cell (0, 0) at 1.2 times the raster's diagonal, well outside it.
    const double beyondX = x0 + 1.2 * (x0 - x1), beyondY = y0 + 1.2 * (y0 - y1);
    return {
        {"one inside", {At(xm + 1.5, ym - 2.5)}, 35},
        {"one inside, reach 0", {At(xm + 1.5, ym - 2.5)}, 0},
        {"on a cell centre", {At(xm, ym)}, 20},
        {"stations", stations, 50},
        {"stations, larger reach", stations, 120},
        {"corner and opposite edge", {At(x0, y0), At(x1 - 3, (y0 + y1) / 2)}, 45},
        {"outside, reaching in", {At(x0 + 2.5 * (x0 - xd), y0 + 2.5 * (y0 - yd))}, 45},
        {"far outside", {At(beyondX, beyondY)}, 30},
        {"not finite", {At(std::nan(""), ym), At(xm, std::numeric_limits<double>::infinity())}, 30},
        {"reach beyond the raster", {At(xm, ym)}, 1e7},
        {"none", {}, 50},
    };
}

// A grid and the GeoTIFF options it is written with for the window tests.
struct WindowRaster {
    const char* name;
    Grid grid;
    std::vector<const char*> options;
};

std::vector<WindowRaster> WindowRasters() {
    // A run of nodata across row 11, columns 5..8, puts a hole inside the rotated grid.
    Grid rotated = PlaneGrid(37, 29, kRotated);
    rotated.nodata = -5;
    for (int i = 5; i < 9; ++i)
        rotated.At(i, 11) = -5;
    return {{"survey, striped", SurveyGrid(), {}},
            {"holes, tiled", HoleyGrid(), kSmallTiles},
            {"rotated, tiled", rotated, kSmallTiles}};
}

// Key property: the windowed TIN is the whole TIN restricted to the selected cells, same
// relative order, same bits.
TEST(RasterWindowTest, WindowedTinIsTheWholeTinRestricted) {
    TempDir dir;
    const std::vector<TDanePunktu> stations = SurveyStations();
    for (const WindowRaster& w : WindowRasters()) {
        SCOPED_TRACE(w.name);
        RasterTerrain r = Opened(WriteRaster(dir, "w.tif", w.grid, "GTiff", w.options));
        Tin whole = ReadWhole(r);
        // ReadWhole leaves cells empty, so they are taken from the reference, which lists vertices
        // in the same order; the rule test checks that order bit for bit.
        whole.cells = ReferenceTin(w.grid, r.GeoTransform()).cells;
        for (const Placed& p : PointSets(r, stations)) {
            SCOPED_TRACE(p.name);
            const CellSelection sel = r.Window(p.points, p.reach);
            // The TIN read through the window must be exactly the whole TIN restricted to the
            // window's cells.
            ExpectSameTin(Read(r, sel), Restricted(whole, sel));
            // The engine's entry point: the same lists.
            TListaMoja<TDanePunktu> list;
            for (const TDanePunktu& s : p.points)
                list.Add(s);
            TListaMoja<TTripleDouble> points;
            TListaMoja<Tmatrix3int> triangles;
            // ReadAround with the same stations and reach must give the same lists as reading the
            // window.
            ASSERT_TRUE(r.ReadAround(list, p.reach, points, triangles));
            ExpectSameTin({ToVector(points), ToVector(triangles), {}}, Read(r, sel));
        }
    }
}

// Selections that are no window: staircases, where three corners of a square are selected
// and the fourth is not, single cells, boxes beyond the raster.
TEST(RasterWindowTest, AnySelectionIsTheWholeTinRestricted) {
    TempDir dir;
    const Grid g = HoleyGrid();
    RasterTerrain r = Opened(WriteRaster(dir, "h.tif", g, "GTiff", kSmallTiles));
    Tin whole = ReadWhole(r);
    whole.cells = ReferenceTin(g, r.GeoTransform()).cells;
    // Boxes are {first column, last column, first row, last row}. The first selection holds cells
    // (0, 0), (1, 0) and (1, 1), three corners of a square, so it yields no triangle. The fifth
    // lies partly or wholly outside the raster.
    const std::vector<std::vector<std::array<int, 4>>> selections = {
        {{0, 1, 0, 0}, {1, 1, 1, 1}},
        {{10, 20, 10, 10}, {11, 20, 11, 11}, {12, 20, 12, 12}, {5, 12, 13, 15}},
        {{3, 3, 3, 3}},
        {{0, 5, 0, 2}, {2, 8, 5, 7}},
        {{-5, 3, -7, 2}, {58, 70, 80, 100}},
        {{0, 60, 0, 86}},
        {{29, 36, 18, 26}, {31, 33, 0, 86}},
    };
    for (const auto& boxes : selections) {
        SCOPED_TRACE(boxes.size());
        const CellSelection sel = CellSelection::FromBoxes(boxes);
        // Every selection, window or not, must reduce to restricting the whole TIN.
        ExpectSameTin(Read(r, sel), Restricted(whole, sel));
    }
}

// What the run sums for a station (triangles with all corners within reach) is the same,
// in the same order, from the window as from the whole raster.
TEST(RasterWindowTest, StationTrianglesWithinReachAsFromTheWholeRaster) {
    TempDir dir;
    const std::vector<TDanePunktu> stations = SurveyStations();
    ASSERT_FALSE(stations.empty());
    for (const WindowRaster& w : WindowRasters()) {
        SCOPED_TRACE(w.name);
        RasterTerrain r = Opened(WriteRaster(dir, "s.tif", w.grid, "GTiff", w.options));
        const Tin whole = ReadWhole(r);
        for (double reach : {15.0, 60.0, 150.0}) {
            const Tin part = Read(r, r.Window(stations, reach));
            for (const TDanePunktu& s : stations) {
                // Collects, in list order, the bits of every triangle whose three corners are
                // within reach of the station, so both order and values must agree.
                const auto within = [&](const Tin& t) {
                    std::vector<std::array<std::uint64_t, 9>> out;
                    for (const Tmatrix3int& tri : t.triangles) {
                        std::array<std::uint64_t, 9> v{};
                        bool in = true;
                        for (int c = 0; c < 3; ++c) {
                            const TTripleDouble& p = t.points[static_cast<std::size_t>(tri[c])];
                            in = in && std::hypot(p.x - s.x, p.y - s.y) <= reach;
                            v[3 * c] = Bits(p.x);
                            v[3 * c + 1] = Bits(p.y);
                            v[3 * c + 2] = Bits(p.z);
                        }
                        if (in) out.push_back(v);
                    }
                    return out;
                };
                EXPECT_EQ(within(part), within(whole)) << "station " << s.nr << ", reach " << reach;
            }
        }
    }
}

// A point's window holds every cell whose centre is within reach and the cells around it,
// stays near the circle, and several points give the union of their windows.
TEST(RasterWindowTest, WindowCoversTheCircleAndPointsCombineByUnion) {
    TempDir dir;
    const std::vector<TDanePunktu> stations = SurveyStations();
    for (const WindowRaster& w : WindowRasters()) {
        SCOPED_TRACE(w.name);
        RasterTerrain r = Opened(WriteRaster(dir, "u.tif", w.grid, "GTiff", w.options));
        const std::array<double, 6>& gt = r.GeoTransform();
        // The column step length plus the row step length bounds one cell's diagonal: 10 + 10 = 20
        // for a north-up 10 m grid.
        const double cellSteps = std::hypot(gt[1], gt[4]) + std::hypot(gt[2], gt[5]);
        for (const Placed& p : PointSets(r, stations)) {
            SCOPED_TRACE(p.name);
            const CellSelection all = r.Window(p.points, p.reach);
            std::vector<CellSelection> single;
            for (const TDanePunktu& s : p.points)
                single.push_back(r.Window(std::vector<TDanePunktu>{s}, p.reach));
            // Two cells beyond each border are also scanned, so the union must agree even for
            // indices outside the raster.
            for (int j = -2; j < r.Rows() + 2; ++j) {
                for (int i = -2; i < r.Columns() + 2; ++i) {
                    bool any = false;
                    for (const CellSelection& s : single)
                        any = any || s.Contains(i, j);
                    ASSERT_EQ(all.Contains(i, j), any) << i << " " << j;
                }
            }
            for (std::size_t k = 0; k < p.points.size(); ++k) {
                const TDanePunktu& s = p.points[k];
                // A point with a non-finite coordinate contributes nothing to the window.
                if (!std::isfinite(s.x) || !std::isfinite(s.y)) {
                    EXPECT_TRUE(single[k].Empty());
                    continue;
                }
                for (int j = 0; j < r.Rows(); ++j) {
                    for (int i = 0; i < r.Columns(); ++i) {
                        double x = 0, y = 0;
                        r.CellCentre(i, j, x, y);
                        const double d = std::hypot(x - s.x, y - s.y);
                        if (single[k].Contains(i, j)) {
                            // A selected centre may lie at most sqrt(2) * reach plus two cell
                            // diagonals away, allowing for a box around the circle. With reach 35
                            // and 10 m cells that is about 49.5 + 40 = 89.5.
                            ASSERT_LE(d, std::sqrt(2.0) * p.reach + 2 * cellSteps) << i << " " << j;
                        }
                        // Each cell whose centre is within reach, and its eight neighbours clipped
                        // to the raster, must be selected, so every square touching the circle is
                        // complete.
                        if (d > p.reach) continue;
                        for (int dj = -1; dj <= 1; ++dj) {
                            for (int di = -1; di <= 1; ++di) {
                                const int ii = i + di, jj = j + dj;
                                if (ii < 0 || jj < 0 || ii >= r.Columns() || jj >= r.Rows())
                                    continue;
                                ASSERT_TRUE(single[k].Contains(ii, jj)) << ii << " " << jj;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(RasterWindowTest, ReachMustBeFiniteAndNotNegative) {
    TempDir dir;
    RasterTerrain r = Opened(WriteRaster(dir, "p.tif", SurveyGrid()));
    TListaMoja<TDanePunktu> stations;
    for (const TDanePunktu& s : SurveyStations())
        stations.Add(s);
    for (double reach : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(reach);
        TListaMoja<TTripleDouble> points;
        TListaMoja<Tmatrix3int> triangles;
        // A point placed in the list beforehand shows that a refusal clears the output.
        points.Add({1, 2, 3});
        ReadError err;
        EXPECT_FALSE(r.ReadAround(stations, reach, points, triangles, &err));
        EXPECT_NE(
            kestrum::testing::Polish(err.reason).find("zasięg musi być skończoną liczbą nieujemną"),
            std::string::npos);
        EXPECT_EQ(points.Count(), 0);
        // An invalid reach also gives an empty window.
        EXPECT_TRUE(r.Window(stations, reach).Empty());
    }
}

TEST(CellSelectionTest, UnionOfBoxesAsBandsOfRuns) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 4>> boxes;
        long long count;
    };
    // "Overlapping" counts 25 + 25 minus the shared 3 by 3. "Touching" merges into one run of
    // columns 0..3. The largest-index box ends at INT_MAX rows, counting 2 * 2 = 4 without
    // overflow.
    const std::vector<Case> cases = {
        {"none", {}, 0},
        {"empty box", {{3, 2, 0, 5}}, 0},
        {"one box", {{2, 4, 1, 3}}, 9},
        {"overlapping", {{0, 4, 0, 4}, {2, 6, 2, 6}}, 25 + 25 - 9},
        {"touching side by side", {{0, 1, 0, 0}, {2, 3, 0, 0}}, 4},
        {"same box twice", {{1, 1, 1, 1}, {1, 1, 1, 1}}, 1},
        {"apart", {{0, 0, 0, 0}, {5, 5, 9, 9}}, 2},
        {"to the largest index", {{0, 1, 2147483646, 2147483647}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellSelection s = CellSelection::FromBoxes(c.boxes);
        EXPECT_EQ(s.Count(), c.count);
        EXPECT_EQ(s.Empty(), c.count == 0);
        long long seen = 0;
        // Only indices -1..11 are scanned, enough for every box except the one at the largest
        // rows.
        for (int j = -1; j < 12; ++j) {
            for (int i = -1; i < 12; ++i) {
                bool in = false;
                for (const auto& b : c.boxes)
                    in = in || (b[0] <= i && i <= b[1] && b[2] <= j && j <= b[3]);
                EXPECT_EQ(s.Contains(i, j), in) << i << " " << j;
                seen += in;
            }
        }
        // Bands ascend without overlap; runs ascend, apart by at least one column.
        for (std::size_t k = 0; k < s.Bands().size(); ++k) {
            const CellBand& b = s.Bands()[k];
            EXPECT_LE(b.rowFirst, b.rowLast);
            if (k > 0) {
                EXPECT_GT(b.rowFirst, s.Bands()[k - 1].rowLast);
            }
            for (std::size_t q = 0; q < b.runs.size(); ++q) {
                EXPECT_LE(b.runs[q].first, b.runs[q].last);
                if (q > 0) {
                    // Each run starts at least two columns after the previous run's last, so
                    // touching or overlapping runs must have been merged.
                    EXPECT_GT(b.runs[q].first, b.runs[q - 1].last + 1);
                }
            }
        }
        // The seen count equals Count only when every box lies below row 12, which leaves out the
        // largest-index case.
        if (std::all_of(c.boxes.begin(), c.boxes.end(), [](const auto& b) { return b[3] < 12; })) {
            EXPECT_EQ(seen, c.count);
        }
    }
    EXPECT_EQ(CellSelection::All(4, 3).Count(), 12);
    EXPECT_TRUE(CellSelection::All(0, 3).Empty());
    // Columns -3..10 and rows -1..1 clipped to 5 by 4 leave columns 0..4 and rows 0..1, 5 * 2 = 10
    // cells.
    EXPECT_EQ(CellSelection::FromBoxes(std::vector<std::array<int, 4>>{{-3, 10, -1, 1}})
                  .Clipped(5, 4)
                  .Count(),
              10);
}

// ---- Bilinear height ----------------------------------------------------------------------

TEST(RasterHeightTest, BilinearOnAPlaneNodataAndOutside) {
    TempDir dir;
    struct Case {
        const char* name;
        std::array<double, 6> gt;
    };
    for (const Case& c :
         {Case{"north-up", {500000, 10, 0, 6000000, 0, -10}}, Case{"rotated", kRotated},
          Case{"skewed", {2000.5, 3.0, -1.25, 7000.25, 0.5, -2.5}}}) {
        SCOPED_TRACE(c.name);
        Grid g = PlaneGrid(12, 9, c.gt);
        g.nodata = -1;
        g.At(8, 6) = -1;
        RasterTerrain r = Opened(WriteRaster(dir, "plane.tif", g));
        // Integer (ci, cj) lands exactly on the centre of cell (ci, cj).
        const auto world = [&](double ci, double cj, double& x, double& y) {
            // (ci, cj) in centre index space: centre (i, j) at (i, j).
            x = c.gt[0] + (ci + 0.5) * c.gt[1] + (cj + 0.5) * c.gt[2];
            y = c.gt[3] + (ci + 0.5) * c.gt[4] + (cj + 0.5) * c.gt[5];
        };
        // The heights PlaneGrid writes. Bilinear interpolation reproduces a plane, so only
        // rounding separates the result from this formula.
        const auto plane = [](double ci, double cj) { return 100 + 0.25 * ci - 0.5 * cj; };
        std::optional<double> z;
        double x = 0, y = 0;
        for (double ci = 0; ci <= 11; ci += 0.37) {
            for (double cj = 0; cj <= 8; cj += 0.41) {
                // Any point whose four surrounding centres include the hole at (8, 6) lies with ci
                // in (7, 9) and cj in (5, 7), and has no height.
                const bool nearHole = ci > 7 && ci < 9 && cj > 5 && cj < 7;
                world(ci, cj, x, y);
                // HeightAt must return true in every case; an absent height is not an error.
                ASSERT_TRUE(r.HeightAt(x, y, z));
                if (nearHole) {
                    EXPECT_FALSE(z.has_value()) << ci << " " << cj;
                } else {
                    ASSERT_TRUE(z.has_value()) << ci << " " << cj;
                    EXPECT_NEAR(*z, plane(ci, cj), 1e-9) << ci << " " << cj;
                }
            }
        }
        // Every centre but the hole's and its neighbours', and the outer corners.
        for (auto [ci, cj] :
             {std::pair{0.0, 0.0}, {11.0, 8.0}, {11.0, 0.0}, {0.0, 8.0}, {3.0, 2.0}}) {
            world(ci, cj, x, y);
            ASSERT_TRUE(r.HeightAt(x, y, z));
            ASSERT_TRUE(z.has_value()) << ci << " " << cj;
            EXPECT_NEAR(*z, plane(ci, cj), 1e-9);
        }
        // Outside the grid of centres, though some inside the raster's outer edge.
        for (auto [ci, cj] : {std::pair{-0.3, 4.0},
                              {11.2, 4.0},
                              {5.0, -0.01},
                              {5.0, 8.4},
                              {-50.0, -50.0},
                              {1e12, 3.0}}) {
            world(ci, cj, x, y);
            ASSERT_TRUE(r.HeightAt(x, y, z));
            EXPECT_FALSE(z.has_value()) << ci << " " << cj;
        }
        // A NaN coordinate gives no height without failing.
        ASSERT_TRUE(r.HeightAt(std::nan(""), y, z));
        EXPECT_FALSE(z.has_value());
    }
}

TEST(RasterHeightTest, ExactAtCellCentresOfANorthUpRaster) {
    TempDir dir;
    const Grid g = SurveyGrid();
    RasterTerrain r = Opened(WriteRaster(dir, "c.tif", g));
    std::optional<double> z;
    for (int j = 0; j < g.rows; j += 3) {
        for (int i = 0; i < g.columns; i += 4) {
            double x = 0, y = 0;
            r.CellCentre(i, j, x, y);
            ASSERT_TRUE(r.HeightAt(x, y, z));
            ASSERT_TRUE(z.has_value());
            // On a north-up raster the interpolation at a centre returns the stored value exactly,
            // not merely within a tolerance.
            EXPECT_EQ(*z, g.At(i, j)) << i << " " << j;
        }
    }
}

TEST(RasterHeightTest, SingleRowAndColumnRasters) {
    TempDir dir;
    for (auto [columns, rows] : {std::pair{1, 5}, {6, 1}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        const Grid g = PlaneGrid(columns, rows, {0, 2, 0, 0, 0, -2});
        RasterTerrain r = Opened(WriteRaster(dir, "line.tif", g));
        std::optional<double> z;
        // Halfway between two centres along the line. For 6 by 1, ci = 2.5 gives 100 + 0.625 =
        // 100.625; for 1 by 5, cj = 1.5 gives 100 - 0.75 = 99.25.
        const double ci = columns > 1 ? 2.5 : 0, cj = rows > 1 ? 1.5 : 0;
        ASSERT_TRUE(r.HeightAt((ci + 0.5) * 2, -(cj + 0.5) * 2, z));
        ASSERT_TRUE(z.has_value());
        EXPECT_EQ(*z, 100 + 0.25 * ci - 0.5 * cj);
        // Every case has one row or one column, so moving 0.1 cell across the line leaves the
        // centres behind and no height is expected.
        ASSERT_TRUE(r.HeightAt((ci + 0.6) * 2, -(cj + 0.6) * 2, z));
        EXPECT_EQ(z.has_value(), columns > 1 && rows > 1);
        const Tin t = ReadWhole(r);
        // Every cell is a vertex, but with no square of four centres there are no triangles.
        EXPECT_EQ(t.points.size(), static_cast<std::size_t>(columns) * rows);
        EXPECT_TRUE(t.triangles.empty());
    }
}

TEST(RasterTerrainTest, ClosedTerrainRefusesReads) {
    RasterTerrain r;
    EXPECT_FALSE(r.IsOpen());
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    // The preloaded point shows the output is cleared even when nothing is open.
    points.Add({1, 2, 3});
    ReadError err;
    EXPECT_FALSE(r.ReadWhole(points, triangles, &err));
    EXPECT_EQ(kestrum::testing::Polish(err.reason), "raster nie jest otwarty");
    EXPECT_EQ(points.Count(), 0);
    // z starts with a value so the test can see HeightAt reset it.
    std::optional<double> z = 1.0;
    EXPECT_FALSE(r.HeightAt(0, 0, z, &err));
    EXPECT_FALSE(z.has_value());
    // A closed terrain selects no cells.
    EXPECT_TRUE(r.Window(std::vector<TDanePunktu>{At(0, 0)}, 10).Empty());
}

}  // namespace
}  // namespace kestrum
