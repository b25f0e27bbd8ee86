/*
 * Reads station and terrain point files from text into lists, reporting each refusal through
 * FillReadError as a ReadError with a line, the offending text and a Phrase reason. A file is
 * first loaded whole by ReadWholeFile, then parsed from memory with TextCursor. Station text takes
 * one of two paths: when its first token is not a whole number, ReadStationTable tries a table
 * with a header of named columns; otherwise, or when a blank-separated file has no names,
 * ReadRecords reads five-token lines. Terrain files are three-token lines of x, y, z.
 */
#include "data/Readers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>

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
    // Five slots cover the widest record, the station file's five values, so nvalues must not
    // exceed 5.
    std::string_view tokens[5];
    while (text.NextToken(tokens[0])) {
        for (int k = 1; k < nvalues; ++k) {
            if (!text.NextTokenOnLine(tokens[k])) {
                // The error quotes the whole line where the record began and how many values it
                // held; for "12 3.5" with nvalues 5 the loop stops at k = 2 and reports 2 of 5.
                FillReadError(err, text.Line(), text.LineAt(tokens[0].data()),
                              Phrase(KESTRUM_TRID("read-short-line"),
                                     {std::to_string(k), std::to_string(nvalues)}));
                return false;
            }
        }
        if (!onRecord(tokens, text.Line())) return false;
        // Anything after the last value on the line is dropped here, so the next record starts on
        // the next line.
        text.SkipLine();
    }
    return true;
}

constexpr const char* kNotANumber = KESTRUM_TRID("read-not-a-number");
constexpr const char* kNotAStationNumber = KESTRUM_TRID("read-not-a-station-number");

// Returns false so a record callback can refuse in a single return statement.
bool BadNumber(ReadError* err, std::size_t line, std::string_view token, const char* reason) {
    FillReadError(err, line, token, Phrase(reason));
    return false;
}

// Indexed by role: 0 the name, 1 to 4 x, y, z and instrument height, 5 gravity; kRoles must match
// its length.
constexpr const char* kRoleNames[] = {"station", "x", "y", "z", "st", "g"};
constexpr int kRoles = 6;

// '\r' counts as blank, so lines ending in CRLF trim the same as LF lines.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Lowers ASCII letters only, whatever the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The fields of one table line, by the separator or, when it is ' ', by runs of blanks. A
// field in double quotes may hold the separator; "" in it stands for one quote.
std::vector<std::string> SplitFields(std::string_view line, char sep) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    // With blanks as separator, leading blanks are skipped and a line of only blanks gives no
    // fields.
    if (sep == ' ') {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i == n) return fields;
    }
    for (;;) {
        std::string field;
        // Blanks before a field are skipped, but a tab stops this loop when the tab is itself the
        // separator.
        while (i < n && line[i] != sep && IsBlank(line[i]))
            ++i;
        if (i < n && line[i] == '"') {
            for (++i; i < n; ++i) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    field += line[i];
                }
            }
            // Text after the closing quote, up to the separator, is appended to the quoted part.
            while (i < n && line[i] != sep && !(sep == ' ' && IsBlank(line[i])))
                field += line[i++];
        } else {
            while (i < n && line[i] != sep && !(sep == ' ' && IsBlank(line[i])))
                field += line[i++];
        }
        // Trimming applies to every field, quoted or not.
        fields.emplace_back(Trimmed(field));
        if (sep == ' ')
            while (i < n && IsBlank(line[i]))
                ++i;
        if (i >= n) break;
        // A trailing separator adds one empty field: "a,\"b,c\"," splits into "a", "b,c" and "".
        if (sep != ' ') ++i;  // past the separator; a last empty field follows it
        if (i == n && sep != ' ') {
            fields.emplace_back();
            break;
        }
    }
    return fields;
}

// Tabs first: a tab-separated table may hold commas in its names or decimal commas.
char SeparatorOf(std::string_view header) {
    // The first of tab, semicolon and comma found anywhere in the header wins, so "name;x;y,z" is
    // split by ';'.
    for (char c : {'\t', ';', ','})
        if (header.find(c) != std::string_view::npos) return c;
    return ' ';
}

// A number of a table cell; where the separator is not the comma, a decimal comma is taken
// for the point, as spreadsheets in Polish write it.
bool ParseCell(std::string_view cell, char sep, double& value) {
    // Converted only when the cell has no point: with ';' as separator "1,5" reads as 1.5, while
    // "1,234.5" is passed on unchanged.
    if (sep != ',' && cell.find(',') != std::string_view::npos &&
        cell.find('.') == std::string_view::npos) {
        std::string s(cell);
        for (char& c : s)
            if (c == ',') c = '.';
        return ParseRealToken(s, value);
    }
    return ParseRealToken(cell, value);
}

