#include "data/Readers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "data/TextCursor.h"
#include "data/TextNumbers.h"

namespace kestrum {

namespace {

// Reads records of nvalues tokens, one record per line; blank lines are skipped and text
// behind the last value is ignored. onRecord(tokens, line) parses the tokens and returns
// false for a malformed one, having filled err itself.
template <class OnRecord>
bool ReadRecords(const std::string& data, int nvalues, ReadError* err, OnRecord onRecord) {
    TextCursor text(data);
    std::string_view tokens[5];
    while (text.NextToken(tokens[0])) {
        for (int k = 1; k < nvalues; ++k) {
            if (!text.NextTokenOnLine(tokens[k])) {
                FillReadError(err, text.Line(), text.LineAt(tokens[0].data()),
                              "wiersz zawiera " + std::to_string(k) + " z " +
                                  std::to_string(nvalues) + " wartości");
                return false;
            }
        }
        if (!onRecord(tokens, text.Line())) return false;
        text.SkipLine();
    }
    return true;
}

constexpr const char* kNotANumber = "to nie jest poprawna liczba";
constexpr const char* kNotAStationNumber = "to nie jest poprawny numer punktu pomiarowego";

bool BadNumber(ReadError* err, std::size_t line, std::string_view token, const char* reason) {
    FillReadError(err, line, token, reason);
    return false;
}

}  // namespace

std::string ShownText(std::string_view text) {
    constexpr std::size_t kMaxShown = 80;
    std::string s;
    for (char c : text.substr(0, kMaxShown)) {
        // Keep the detail line printable whatever the file holds.
        s += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
    }
    if (text.size() > kMaxShown) s += "...";
    return s;
}

std::string ReadError::Describe() const {
    if (line == 0) return reason.empty() ? text : text + ": " + reason;
    return "wiersz " + std::to_string(line) + ": \"" + text + "\": " + reason;
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::string& reason) {
    contents.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        reason = "to folder, nie plik";
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        long size = std::ftell(f.get());
        if (size > 0) contents.reserve(static_cast<std::size_t>(size));
        std::rewind(f.get());
    }
    char buf[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        contents.append(buf, n);
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get())) {
        reason = "błąd odczytu";
        return false;
    }
    return true;
}

bool WczytajPlikPomiarowy(const std::string& path, TListaMoja<TDanePunktu>& ListaPunktow,
                          ReadError* err) {
    ListaPunktow.Clear();
    std::string data, reason;
    if (!ReadWholeFile(path, data, reason)) {
        FillReadError(err, 0, path, reason);
        return false;
    }
    return ReadRecords(data, 5, err, [&](const std::string_view* t, std::size_t line) {
        TDanePunktu d{};
        if (!ParseIntToken(t[0], d.nr)) return BadNumber(err, line, t[0], kNotAStationNumber);
        if (!ParseRealToken(t[1], d.x)) return BadNumber(err, line, t[1], kNotANumber);
        if (!ParseRealToken(t[2], d.y)) return BadNumber(err, line, t[2], kNotANumber);
        if (!ParseRealToken(t[3], d.z)) return BadNumber(err, line, t[3], kNotANumber);
        if (!ParseRealToken(t[4], d.st)) return BadNumber(err, line, t[4], kNotANumber);
        ListaPunktow.Add(d);
        return true;
    });
}

bool WczytajPlikTerenowy(const std::string& path, TListaMoja<TTripleDouble>& ListaPunktowTeren,
                         ReadError* err) {
    ListaPunktowTeren.Clear();
    std::string data, reason;
    if (!ReadWholeFile(path, data, reason)) {
        FillReadError(err, 0, path, reason);
        return false;
    }
    // About 25 bytes a point in typical files; a fair guess saves the list regrowing.
    ListaPunktowTeren.Reserve(static_cast<int>(std::min<std::size_t>(data.size() / 24, 1u << 26)));
    return ReadRecords(data, 3, err, [&](const std::string_view* t, std::size_t line) {
        TTripleDouble v{};
        if (!ParseRealToken(t[0], v.x)) return BadNumber(err, line, t[0], kNotANumber);
        if (!ParseRealToken(t[1], v.y)) return BadNumber(err, line, t[1], kNotANumber);
        if (!ParseRealToken(t[2], v.z)) return BadNumber(err, line, t[2], kNotANumber);
        ListaPunktowTeren.Add(v);
        return true;
    });
}

}  // namespace kestrum
