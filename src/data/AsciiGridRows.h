// The cells of an ESRI ASCII grid read from its text directly, for a reader that comes back
// to its rows again and again (the outer zone's tiles). GDAL's driver converts each number
// several times slower, and a handle of it finds a row only by parsing every row above it.
// Here every row is passed once to learn where it starts and where each 256th value of it
// starts; a window is then read from those offsets, only its own values, by any number of
// threads at once.
//
// Only plain decimal numbers are read here, which give GDAL's values exactly (both round
// correctly); anything else (a decimal comma, "nan", "null", a number beyond the type, a
// short file) fails the read, and the caller reads through GDAL instead.
#pragma once

#include <gdal.h>

#include <atomic>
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

    // Rows whose offsets are known.
    int RowsKnown() const { return known_.load(std::memory_order_acquire); }

  private:
    template <class T>
    bool ReadAs(int col, int row, int w, int h, T* out, std::size_t stride) const;
    // Passes rows RowsKnown() .. last and learns their offsets, converting the values of
    // [col, col + w) in rows row and below into out; under learning_.
    template <class T>
    bool Learn(int last, int col, int row, int w, T* out, std::size_t stride) const;

    static constexpr int kMarkEvery = 256;  // values between two offsets learnt in a row
    std::string path_;
    int columns_ = 0, rows_ = 0;
    GDALDataType type_ = GDT_Unknown;
    int marks_ = 0;  // offsets a row
    // Rows below known_ are written once, before known_ passes them, by the one learner.
    mutable std::mutex learning_;
    mutable std::atomic<int> known_{0};
    mutable std::uint64_t next_ = 0;               // where row known_ starts; under learning_
    mutable std::vector<std::uint64_t> rowStart_;  // offset of each row's first value
    mutable std::vector<std::uint32_t> mark_;      // of each 256th value, from its row's start
};

}  // namespace kestrum
