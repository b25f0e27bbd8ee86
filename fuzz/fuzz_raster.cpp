// The raster terrain on small rasters built from the input: size, geotransform (rotated or
// not, sometimes degenerate), cell type, nodata value and holes, heights, and a few points
// with a reach. Promises checked: a degenerate geotransform and nothing else is refused;
// the whole TIN follows the grid rule bit for bit; every cell whose centre is within reach
// of a point is in its window, with its neighbours; the windowed TIN is the whole TIN
// restricted to the window; bilinear heights stay within the heights around them.
// The rasters are well-formed for GDAL: GDAL itself is not what is fuzzed here.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/RasterTerrain.h"

using namespace kestrum;

namespace {

// The input read from the front; zeros once it runs out.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    std::uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
    std::int16_t I16() { return static_cast<std::int16_t>(U8() | (U8() << 8)); }
    double Fraction() { return (U8() | (U8() << 8)) / 65535.0; }

  private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

struct Raster {
    int columns = 0, rows = 0;
    std::array<double, 6> gt{};
    GDALDataType type = GDT_Float64;
    std::optional<double> nodata;  // as the band compares it
    double nodataWritten = 0;      // as set on the band
    std::vector<double> z;         // row by row, as stored in the band's type
    bool tiled = false;
    double At(int i, int j) const { return z[static_cast<std::size_t>(j) * columns + i]; }
    bool IsVertex(int i, int j) const {
        const double v = At(i, j);
        return std::isfinite(v) && !(nodata && v == *nodata);
    }
};

Raster Build(Bytes& in) {
    Raster r;
    r.columns = 1 + in.U8() % 40;
    r.rows = 1 + in.U8() % 40;
    const std::uint8_t flags = in.U8();
    r.type = std::array{GDT_Float64, GDT_Float32, GDT_Int16}[in.U8() % 3];
    r.tiled = flags & 1;
    const double sx = (flags & 2) ? -1 : 1, sy = (flags & 4) ? 1 : -1;
    r.gt = {in.I16() * 0.75,
            sx * (0.25 + in.U8() / 16.0),
            0,
            in.I16() * 1.25,
            0,
            sy * (0.25 + in.U8() / 16.0)};
    if (flags & 8) {  // rotated or skewed, sometimes with a zero determinant
        r.gt[2] = static_cast<std::int8_t>(in.U8()) / 8.0;
        r.gt[4] = static_cast<std::int8_t>(in.U8()) / 8.0;
    }
    if (flags & 16) {
        if (flags & 32) {
            r.nodata = static_cast<double>(in.I16());
        } else {
            // Not a float: a Float32 band holds it rounded, and compares it so.
            r.nodata = r.type == GDT_Int16 ? 7.0 : 0.1;
        }
    }
    const bool nans = (flags & 64) && r.type != GDT_Int16;
    for (int k = 0; k < r.columns * r.rows; ++k) {
        const std::uint8_t pick = in.U8();
        double v = in.I16() / 4.0;
        if (r.nodata && pick < 40) v = *r.nodata;
        if (nans && pick == 255) v = std::nan("");
        if (r.type == GDT_Int16) v = std::trunc(v) + 0.0;  // an integer has no -0
        if (r.type == GDT_Float32) v = static_cast<float>(v);
        r.z.push_back(v);
    }
    if (r.nodata) {
        r.nodataWritten = *r.nodata;
        if (r.type == GDT_Float32) r.nodata = static_cast<float>(*r.nodata);
    }
    return r;
}

// The file and the side file where GDAL keeps what the format cannot hold (a nodata value
// that is no integer on an integer band).
void Remove(const std::string& path) {
    VSIUnlink(path.c_str());
    VSIUnlink((path + ".aux.xml").c_str());
}

// The heights as a MEM dataset over the harness's own array.
std::string MemSource(const Raster& r) {
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", static_cast<const void*>(r.z.data()));
    return std::string("MEM:::DATAPOINTER=") + pointer + ",PIXELS=" + std::to_string(r.columns) +
           ",LINES=" + std::to_string(r.rows) + ",BANDS=1,DATATYPE=Float64";
}

std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The raster in GDAL's memory file system: a tiled GeoTIFF copied from the MEM dataset (so
// that it is read in several strips), or else a VRT that gives the MEM dataset its
// georeferencing and type, which costs far less per input.
std::string Write(const Raster& r) {
    // The same names every time: GDAL keeps a little for every file name it has seen.
    const std::string stem = "/vsimem/fuzz_raster";
    if (!r.tiled) {
        std::string xml = "<VRTDataset rasterXSize=\"" + std::to_string(r.columns) +
                          "\" rasterYSize=\"" + std::to_string(r.rows) + "\"><GeoTransform>";
        for (int k = 0; k < 6; ++k)
            xml += Number(r.gt[k]) + (k < 5 ? "," : "</GeoTransform>");
        xml += std::string("<VRTRasterBand dataType=\"") + GDALGetDataTypeName(r.type) +
               "\" band=\"1\">";
        if (r.nodata) xml += "<NoDataValue>" + Number(r.nodataWritten) + "</NoDataValue>";
        xml += "<SimpleSource><SourceFilename relativeToVRT=\"0\">" + MemSource(r) +
               "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>"
               "</VRTDataset>";
        const std::string path = stem + ".vrt";
        VSILFILE* f = VSIFOpenL(path.c_str(), "wb");
        fuzz::Expect(f != nullptr && VSIFWriteL(xml.data(), 1, xml.size(), f) == xml.size(),
                     "harness: VRT not written");
        VSIFCloseL(f);
        return path;
    }
    const std::string path = stem + ".tif";
    GDALDatasetH mem =
        GDALCreate(GDALGetDriverByName("MEM"), "", r.columns, r.rows, 1, r.type, nullptr);
    fuzz::Expect(mem != nullptr, "harness: MEM dataset not created");
    std::array<double, 6> gt = r.gt;
    GDALSetGeoTransform(mem, gt.data());
    GDALRasterBandH band = GDALGetRasterBand(mem, 1);
    std::vector<double> values = r.z;
    fuzz::Expect(GDALRasterIO(band, GF_Write, 0, 0, r.columns, r.rows, values.data(), r.columns,
                              r.rows, GDT_Float64, 0, 0) == CE_None,
                 "harness: heights not written");
    if (r.nodata) GDALSetRasterNoDataValue(band, r.nodataWritten);
    const char* options[] = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", nullptr};
    GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName("GTiff"), path.c_str(), mem, FALSE,
                                      const_cast<char**>(options), nullptr, nullptr);
    fuzz::Expect(out != nullptr, "harness: GeoTIFF not written", CPLGetLastErrorMsg());
    GDALClose(out);
    GDALClose(mem);
    return path;
}

