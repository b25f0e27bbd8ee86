#include "data/AsciiGridRows.h"

#include <cpl_vsi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "data/TextNumbers.h"

namespace kestrum {

namespace {

// What GDAL's driver takes for blanks between values (isspace in the C locale), characters
// of values, and control characters, which no number has and which are not read here.
enum : unsigned char { kValue, kBlank, kControl };
constexpr auto kClass = [] {
    std::array<unsigned char, 256> c{};
    for (int k = 0; k < 32; ++k)
        c[static_cast<std::size_t>(k)] = kControl;
    for (const char b : {' ', '\n', '\r', '\t', '\v', '\f'})
        c[static_cast<unsigned char>(b)] = kBlank;
    return c;
}();
unsigned char Class(char c) {
    return kClass[static_cast<unsigned char>(c)];
}

constexpr std::size_t kMaxToken = 256;  // longer than any plain number
constexpr std::size_t kPassBuffer = std::size_t{1} << 20;
constexpr std::size_t kWindowBuffer = std::size_t{16} << 10;
// The offsets of a grid beyond this are not kept: GDAL reads it.
constexpr std::size_t kMostIndexBytes = std::size_t{64} << 20;

struct FileCloser {
    void operator()(VSILFILE* f) const { VSIFCloseL(f); }
};
using File = std::unique_ptr<VSILFILE, FileCloser>;

// Values of the text one after another from an offset, through a buffer: 1 MB to pass over
// rows, 16 KB for a window's part of a row.
class Values {
  public:
    Values(VSILFILE* f, std::size_t buffer) : f_(f), buf_(buffer + kMaxToken + 1) {}

    void Seek(std::uint64_t at) {
        ok_ = VSIFSeekL(f_, at, SEEK_SET) == 0;
        base_ = at;
        pos_ = len_ = 0;
        eof_ = false;
        buf_[0] = '\0';  // the end of what is read stops every scan
    }
    // The offset after the last value given.
    std::uint64_t Position() const { return base_ + pos_; }

    // The next value and the offset of its first character; false at the end of the text,
    // or at a value too long or a control character.
    bool Next(std::string_view& token, std::uint64_t& at) {
        for (;;) {
            const char* p = buf_.data() + pos_;
            while (Class(*p) == kBlank)
                ++p;
            pos_ = static_cast<std::size_t>(p - buf_.data());
            if (pos_ < len_) break;
            if (!Fill()) return false;
        }
        if (len_ - pos_ < kMaxToken && !eof_) Fill();
        const char* first = buf_.data() + pos_;
        const char* last = first;
        while (Class(*last) == kValue)
            ++last;
        const std::size_t end = static_cast<std::size_t>(last - buf_.data());
        if ((end < len_ && Class(*last) == kControl) || end - pos_ >= kMaxToken) return false;
        token = {first, end - pos_};
        at = base_ + pos_;
        pos_ = end;
        return true;
    }

  private:
    // Keeps what is not yet read and reads on after it; false when nothing more came.
    bool Fill() {
        if (!ok_ || eof_) return false;
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        base_ += pos_;
        len_ -= pos_;
        pos_ = 0;
        const std::size_t want = buf_.size() - 1 - len_;
        const std::size_t got = VSIFReadL(buf_.data() + len_, 1, want, f_);
        len_ += got;
        buf_[len_] = '\0';
        if (got < want) eof_ = true;
        return got > 0;
    }