// Lines that hold something: not blank, not a "#" comment. Returns false at the end.
bool NextTableLine(TextCursor& text, std::string_view& line, std::size_t& number) {
    while (!text.AtEnd()) {
        // The number is taken before RestOfLine moves on, so it is the number of the line
        // returned.
        number = text.Line();
        line = text.RestOfLine();
        const std::string_view t = Trimmed(line);
        if (!t.empty() && t.front() != '#') return true;
    }
    return false;
}

// NotATable lets the caller fall back to the five-token station reader instead of refusing.
enum class TableRead { Read, Refused, NotATable };

TableRead ReadStationTable(const std::string& data, TListaMoja<TDanePunktu>& ListaPunktow,
                           ReadError* err, StationExtras& extras) {
    // A refusal from here on.
    const auto Refuse = [err](std::size_t line, std::string_view text, Phrase reason) {
        FillReadError(err, line, text, std::move(reason));
        return TableRead::Refused;
    };
    TextCursor text(data);
    std::string_view line;
    std::size_t number = 0;
    // A file of only blank and comment lines reads as an empty station list.
    if (!NextTableLine(text, line, number)) return TableRead::Read;  // comments alone
    const char sep = SeparatorOf(line);
    const std::vector<std::string> header = SplitFields(line, sep);
    int column[kRoles];
    std::fill(std::begin(column), std::end(column), -1);
    bool named = false;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const int role = StationColumnRole(header[k]);
        if (role < 0) continue;
        named = true;
        // A role named twice is refused, citing both header names.
        if (column[role] >= 0) {
            return Refuse(number, line,
                          Phrase(KESTRUM_TRID("read-column-twice"),
                                 {kRoleNames[role], header[column[role]], header[k]}));
        }
        column[role] = static_cast<int>(k);
    }
    if (!named) {
        // No column names: a table's numbers, or the station file's with a bad first number.
        if (sep == ' ' || sep == '\t') return TableRead::NotATable;
        return Refuse(number, line, Phrase(KESTRUM_TRID("read-no-header")));
    }
    // Roles 0 to 4 are required; only gravity may be missing.
    for (int role = 0; role < 5; ++role) {
        if (column[role] < 0) {
            return Refuse(number, line, Phrase(KESTRUM_TRID("read-no-column"), {kRoleNames[role]}));
        }
    }
    extras.table = true;
    extras.hasGravity = column[5] >= 0;
    std::unordered_map<std::string, std::size_t> seen;
    while (NextTableLine(text, line, number)) {
        const std::vector<std::string> f = SplitFields(line, sep);
        for (int role = 0; role < kRoles; ++role) {
            // A missing gravity column keeps its index at -1, which always passes this check.
            if (column[role] >= static_cast<int>(f.size())) {
                return Refuse(number, line,
                              Phrase(KESTRUM_TRID("read-no-field"), {kRoleNames[role]}));
            }
        }
        const std::string& name = f[static_cast<std::size_t>(column[0])];
        if (name.empty()) return Refuse(number, line, Phrase(KESTRUM_TRID("read-no-name")));
        // seen keeps the line of each name's first use, which the refusal of a repeated name
        // cites.
        const auto [at, fresh] = seen.emplace(name, number);
        if (!fresh) {
            return Refuse(number, name,
                          Phrase(KESTRUM_TRID("read-name-twice"), {std::to_string(at->second)}));
        }
        TDanePunktu d{};
        // Station numbers count up from 1 in file order; a table carries no numbers of its own.
        d.nr = ListaPunktow.Count() + 1;
        // The order matches roles 1 to 4, hence values[role - 1].
        double* values[] = {&d.x, &d.y, &d.z, &d.st};
        for (int role = 1; role < 5; ++role) {
            const std::string& cell = f[static_cast<std::size_t>(column[role])];
            if (!ParseCell(cell, sep, *values[role - 1]))
                return Refuse(number, cell, Phrase(kNotANumber));
        }
        std::optional<double> g;
        if (extras.hasGravity) {
            const std::string& cell = f[static_cast<std::size_t>(column[5])];
            double v = 0;
            // An empty cell: no gravity observed there, the station's anomaly stays empty.
            if (!cell.empty()) {
                if (!ParseCell(cell, sep, v)) return Refuse(number, cell, Phrase(kNotANumber));
                g = v;
            }
        }
        ListaPunktow.Add(d);
        extras.names.push_back(name);
        // With gravity present, gravity stays parallel to names and to the list, holding an empty
        // entry where a cell was blank.
        if (extras.hasGravity) extras.gravity.push_back(g);
    }
    return TableRead::Read;
}

}  // namespace

int StationColumnRole(std::string_view name) {
    // Ours first, then the spellings surveyors' tables use for the same columns.
    static constexpr std::pair<const char*, int> kNames[] = {
        {"station", 0},
        {"stacja", 0},
        {"name", 0},
        {"nazwa", 0},
        {"nr", 0},
        {"id", 0},
        {"punkt", 0},
        {"point", 0},
        {"x", 1},
        {"easting", 1},
        {"y", 2},
        {"northing", 2},
        {"z", 3},
        {"height", 3},
        {"elevation", 3},
        {"wysokosc", 3},
        {"st", 4},
        {"statyw", 4},
        {"instrument_height", 4},
        {"g", 5},
        {"g_mgal", 5},
        {"gravity", 5},
        {"g_obs", 5},
        {"gobs", 5},
    };
    // Matching is exact in length and ignores ASCII case, so " Easting " gives 1 and "east" gives
    // -1.
    name = Trimmed(name);
    for (const auto& [known, role] : kNames) {
        const std::string_view k(known);
        if (k.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < k.size(); ++i)
            same = Lower(name[i]) == k[i];
        if (same) return role;
    }
    return -1;
}

