// The cells of an ESRI ASCII grid read from its text directly, for a reader that comes back
// to its rows again and again (the outer zone's bands). GDAL's driver converts each number
// several times slower, and a handle of it finds a row only by parsing every row above it.
// Here the rows are found again through the offsets of their first values, learnt as rows
// are read or passed, and any number of threads read at once.
//
// Only plain decimal numbers are read here, which give GDAL's values exactly (both round
// correctly); anything else (a decimal comma, "nan", "null", a number beyond the type, a
// short file) fails the read, and the caller reads through GDAL instead.
#pragma once

#include <gdal.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kestrum {

class AsciiGridRows {
  public:
    // The grid at path, columns x rows values of the type GDAL gives it (Int32, Float32 or
    // Float64). False when its data cannot be found or the type is another.
    bool Open(const std::string& path, int columns, int rows, GDALDataType type);
    bool IsOpen() const { return !path_.empty(); }

    // Cells [col, col + w) x [row, row + h) as GDAL gives them in the grid's type, into out,
    // stride values a row. False, out partly written, when a value read is not a plain
    // number or the file cannot be read.
    bool Read(int col, int row, int w, int h, double* out, std::size_t stride) const;
    bool Read(int col, int row, int w, int h, float* out, std::size_t stride) const;

    // Rows whose first value's offset is known.
    int RowsKnown() const;

  private:
    template <class T>
    bool ReadAs(int col, int row, int w, int h, T* out, std::size_t stride) const;

    std::string path_;
    int columns_ = 0, rows_ = 0;
    GDALDataType type_ = GDT_Unknown;
    mutable std::mutex mutex_;
    mutable std::vector<std::uint64_t> starts_;  // offset of each row's first value, as known
};

}  // namespace kestrum
