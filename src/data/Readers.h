// Readers of the station file and the terrain point file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum {

// Where and why a file was refused, for the detail line under the run's message.
struct ReadError {
    std::size_t line = 0;  // 1-based; 0 when the file could not be opened or read
    std::string text;      // the offending token or line, cut to a readable length
    std::string reason;    // short explanation in Polish (UTF-8)
    std::string Describe() const;
};

// Empties the list, then reads one station per line: nr x y z st. Returns false (and
// fills err) when the file cannot be read, a value is malformed or a line is short.
bool WczytajPlikPomiarowy(const std::string& path, TListaMoja<TDanePunktu>& ListaPunktow,
                          ReadError* err = nullptr);

// Empties the list, then reads one terrain point per line: x y z.
bool WczytajPlikTerenowy(const std::string& path, TListaMoja<TTripleDouble>& ListaPunktowTeren,
                         ReadError* err = nullptr);

// Text from a file as it may appear in a message: control characters replaced, cut to a
// readable length.
std::string ShownText(std::string_view text);

// Whole-file read into memory; false when the path cannot be opened or read as a file.
bool ReadWholeFile(const std::string& path, std::string& contents, std::string& reason);

}  // namespace kestrum