std::string ShownText(std::string_view text) {
    // Shows at most 80 bytes, turns control bytes into '?', and marks a cut with "...".
    constexpr std::size_t kMaxShown = 80;
    std::string s;
    for (char c : text.substr(0, kMaxShown)) {
        // Keep the detail line printable whatever the file holds.
        s += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
    }
    if (text.size() > kMaxShown) s += "...";
    return s;
}

Detail ReadError::Describe() const {
    if (line == 0) {
        if (reason.Empty()) return {Phrase::Verbatim(text)};
        return {Phrase::Verbatim(text + ": "), reason};
    }
    return {Phrase(KESTRUM_TRID("read-at-line"), {std::to_string(line), text}), reason};
}

bool ReadWholeFile(const std::string& path, std::string& contents, Phrase& reason) {
    contents.clear();
    std::error_code ec;
    // A folder gets its own reason; if the check itself fails, ec is ignored and fopen reports
    // instead.
    if (std::filesystem::is_directory(path, ec)) {
        reason = Phrase(KESTRUM_TRID("read-folder"));
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        reason = Phrase::Verbatim(std::strerror(errno));
        return false;
    }
    // The size only sizes the buffer; if seeking fails the file is still read to its end.
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        long size = std::ftell(f.get());
        if (size > 0) contents.reserve(static_cast<std::size_t>(size));
        std::rewind(f.get());
    }
    char buf[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        contents.append(buf, n);
        // A short read ends the loop both at end of file and on error; ferror tells them apart.
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get())) {
        reason = Phrase(KESTRUM_TRID("read-failed"));
        return false;
    }
    return true;
}

bool WczytajPlikPomiarowy(const std::string& path, TListaMoja<TDanePunktu>& ListaPunktow,
                          ReadError* err, StationExtras* extras) {
    // Clearing first means a file that cannot be opened leaves the list and extras empty.
    ListaPunktow.Clear();
    if (extras != nullptr) *extras = {};
    std::string data;
    Phrase reason;
    if (!ReadWholeFile(path, data, reason)) {
        FillReadError(err, 0, path, reason);
        return false;
    }
    return ReadStationText(data, ListaPunktow, err, extras);
}

bool ReadStationText(const std::string& data, TListaMoja<TDanePunktu>& ListaPunktow, ReadError* err,
                     StationExtras* extras) {
    ListaPunktow.Clear();
    StationExtras local;
    // local stands in when the caller wants no extras, so the readers always have somewhere to
    // write.
    StationExtras& ex = extras != nullptr ? *extras : local;
    ex = {};
    {
        // A whole number first: the station file, read as it always was.
        TextCursor peek(data);
        std::string_view first;
        std::int32_t nr = 0;
        // Empty data skips the table and reads as no stations.
        if (peek.NextToken(first) && !ParseIntToken(first, nr)) {
            const TableRead read = ReadStationTable(data, ListaPunktow, err, ex);
            if (read == TableRead::Read) return true;
            if (read == TableRead::Refused) return false;
            // No header in a file of blank-separated fields: the station file's own refusal.
        }
    }
    const bool ok = ReadRecords(data, 5, err, [&](const std::string_view* t, std::size_t line) {
        TDanePunktu d{};
        if (!ParseIntToken(t[0], d.nr)) return BadNumber(err, line, t[0], kNotAStationNumber);
        if (!ParseRealToken(t[1], d.x)) return BadNumber(err, line, t[1], kNotANumber);
        if (!ParseRealToken(t[2], d.y)) return BadNumber(err, line, t[2], kNotANumber);
        if (!ParseRealToken(t[3], d.z)) return BadNumber(err, line, t[3], kNotANumber);
        if (!ParseRealToken(t[4], d.st)) return BadNumber(err, line, t[4], kNotANumber);
        ListaPunktow.Add(d);
        return true;
    });
    // Names are the station numbers as text, built even after a refused record, for the records
    // read before it.
    ex.names.reserve(static_cast<std::size_t>(ListaPunktow.Count()));
    for (int i = 0; i < ListaPunktow.Count(); ++i)
        ex.names.push_back(std::to_string(ListaPunktow[i].nr));
    return ok;
}

bool WczytajPlikTerenowy(const std::string& path, TListaMoja<TTripleDouble>& ListaPunktowTeren,
                         ReadError* err) {
    ListaPunktowTeren.Clear();
    std::string data;
    Phrase reason;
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
