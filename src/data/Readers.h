// Readers of the station file and the terrain point file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Phrase.h"
#include "data/Typy.h"

namespace kestrum {

// Where and why a file was refused, for the detail line under the run's message.
struct ReadError {
    std::size_t line = 0;  // 1-based; 0 when the file could not be opened or read
    std::string text;      // the offending token or line, cut to a readable length
    Phrase reason;         // why, short
    // The detail line: where, what and why.
    Detail Describe() const;
};

// What the stations bring besides their five numbers: the names as written and, from a
// table with a g column, the observed gravity.
struct StationExtras {
    bool table = false;              // read from a table with a header
    std::vector<std::string> names;  // per station; the number's text in the station file
    bool hasGravity = false;         // the table has a g column
    std::vector<std::optional<double>> gravity;  // mGal, per station when hasGravity
};

// Empties the list, then reads the stations. A file whose first line opens with a whole
// number is the station file, one station per line: nr x y z st. Otherwise it is a table
// whose first line (after blank and "#" lines) names the columns: station, x, y, z, st and
// an optional g (other spellings in StationColumnRole), separated by tabs, semicolons,
// commas or else blanks; its stations are numbered 1, 2, ... in nr and named in extras.
// Returns false (and fills err) when the file cannot be read, a value is malformed, a line
// is short, the header is missing or lacks a column, or a name is taken twice.
bool WczytajPlikPomiarowy(const std::string& path, TListaMoja<TDanePunktu>& ListaPunktow,
                          ReadError* err = nullptr, StationExtras* extras = nullptr);

// The same from text in memory.
bool ReadStationText(const std::string& data, TListaMoja<TDanePunktu>& ListaPunktow,
                     ReadError* err = nullptr, StationExtras* extras = nullptr);

// The column of a station table a header name stands for (ignoring case): 0 station, 1 x,
// 2 y, 3 z, 4 st, 5 g; -1 for a column the reader passes over.
int StationColumnRole(std::string_view name);

// Empties the list, then reads one terrain point per line: x y z.
bool WczytajPlikTerenowy(const std::string& path, TListaMoja<TTripleDouble>& ListaPunktowTeren,
                         ReadError* err = nullptr);

// Text from a file as it may appear in a message: control characters replaced, cut to a
// readable length.
std::string ShownText(std::string_view text);

// Whole-file read into memory; false when the path cannot be opened or read as a file.
bool ReadWholeFile(const std::string& path, std::string& contents, Phrase& reason);

}  // namespace kestrum
