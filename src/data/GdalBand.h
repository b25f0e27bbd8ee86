// One band of an elevation raster read through GDAL, with the checks and Polish refusals
// every raster of the run gets, for the run's own terrain (RasterTerrain) and the outer
// zone's regional raster alike.
#pragma once

#include <gdal.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/Readers.h"

namespace kestrum {

// GDAL reports through its error handler, which prints by default; the refusals carry their
// own Polish detail lines instead. Failures met while the guard lives are collected, for
// callers that pass them on. GDAL keeps its handler stack per thread, so this covers only
// the calls of the thread that made it.
class QuietGdal {
  public:
    QuietGdal();
    ~QuietGdal();
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;

    const std::string& Messages() const { return messages_; }

  private:
    static void CPL_STDCALL Handler(CPLErr level, CPLErrorNum, const char* msg);
    std::string messages_;
};

// GDAL's block cache while this program reads rasters, unless GDAL_CACHEMAX says otherwise.
inline constexpr long long kGdalCacheBytes = 64LL << 20;

// Fills err, when given, with the file and the Polish reason; false, for "return Refuse".
bool RefuseFile(ReadError* err, const std::string& path, Phrase reason);
bool RefuseFile(ReadError* err, const std::string& path, std::string reason);

// Which cells of a band are vertices: a finite value that is not the band's nodata value,
// compared in the band's own precision for Float32.
struct VertexTest {
    std::optional<double> nodata;
    bool float32 = false;

    bool IsVertex(double v) const {
        if (!std::isfinite(v)) return false;
        if (!nodata) return true;
        if (float32) return static_cast<float>(v) != static_cast<float>(*nodata);
        return v != *nodata;
    }
};

// Cells [col, col + w) x [row, row + h) of the band as doubles into out, stride values a
// row, as stored (no nodata test). False when GDAL fails.
bool ReadCells(GDALRasterBandH band, int col, int row, int w, int h, double* out,
               std::size_t stride);

// Metres in one unit of a band's heights as GDAL names the unit: 1 for a metre or no unit,
// 0.3048 for an international foot, 1200/3937 for a US survey foot, spelt any way seen in
// rasters ("ft", "Foot_US", "US survey foot", ...); none for any other unit.
std::optional<double> MetresPerHeightUnit(const std::string& unit);

class GdalBand {
  public:
    GdalBand() = default;
    ~GdalBand();
    GdalBand(GdalBand&& other) noexcept;
    GdalBand& operator=(GdalBand&& other) noexcept;
    GdalBand(const GdalBand&) = delete;
    GdalBand& operator=(const GdalBand&) = delete;

    // True when GDAL opens the file as a raster with a driver other than XYZ.
    static bool Opens(const std::string& path);

    // Opens the raster and checks it, as RasterTerrain::Open describes: refused (false, with
    // err) a file that is not a raster, a geographic, geocentric or otherwise not planar
    // coordinate system, a linear unit other than the metre, a missing or degenerate
    // geotransform, no band or no cell, a band not given when there are several or one that
    // does not exist, complex values, heights in a unit other than the metre or a foot. On
    // refusal the object is closed.
    bool Open(const std::string& path, int band, ReadError* err);
    void Close();
    bool IsOpen() const { return ds_ != nullptr; }

    GDALDatasetH Dataset() const { return ds_; }
    GDALRasterBandH Band() const { return band_; }
    const std::string& Path() const { return path_; }
    int Number() const { return number_; }  // 1-based
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int BlockRows() const { return blockRows_; }  // at least 1
    const std::array<double, 6>& GeoTransform() const { return gt_; }
    double Det() const { return det_; }  // of the geotransform's linear part
    // The inverse of that linear part, row by row.
    const std::array<double, 4>& Inverse() const { return inverse_; }
    // The coordinate system as WKT; empty when the raster has none.
    const std::string& Wkt() const { return wkt_; }
    const VertexTest& Vertices() const { return vertices_; }
    // Metres in one unit of the band's values (MetresPerHeightUnit).
    double Scale() const { return scale_; }

    // ReadCells of this band, heights in metres: with a band in feet every vertex is scaled
    // and every other cell is NaN (its nodata value no longer compares once scaled). A
    // failure is refused with the rows and columns asked for.
    bool Read(int col, int row, int w, int h, double* out, std::size_t stride,
              ReadError* err) const;

  private:
    bool Check(const std::string& path, int band, ReadError* err);

    GDALDatasetH ds_ = nullptr;
    GDALRasterBandH band_ = nullptr;
    std::string path_;
    int number_ = 0, columns_ = 0, rows_ = 0, blockRows_ = 1;
    std::array<double, 6> gt_{};
    double det_ = 1;
    std::array<double, 4> inverse_{};
    std::string wkt_;
    VertexTest vertices_;
    double scale_ = 1;
};

// Whether two coordinate systems given as WKT are the same one (either empty: no system to
// disagree with), and a system's name for a message ("EPSG:2180" style where it has a code).
bool SameCoordinateSystem(const std::string& a, const std::string& b);
std::string CoordinateSystemName(const std::string& wkt);

// The coordinate system a user names, as WKT: anything OSR takes ("EPSG:2180", a file of
// WKT, PROJ text). False, with the reason in Polish, for what it does not take.
bool CoordinateSystemWkt(const std::string& code, std::string& wkt, Phrase& reason);

// The geodetic latitudes (degrees) of points given in the system wkt, on that system's own
// datum. False, with the reason in Polish, where the system has no datum or a point does
// not transform.
bool GeodeticLatitudes(const std::string& wkt, std::span<const double> x, std::span<const double> y,
                       std::vector<double>& latitudes, Phrase& reason);

}  // namespace kestrum
