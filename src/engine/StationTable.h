// Per-station values as a table for spreadsheets (CSV) and GIS (a GeoPackage point layer),
// written beside the result file. The table is generic: an ordered list of named columns,
// each of integers or reals, any cell possibly empty, so that later columns need no new
// writer.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Typy.h"

namespace kestrum {

// One named column. Values are doubles even in an integer column (every 32-bit integer is
// exact as a double); an empty optional is a cell without a value.
struct TableColumn {
    std::string name;
    bool integer = false;
    std::vector<std::optional<double>> values;
};

// Columns in output order, all of the same length.
class StationTable {
  public:
    // Appends a column. Raises std::invalid_argument when the name is not made of ASCII
    // letters, digits and "_", is already taken (ignoring case, as SQLite does), or when the
    // column's length differs from the columns already there.
    void Add(TableColumn column);

    const std::vector<TableColumn>& Columns() const { return columns_; }
    // The number of rows: the length of every column (0 without columns).
    std::size_t Rows() const { return columns_.empty() ? 0 : columns_.front().values.size(); }
    // The column of that exact name, or nullptr.
    const TableColumn* Find(std::string_view name) const;

  private:
    std::vector<TableColumn> columns_;
};

// The columns every run writes, one row per station in file order: station (integer), x, y,
// z, st, correction_mgal, dz_m (empty where the station has none, e.g. outside the
// terrain), triangles (integer), density_gcc, radius_m, flat_radius_m (the same in every
// row). Raises std::invalid_argument when the per-station lists differ in length.
StationTable StandardTable(const std::vector<TDanePunktu>& stations,
                           const std::vector<double>& corrections,
                           const std::vector<std::optional<double>>& dz,
                           const std::vector<int>& triangles, double density, double radius,
                           double flatRadius);

// Both writers check the table first and raise std::invalid_argument, before touching the
// file, for a value that is not finite or an integer column's value that is not a whole
// number within the 32-bit range.

// Comma-separated text: a header of the column names, then one line per row, lines ended by
// CR LF. Integers as integers; reals as the shortest text that reads back to the same double
// ("." decimal point, exponent form such as 1e-300 where shorter); an empty cell is an empty
// field. Creates or replaces the file; an I/O failure raises std::runtime_error with the
// path and the system's reason.
void WriteCsv(const std::string& path, const StationTable& table);

// The layer name of the GeoPackage.
inline constexpr const char* kGpkgLayer = "stacje";

// A GeoPackage with one point layer, kGpkgLayer: a field per column (Integer or Real, an
// empty cell a NULL field) and a point per row whose first coordinate comes from xColumn and
// second from yColumn (both must exist and have no empty cell). The names "fid" and "geom"
// are the GeoPackage's own and raise std::invalid_argument. srsWkt is the coordinate
// system as WKT; empty gives the GeoPackage's "undefined Cartesian" system (srs_id -1),
// as near to none as the format allows. An existing file is replaced only when
// overwrite is set; otherwise the call raises before writing anything. The features are
// written in one transaction into a temporary file beside the target, renamed over it only
// when complete, so a failed write leaves any earlier file as it was. Failures raise
// std::runtime_error with the path and OGR's message; GDAL prints nothing.
void WriteGpkg(const std::string& path, const StationTable& table, const std::string& xColumn,
               const std::string& yColumn, const std::string& srsWkt, bool overwrite);

// A table written a row at a time as the stations finish, so that a run stopped part way
// keeps what it wrote and can be continued (resumed) later.
struct ColumnSpec {
    std::string name;
    bool integer = false;
};

class TableStream {
  public:
    virtual ~TableStream() = default;
    // Rows the file holds (after opening: those kept from an earlier run).
    virtual std::size_t Rows() const = 0;
    // Keeps the first rows and drops the rest.
    virtual void Truncate(std::size_t rows) = 0;
    // One value per column, in the columns' order; checked as the whole-table writers do.
    virtual void Append(const std::vector<std::optional<double>>& row) = 0;
    // Writes what is pending and closes; raises on failure.
    virtual void Close() = 0;
};

// The CSV file of WriteCsv, row by row, each row on disk when Append returns. keep: an
// existing file with the same header is continued (its complete rows kept, a partly
// written last row dropped); without it the file is created or replaced. A file with
// another header raises std::runtime_error.
std::unique_ptr<TableStream> OpenCsvStream(const std::string& path,
                                           const std::vector<ColumnSpec>& columns, bool keep);

// The GeoPackage of WriteGpkg, row by row: rows are committed at least once a second and
// on closing, so a stop loses at most the last second. keep: an existing GeoPackage with
// the layer and fields of these columns is continued; otherwise the file is created or
// replaced. x and y index the columns of the points' coordinates.
std::unique_ptr<TableStream> OpenGpkgStream(const std::string& path,
                                            const std::vector<ColumnSpec>& columns, std::size_t x,
                                            std::size_t y, const std::string& srsWkt, bool keep);

}  // namespace kestrum