struct Tin {
    std::vector<TTripleDouble> points;
    std::vector<Tmatrix3int> triangles;
    std::vector<std::array<int, 2>> cells;
};

// The rule, plainly, over the selected cells.
template <class Selected>
Tin Reference(const Raster& r, const std::array<double, 6>& gt, Selected selected) {
    Tin t;
    std::vector<int> index(r.z.size(), -1);
    for (int j = 0; j < r.rows; ++j) {
        for (int i = 0; i < r.columns; ++i) {
            if (!r.IsVertex(i, j) || !selected(i, j)) continue;
            index[static_cast<std::size_t>(j) * r.columns + i] = static_cast<int>(t.points.size());
            t.points.push_back({gt[0] + (i + 0.5) * gt[1] + (j + 0.5) * gt[2],
                                gt[3] + (i + 0.5) * gt[4] + (j + 0.5) * gt[5], r.At(i, j)});
            t.cells.push_back({i, j});
        }
    }
    const auto at = [&](int i, int j) {
        return index[static_cast<std::size_t>(j) * r.columns + i];
    };
    for (int j = 0; j + 1 < r.rows; ++j) {
        for (int i = 0; i + 1 < r.columns; ++i) {
            const int nw = at(i, j), ne = at(i + 1, j), sw = at(i, j + 1), se = at(i + 1, j + 1);
            if (nw < 0 || ne < 0 || sw < 0 || se < 0) continue;
            t.triangles.push_back({nw, ne, se});
            t.triangles.push_back({nw, se, sw});
        }
    }
    return t;
}

Tin Read(RasterTerrain& terrain, const CellSelection& sel) {
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    ReadError err;
    fuzz::Expect(terrain.ReadTin(sel, points, triangles, &err), "raster: a sound file not read",
                 err.Describe());
    return {ToVector(points), ToVector(triangles), {}};
}

std::string Text(const TTripleDouble& p) {
    std::string s;
    fuzz::Put(s, p.x);
    fuzz::Put(s, p.y);
    fuzz::Put(s, p.z, ';');
    return s;
}

void ExpectSame(const Tin& got, const Tin& want, const char* what) {
    fuzz::Expect(got.points.size() == want.points.size(), what, "vertex count");
    fuzz::Expect(got.triangles.size() == want.triangles.size(), what, "triangle count");
    for (std::size_t k = 0; k < got.points.size(); ++k) {
        fuzz::Expect(fuzz::Same(got.points[k].x, want.points[k].x) &&
                         fuzz::Same(got.points[k].y, want.points[k].y) &&
                         fuzz::Same(got.points[k].z, want.points[k].z),
                     what,
                     "vertex " + std::to_string(k) + ": " + Text(got.points[k]) + " for " +
                         Text(want.points[k]));
    }
    for (std::size_t k = 0; k < got.triangles.size(); ++k)
        fuzz::Expect(got.triangles[k] == want.triangles[k], what, "a triangle differs");
}

