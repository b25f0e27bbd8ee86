// Per-station values as a table for spreadsheets (CSV) and GIS (a GeoPackage point layer),
// written beside the result file. The table is generic: an ordered list of named columns,
// each of integers or reals, any cell possibly empty, so that later columns need no new
// writer.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrum {

// The layer name of the GeoPackage.
inline constexpr const char* kGpkgLayer = "stacje";

// A table written a row at a time as the stations finish, so that a run stopped part way
// keeps what it wrote and can be continued (resumed) later. Column names are made of ASCII
// letters, digits and "_", none taken twice (ignoring case, as SQLite does); the writers
// raise std::invalid_argument otherwise, before touching the file.
struct ColumnSpec {
    std::string name;
    bool integer = false;
    bool text = false;  // its cells come from the texts of a row, not from its numbers
};

class TableStream {
  public:
    virtual ~TableStream() = default;
    // Rows the file holds (after opening: those kept from an earlier run).
    virtual std::size_t Rows() const = 0;
    // Keeps the first rows and drops the rest.
    virtual void Truncate(std::size_t rows) = 0;
    // One value per column, in the columns' order; an empty optional is a cell without a
    // value. Values are doubles even in an integer column (every 32-bit integer is exact as
    // a double). A row of another length, a value that is not finite or an integer column's
    // value that is not a whole number within the 32-bit range raises
    // std::invalid_argument, and nothing of the row is written.
    virtual void Append(const std::vector<std::optional<double>>& row) { Append(row, {}); }
    // The same with the cells of the text columns, in their order; a text column's number
    // must be empty. Texts short of the text columns leave their cells empty.
    virtual void Append(const std::vector<std::optional<double>>& row,
                        const std::vector<std::string>& texts) = 0;
    // Writes what is pending and closes; raises on failure.
    virtual void Close() = 0;
};

// Comma-separated text, row by row, each row on disk when Append returns: a header of the
// column names, then one line per row, lines ended by CR LF. Texts as they are, in double
// quotes (a quote doubled) when they hold a comma, a quote, a line end or blanks at an end.
// Integers as integers; reals as
// the shortest text that reads back to the same double ("." decimal point, exponent form
// such as 1e-300 where shorter); an empty cell is an empty field. keep: an existing file
// with the same header is continued (its complete rows kept, a partly written last row
// dropped); without it the file is created or replaced. A file with another header, and
// any I/O failure, raise std::runtime_error with the path and the system's reason.
std::unique_ptr<TableStream> OpenCsvStream(const std::string& path,
                                           const std::vector<ColumnSpec>& columns, bool keep);

// A GeoPackage with one point layer, kGpkgLayer, row by row: a field per column (Integer or
// Real or String, an empty cell a NULL field) and a point per row whose coordinates come from the
// columns x and y index (an index past the columns, or a row with either cell empty, raises
// std::invalid_argument). The names
// "fid" and "geom" are the GeoPackage's own and raise std::invalid_argument. srsWkt is the
// coordinate system as WKT; empty gives the GeoPackage's "undefined Cartesian" system
// (srs_id -1), as near to none as the format allows. Rows are committed at least once a
// second and on closing, so a stop loses at most the last second. keep: an existing
// GeoPackage with the layer and fields of these columns is continued; otherwise the file
// is created or replaced. Failures raise std::runtime_error with the path and OGR's
// message; GDAL prints nothing.
std::unique_ptr<TableStream> OpenGpkgStream(const std::string& path,
                                            const std::vector<ColumnSpec>& columns, std::size_t x,
                                            std::size_t y, const std::string& srsWkt, bool keep);

}  // namespace kestrum