    VSILFILE* f_;
    std::vector<char> buf_;
    std::uint64_t base_ = 0;  // offset of buf_[0]
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false, ok_ = false;
};

// A value as GDAL's driver gives it in the grid's type: a float of the correctly rounded
// double for Float32, the integer for Int32.
bool Convert(std::string_view token, GDALDataType type, double& v) {
    switch (type) {
        case GDT_Float32: {
            double d = 0;
            if (!ParseRealToken(token, d) || std::fabs(d) > FLT_MAX) return false;
            v = static_cast<float>(d);
            return true;
        }
        case GDT_Float64:
            return ParseRealToken(token, v);
        case GDT_Int32: {
            // atoi reads "+-5" as 0, from_chars after the "+" as -5.
            if (token.size() > 1 && token[0] == '+' && token[1] == '-') return false;
            std::int32_t i = 0;
            if (!ParseIntToken(token, i)) return false;
            v = i;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool AsciiGridRows::Open(const std::string& path, int columns, int rows, GDALDataType type) {
    path_.clear();
    if (columns <= 0 || rows <= 0) return false;
    const int marks = (columns - 1) / kMarkEvery + 1;
    const std::size_t rowBytes = sizeof(std::uint64_t) + sizeof(std::uint32_t) * marks;
    if (static_cast<std::size_t>(rows) > kMostIndexBytes / rowBytes) return false;
    if (type != GDT_Float32 && type != GDT_Float64 && type != GDT_Int32) return false;
    File f(VSIFOpenL(path.c_str(), "rb"));
    if (!f) return false;
    std::string head(64 * 1024, '\0');
    head.resize(VSIFReadL(head.data(), 1, head.size(), f.get()));
    // The data start where GDAL's driver finds them: the first or second character of a line
    // that is not a letter (the header's lines open with their keywords).
    std::size_t start = 0;
    for (std::size_t i = 2; i < head.size() && start == 0; ++i) {
        const char c = head[i];
        const bool lineStart = head[i - 1] == '\n' || head[i - 2] == '\n' || head[i - 1] == '\r' ||
                               head[i - 2] == '\r';
        if (lineStart && !std::isalpha(static_cast<unsigned char>(c)) && c != '\n' && c != '\r')
            start = i;
    }
    if (start == 0) return false;
    path_ = path;
    columns_ = columns;
    rows_ = rows;
    type_ = type;
    marks_ = marks;
    rowStart_.assign(static_cast<std::size_t>(rows), 0);
    mark_.assign(static_cast<std::size_t>(rows) * marks, 0);
    next_ = start;
    known_ = 0;
    return true;
}

bool AsciiGridRows::Read(int col, int row, int w, int h, double* out, std::size_t stride) const {
    return ReadAs(col, row, w, h, out, stride);
}

bool AsciiGridRows::Read(int col, int row, int w, int h, float* out, std::size_t stride) const {
    return ReadAs(col, row, w, h, out, stride);
}

template <class T>
bool AsciiGridRows::ReadAs(int col, int row, int w, int h, T* out, std::size_t stride) const {
    if (!IsOpen() || col < 0 || w < 0 || row < 0 || h < 0 || col + w > columns_ || row + h > rows_)
        return false;
    if (w == 0 || h == 0) return true;
    int known = known_.load(std::memory_order_acquire);
    if (known < row + h) {
        std::lock_guard<std::mutex> lock(learning_);
        known = known_.load(std::memory_order_acquire);
        if (known < row + h && !Learn(row + h - 1, col, row, w, out, stride)) return false;
    }
    // Rows known before are read by their offsets, only the window's values.
    const int end = std::min(known, row + h);
    if (end <= row) return true;
    File f(VSIFOpenL(path_.c_str(), "rb"));
    if (!f) return false;
    Values values(f.get(), kWindowBuffer);
    const int m = col / kMarkEvery;
    std::string_view token;
    std::uint64_t offset = 0;
    for (int r = row; r < end; ++r) {
        const std::size_t k = static_cast<std::size_t>(r);
        values.Seek(rowStart_[k] + mark_[k * static_cast<std::size_t>(marks_) + m]);
        for (int i = m * kMarkEvery; i < col; ++i)
            if (!values.Next(token, offset)) return false;
        T* line = out + static_cast<std::size_t>(r - row) * stride;
        for (int i = 0; i < w; ++i) {
            double v = 0;
            if (!values.Next(token, offset) || !Convert(token, type_, v)) return false;
            line[i] = static_cast<T>(v);
        }
    }
    return true;
}

template <class T>
bool AsciiGridRows::Learn(int last, int col, int row, int w, T* out, std::size_t stride) const {
    File f(VSIFOpenL(path_.c_str(), "rb"));
    if (!f) return false;
    Values values(f.get(), kPassBuffer);
    values.Seek(next_);
    std::string_view token;
    std::uint64_t offset = 0, start = 0;
    for (int r = known_.load(std::memory_order_relaxed); r <= last; ++r) {
        T* line = r >= row ? out + static_cast<std::size_t>(r - row) * stride : nullptr;
        std::uint32_t* marks = mark_.data() + static_cast<std::size_t>(r) * marks_;
        for (int i = 0; i < columns_; ++i) {
            if (!values.Next(token, offset)) return false;
            if (i == 0) start = offset;
            if (i % kMarkEvery == 0) {
                if (offset - start > UINT32_MAX) return false;
                marks[i / kMarkEvery] = static_cast<std::uint32_t>(offset - start);
            }
            if (line != nullptr && i >= col && i < col + w) {
                double v = 0;
                if (!Convert(token, type_, v)) return false;
                line[i - col] = static_cast<T>(v);
            }
        }
        rowStart_[static_cast<std::size_t>(r)] = start;
        next_ = values.Position();
        known_.store(r + 1, std::memory_order_release);
    }
    return true;
}

}  // namespace kestrum
