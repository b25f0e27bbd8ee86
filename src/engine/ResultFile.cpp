/*
 * Formats station results as tab-separated lines of fixed-width fields and writes them one at a
 * time. ResultLine rejects non-finite values before anything is formatted. ResultFile owns the C
 * file handle, either created empty or opened and cut back for a resumed run, and flushes after
 * each line. Every I/O failure goes through Fail, which raises with the path and the system's
 * error text.
 */
#include "engine/ResultFile.h"

#include "data/Phrase.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kestrum {

namespace {

// Right-aligns text in a field of width blanks; wider text is kept whole.
void Field(std::string& out, const char* first, const char* last, int width) {
    const int len = static_cast<int>(last - first);
    if (len < width) out.append(static_cast<std::size_t>(width - len), ' ');
    out.append(first, last);
}

void FixedField(std::string& out, double value, int decimals, int width) {
    // A finite double in fixed notation has at most 309 integer digits, so 400 bytes hold it with
    // a sign and six decimals.
    char buf[400];
    // +0.0 turns a negative zero into zero, so no "-0.00" appears.
    auto res =
        std::to_chars(buf, buf + sizeof buf, value + 0.0, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) throw std::runtime_error("cannot format a result value");
    Field(out, buf, res.ptr, width);
}

}  // namespace

std::string ResultLine(int nr, double xp, double yp, double zp, double dgtot) {
    // 16 bytes hold every digit and the sign of a 32-bit int.
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, nr);
    return ResultLine(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), xp, yp, zp,
                      dgtot);
}

std::string ResultLine(std::string_view name, double xp, double yp, double zp, double dgtot) {
    // A station far beyond any terrain keeps a finite correction even when its z + st
    // overflowed; no inf or nan may reach the file.
    const char* bad = !std::isfinite(xp)      ? "x"
                      : !std::isfinite(yp)    ? "y"
                      : !std::isfinite(zp)    ? "measuring point height z + st"
                      : !std::isfinite(dgtot) ? "correction"
                                              : nullptr;
    if (bad != nullptr) {
        throw std::range_error("The " + std::string(bad) + " of station " + std::string(name) +
                               " is not a finite number");
    }
    std::string out;
    out.reserve(64);
    // A name of "12" gets six blanks before it; 1234.5 becomes "   1234.50", seven characters
    // padded to ten.
    Field(out, name.data(), name.data() + name.size(), 8);
    out += '\t';
    FixedField(out, xp, 2, 10);
    out += '\t';
    FixedField(out, yp, 2, 10);
    out += '\t';
    FixedField(out, zp, 2, 10);
    out += '\t';
    // The correction alone keeps six decimals.
    FixedField(out, dgtot, 6, 10);
    out += "\r\n";
    return out;
}

ResultFile::ResultFile(const std::string& path) : path_(path) {
    f_ = std::fopen(path.c_str(), "wb");
    if (f_ == nullptr) Fail(KESTRUM_TRID("io-result-create"));
}

ResultFile::ResultFile(const std::string& path, std::size_t keep) : path_(path) {
    f_ = std::fopen(path.c_str(), "r+b");
    if (f_ == nullptr) Fail(KESTRUM_TRID("io-result-open"));
    // "r+b" leaves the position at the start, so after the cut the seek to the end is needed for
    // new lines to follow the kept bytes instead of overwriting them.
    if (::ftruncate(::fileno(f_), static_cast<off_t>(keep)) != 0 ||
        std::fseek(f_, 0, SEEK_END) != 0) {
        Fail(KESTRUM_TRID("io-result-cut"));
    }
}

ResultFile::~ResultFile() {
    if (f_ != nullptr) std::fclose(f_);
}

void ResultFile::WriteLine(const std::string& line) {
    if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() || std::fflush(f_) != 0) {
        Fail(KESTRUM_TRID("io-result-write"));
    }
}

void ResultFile::Close() {
    if (f_ == nullptr) return;
    const int rc = std::fclose(f_);
    // Cleared before Fail may raise, so the destructor does not close the handle a second time.
    f_ = nullptr;
    if (rc != 0) Fail(KESTRUM_TRID("io-result-close"));
}

void ResultFile::Fail(const char* id) {
    // errno is read first, since building the message could change it.
    const int e = errno;
    throw PhraseError({Phrase(id, {path_, std::strerror(e)})});
}

}  // namespace kestrum