void ExpectValidIndices(const Tin& t) {
    for (const Tmatrix3int& tri : t.triangles) {
        for (int c : tri) {
            fuzz::Expect(c >= 0 && static_cast<std::size_t>(c) < t.points.size(),
                         "raster: a triangle names a vertex outside the list");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler);
        // Later GDAL versions open MEM::: names only when told to.
        CPLSetConfigOption("GDAL_MEM_ENABLE_OPEN", "YES");
        return true;
    }();
    (void)quiet;

    Bytes in(data, size);
    const Raster r = Build(in);
    std::vector<TDanePunktu> points;
    const int np = in.U8() % 6;
    const double cell = std::max(std::fabs(r.gt[1]), std::fabs(r.gt[5]));
    const double reach = in.U8() * cell / 8;
    for (int k = 0; k < np; ++k) {
        // Anywhere over the raster and a little beyond, in index space.
        const double ci = (in.Fraction() * 1.6 - 0.3) * r.columns;
        const double cj = (in.Fraction() * 1.6 - 0.3) * r.rows;
        points.push_back({k, r.gt[0] + ci * r.gt[1] + cj * r.gt[2],
                          r.gt[3] + ci * r.gt[4] + cj * r.gt[5], 0, 0});
    }
    const std::string path = Write(r);

    RasterTerrain terrain;
    ReadError err;
    const bool degenerate = r.gt[1] * r.gt[5] - r.gt[2] * r.gt[4] == 0;
    const bool opened = terrain.Open(path, 0, &err);
    if (!opened) fuzz::ExpectShowable(err.Describe(), "raster: detail line");
    fuzz::Expect(opened != degenerate, "raster: refused a sound raster or took a degenerate one",
                 err.Describe());
    if (!opened) {
        fuzz::Expect(
            err.reason.id != nullptr && std::string_view(err.reason.id) == "read-raster-degenerate",
            "raster: degenerate geotransform refused for another reason", Detail{err.reason});
        Remove(path);
        return 0;
    }
    fuzz::Expect(terrain.Columns() == r.columns && terrain.Rows() == r.rows,
                 "raster: size changed");
    const std::array<double, 6> gt = terrain.GeoTransform();

    // The whole raster by the rule.
    Tin whole = Read(terrain, CellSelection::All(r.columns, r.rows));
    const Tin reference = Reference(r, gt, [](int, int) { return true; });
    ExpectSame(whole, reference, "raster: whole TIN breaks the grid rule");
    ExpectValidIndices(whole);
    whole.cells = reference.cells;

    // The window: every cell within reach and its neighbours; the TIN restricted to it.
    const CellSelection sel = terrain.Window(points, reach);
    for (const TDanePunktu& p : points) {
        for (int j = 0; j < r.rows; ++j) {
            for (int i = 0; i < r.columns; ++i) {
                double x = 0, y = 0;
                terrain.CellCentre(i, j, x, y);
                if (std::hypot(x - p.x, y - p.y) > reach) continue;
                for (int jj = std::max(j - 1, 0); jj <= std::min(j + 1, r.rows - 1); ++jj) {
                    for (int ii = std::max(i - 1, 0); ii <= std::min(i + 1, r.columns - 1); ++ii)
                        fuzz::Expect(sel.Contains(ii, jj), "raster: a cell within reach left out");
                }
            }
        }
    }
    const Tin part = Read(terrain, sel);
    ExpectSame(part, Reference(r, gt, [&](int i, int j) { return sel.Contains(i, j); }),
               "raster: windowed TIN is not the whole TIN restricted to the window");
    ExpectValidIndices(part);

    // Bilinear heights lie within the heights of the raster.
    double lo = INFINITY, hi = -INFINITY;
    for (int j = 0; j < r.rows; ++j) {
        for (int i = 0; i < r.columns; ++i) {
            if (!r.IsVertex(i, j)) continue;
            lo = std::min(lo, r.At(i, j));
            hi = std::max(hi, r.At(i, j));
        }
    }
    const double slack = 1e-9 * (1 + std::max(std::fabs(lo), std::fabs(hi)));
    for (const TDanePunktu& p : points) {
        std::optional<double> z;
        fuzz::Expect(terrain.HeightAt(p.x, p.y, z, &err), "raster: height not read",
                     err.Describe());
        if (z) {
            fuzz::Expect(*z >= lo - slack && *z <= hi + slack,
                         "raster: bilinear height outside the raster's heights");
        }
    }
    Remove(path);
    return 0;
}
