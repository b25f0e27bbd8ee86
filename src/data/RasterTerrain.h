// Elevation rasters (GeoTIFF, ESRI ASCII grid and whatever else GDAL reads) as terrain.
//
// The grid TIN rule. For column i and row j of the raster (both from 0; row 0 is the
// raster's first row) and its geotransform gt, the cell centre is
//     x = gt[0] + (i + 0.5) * gt[1] + (j + 0.5) * gt[2]
//     y = gt[3] + (i + 0.5) * gt[4] + (j + 0.5) * gt[5]
// evaluated left to right in double; for a north-up raster (gt[2] = gt[4] = 0) these are
// bit for bit the coordinates of GDAL's XYZ export. z is the band's value as a double
// (taken as stored: no scale or offset is applied).
// - Vertices: one per cell centre, row by row from row 0, within a row by column. A cell
//   whose value is the band's nodata value or not a finite number is not a vertex.
// - Triangles: each square of neighbouring centres NW = (i,j), NE = (i+1,j), SW = (i,j+1),
//   SE = (i+1,j+1) is cut along its NW-SE diagonal into (NW, NE, SE) and (NW, SE, SW), in
//   that order; squares row of squares by row of squares, each row by i. A square with a
//   corner that is not a vertex is left out.
// A TIN of part of the raster (a CellSelection) applies the same rule to the selected cells
// only: a cell outside the selection is not a vertex, a square counts only when its four
// corners are selected vertices. Its vertices and triangles are those of the whole-raster
// TIN in the same relative order, so the triangles near a station come out as they would
// from the whole raster written as a mesh.
//
// In a run: IsRasterFile(path) decides between this and the text point reader; then
// Open(path, band, &err) and ReadAround(stations, reach, points, triangles, &err). Refusals
// come back as false with a ReadError whose reason is a Polish detail line (shown by
// err.Describe()); GDAL prints nothing. A RasterTerrain is used by one thread at a time.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Readers.h"
#include "data/Typy.h"

namespace kestrum {

// True when GDAL opens the file as a raster with a driver other than XYZ: plain text
// point files stay with WczytajPlikTerenowy even when they form a regular grid.
bool IsRasterFile(const std::string& path);

// Columns first..last (inclusive) of a raster row.
struct CellRun {
    int first;
    int last;
};

// Rows rowFirst..rowLast (inclusive), each holding the same runs: ascending, disjoint and
// never touching.
struct CellBand {
    int rowFirst;
    int rowLast;
    std::vector<CellRun> runs;
};

// A set of raster cells as bands of rows; bands ascend and do not overlap.
class CellSelection {
  public:
    // Every cell of a columns x rows raster.
    static CellSelection All(int columns, int rows);
    // The union of boxes of cells, each {column first, column last, row first, row last},
    // inclusive; an empty box (first > last) adds nothing.
    static CellSelection FromBoxes(std::span<const std::array<int, 4>> boxes);
    // The cells that lie in a columns x rows raster.
    CellSelection Clipped(int columns, int rows) const;

    bool Contains(int column, int row) const;
    const std::vector<CellBand>& Bands() const { return bands_; }
    long long Count() const;
    bool Empty() const { return bands_.empty(); }

  private:
    std::vector<CellBand> bands_;
};

class RasterTerrain {
  public:
    RasterTerrain();
    ~RasterTerrain();
    RasterTerrain(RasterTerrain&&) noexcept;
    RasterTerrain& operator=(RasterTerrain&&) noexcept;

    // Opens the raster and checks it. band is 1-based; 0 means none chosen, which is
    // refused when the raster has more than one band. Refused: a file that is not a raster
    // (see IsRasterFile), a geographic coordinate system, one whose linear unit is not the
    // metre, a missing or degenerate geotransform, a band that does not exist, complex
    // values. A raster without a coordinate system is taken to be in the stations'
    // coordinates. On refusal the object is closed.
    bool Open(const std::string& path, int band = 0, ReadError* err = nullptr);
    void Close();
    bool IsOpen() const;

    int Columns() const;
    int Rows() const;
    int Band() const;  // the band read, 1-based
    const std::array<double, 6>& GeoTransform() const;
    // The raster's coordinate system as WKT, for output in the same system; empty when the
    // raster has none.
    const std::string& Wkt() const;
    std::optional<double> NoData() const;
    // The vertex position of a cell by the rule above.
    void CellCentre(int column, int row, double& x, double& y) const;

    // The cells the run needs around the points: for each point, the cells whose centre may
    // lie within reach (metres) of it, plus one cell all round, clipped to the raster. The
    // circle's box is taken in raster index space through the inverse geotransform (an
    // ellipse's box for a rotated raster). The result is the union over the points; a point
    // whose coordinates are not finite adds nothing.
    CellSelection Window(std::span<const TDanePunktu> points, double reach) const;
    CellSelection Window(const TListaMoja<TDanePunktu>& points, double reach) const;

    // Empties both lists, then reads the selected cells in windows through GDAL and fills
    // them with the TIN of those cells by the rule above. False when the selection holds
    // more cells than the lists can index (over 2^30), or GDAL fails to read a block (the
    // lists are then empty).
    bool ReadTin(const CellSelection& cells, TListaMoja<TTripleDouble>& points,
                 TListaMoja<Tmatrix3int>& triangles, ReadError* err = nullptr);
    // ReadTin(Window(stations, reach)); reach must be a finite number, not negative.
    bool ReadAround(const TListaMoja<TDanePunktu>& stations, double reach,
                    TListaMoja<TTripleDouble>& points, TListaMoja<Tmatrix3int>& triangles,
                    ReadError* err = nullptr);
    // ReadTin(CellSelection::All(Columns(), Rows())): for tests and for writing the mesh.
    bool ReadWhole(TListaMoja<TTripleDouble>& points, TListaMoja<Tmatrix3int>& triangles,
                   ReadError* err = nullptr);

    // The height at (x, y) by bilinear interpolation of the four surrounding cell centres,
    // in raster index space (so also for a rotated raster). z is left empty when the point
    // lies outside the grid of centres (by more than a billionth of a cell, for rounding) or
    // one of the four cells is not a vertex. False only when GDAL fails to read them.
    bool HeightAt(double x, double y, std::optional<double>& z, ReadError* err = nullptr);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace kestrum
