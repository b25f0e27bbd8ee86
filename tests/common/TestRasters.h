// Elevation rasters made for the tests through GDAL: grids of heights with a geotransform,
// nodata, bands and a coordinate system, written in any format GDAL writes.
#pragma once

#include <cpl_error.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/Said.h"
#include "common/Surveys.h"
#include "common/TempDir.h"
#include "data/ListaMoja.h"
#include "data/Readers.h"
#include "data/Typy.h"

namespace kestrum::testing {

// Heights in raster order (row 0 first, each row by column) and how to store them.
struct Grid {
    int columns = 0, rows = 0;
    std::array<double, 6> gt{};
    bool georeferenced = true;
    std::vector<double> z;
    std::optional<double> nodata;
    GDALDataType type = GDT_Float64;
    int bands = 1;    // band k (1-based) holds z + 1000 (k - 1)
    std::string srs;  // as GDAL takes it ("EPSG:2180"); empty for none
    // The bands' unit of heights ("ft"); empty for none.
    std::string unit;
    double& At(int i, int j) { return z[static_cast<std::size_t>(j) * columns + i]; }
    double At(int i, int j) const { return z[static_cast<std::size_t>(j) * columns + i]; }
};

// z = 100 + 0.25 i - 0.5 j: a plane, and every value exact in float and in text.
inline Grid PlaneGrid(int columns, int rows, const std::array<double, 6>& gt) {
    Grid g;
    g.columns = columns;
    g.rows = rows;
    g.gt = gt;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            g.z.push_back(100 + 0.25 * i - 0.5 * j);
    return g;
}

// The sample survey's terrain.txt, a regular 10 m grid, as a north-up raster whose cell
// centres are its points.
inline Grid SurveyGrid() {
    TListaMoja<TTripleDouble> pts;
    ReadError err;
    const std::string path = (SampleSurvey("small") / "terrain.txt").string();
    EXPECT_TRUE(WczytajPlikTerenowy(path, pts, &err)) << kestrum::testing::Polish(err.Describe());
    std::set<double> xs, ys;
    for (int k = 0; k < pts.Count(); ++k) {
        xs.insert(pts[k].x);
        ys.insert(pts[k].y);
    }
    Grid g;
    g.columns = static_cast<int>(xs.size());
    g.rows = static_cast<int>(ys.size());
    g.gt = {*xs.begin() - 5, 10, 0, *ys.rbegin() + 5, 0, -10};
    g.z.assign(static_cast<std::size_t>(g.columns) * g.rows, std::nan(""));
    EXPECT_EQ(static_cast<long long>(g.columns) * g.rows, pts.Count()) << "not a full grid";
    for (int k = 0; k < pts.Count(); ++k) {
        const double fi = (pts[k].x - *xs.begin()) / 10, fj = (*ys.rbegin() - pts[k].y) / 10;
        EXPECT_EQ(fi, std::round(fi)) << "not a 10 m grid";
        EXPECT_EQ(fj, std::round(fj)) << "not a 10 m grid";
        g.At(static_cast<int>(fi), static_cast<int>(fj)) = pts[k].z;
    }
    return g;
}

// The survey grid with nodata holes: a block, single cells, a corner, a border cell.
inline Grid HoleyGrid() {
    Grid g = SurveyGrid();
    g.nodata = -9999;
    for (int j = 20; j < 24; ++j)
        for (int i = 30; i < 35; ++i)
            g.At(i, j) = -9999;
    for (auto [i, j] : {std::pair{0, 0}, {5, 7}, {6, 9}, {g.columns - 1, 40}, {17, g.rows - 1}})
        g.At(i, j) = -9999;
    return g;
}

inline GDALDatasetH MemRaster(const Grid& g) {
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("MEM"), "", g.columns, g.rows, g.bands, g.type, nullptr);
    EXPECT_NE(ds, nullptr);
    if (g.georeferenced) {
        std::array<double, 6> gt = g.gt;
        EXPECT_EQ(GDALSetGeoTransform(ds, gt.data()), CE_None);
    }
    for (int k = 1; k <= g.bands; ++k) {
        std::vector<double> values = g.z;
        for (double& v : values)
            if (!g.nodata || v != *g.nodata) v += 1000.0 * (k - 1);
        GDALRasterBandH band = GDALGetRasterBand(ds, k);
        EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, g.columns, g.rows, values.data(), g.columns,
                               g.rows, GDT_Float64, 0, 0),
                  CE_None);
        if (g.nodata) {
            EXPECT_EQ(GDALSetRasterNoDataValue(band, *g.nodata), CE_None);
        }
        if (!g.unit.empty()) {
            EXPECT_EQ(GDALSetRasterUnitType(band, g.unit.c_str()), CE_None);
        }
    }
    if (!g.srs.empty()) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        EXPECT_EQ(OSRSetFromUserInput(srs, g.srs.c_str()), OGRERR_NONE);
        OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
        EXPECT_EQ(GDALSetSpatialRef(ds, srs), CE_None);
        OSRDestroySpatialReference(srs);
    }
    return ds;
}

// Writes the grid as a file of the driver's format (through MEM and CreateCopy).
inline std::string WriteRaster(const TempDir& dir, const std::string& name, const Grid& g,
                               const char* driver = "GTiff",
                               std::vector<const char*> options = {}) {
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const std::string path = dir.File(name);
    GDALDatasetH mem = MemRaster(g);
    options.push_back(nullptr);
    GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), mem, FALSE,
                                      const_cast<char**>(options.data()), nullptr, nullptr);
    EXPECT_NE(out, nullptr) << driver << ": " << CPLGetLastErrorMsg();
    if (out != nullptr) GDALClose(out);
    GDALClose(mem);
    CPLPopErrorHandler();
    return path;
}

// The grid as an ESRI ASCII grid written by hand (square cells): each value as format gives
// it (column, row) and then what after gives (blanks, line ends); header lines end with eol.
inline std::string WriteAsciiGrid(const TempDir& dir, const std::string& name, const Grid& g,
                                  const std::function<std::string(int, int)>& format,
                                  const std::function<std::string(int, int)>& after,
                                  const char* eol = "\n") {
    const std::string path = dir.File(name);
    std::ofstream out(path, std::ios::binary);
    char line[200];
    std::snprintf(line, sizeof line, "ncols %d%snrows %d%sxllcorner %.17g%syllcorner %.17g%s",
                  g.columns, eol, g.rows, eol, g.gt[0], eol, g.gt[3] + g.rows * g.gt[5], eol);
    out << line;
    std::snprintf(line, sizeof line, "cellsize %.17g%s", g.gt[1], eol);
    out << line;
    if (g.nodata) {
        std::snprintf(line, sizeof line, "NODATA_value %.17g%s", *g.nodata, eol);
        out << line;
    }
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i)
            out << format(i, j) << after(i, j);
    return path;
}

}  // namespace kestrum::testing
