/*
 * Tests the station-file, terrain-file and station-table readers. Most tests write text into a
 * temporary folder and read it back, while the table tests pass text straight to ReadStationText.
 * Each table-driven test loops over its cases under SCOPED_TRACE, so a failure names its case. The
 * Stations and Points helpers turn reader lists into vectors that compare as a whole. Failures are
 * checked through ReadError's line, text, reason and Describe, with Describe's output passed
 * through Polish before it is compared. Separate tests cover missing paths, an unreadable file, a
 * comma-decimal C locale and the counts of the sample surveys.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "common/Lists.h"
#include "common/Said.h"
#include "common/Surveys.h"
#include "common/TempDir.h"
#include "data/Readers.h"

namespace kestrum {
namespace {

using testing::TempDir;

// Holds the five fields of a TDanePunktu, and the defaulted == lets EXPECT_EQ compare whole
// vectors of stations rather than field by field.
struct Station {
    int nr;
    double x, y, z, st;
    bool operator==(const Station&) const = default;
};

// Copies the records in index order, because the expected vectors are compared element by element,
// so order is part of what each case checks.
std::vector<Station> Stations(const TListaMoja<TDanePunktu>& l) {
    std::vector<Station> out;
    for (int i = 0; i < l.Count(); ++i)
        out.push_back({l[i].nr, l[i].x, l[i].y, l[i].z, l[i].st});
    return out;
}

using testing::Points;

// One row of ReadingRules: the stations vector is checked only when ok is true, and errorLine only
// when ok is false.
struct StationCase {
    const char* name;
    std::string text;
    bool ok;
    std::vector<Station> stations;  // expected when ok
    std::size_t errorLine;          // expected when not ok
};

// Each case isolates one rule of the blank-separated station format: five numbers per line, an
// integer station number, dot decimals only, finite values, and extra text after the fifth value
// ignored.
TEST(StationReaderTest, ReadingRules) {
    const std::vector<StationCase> cases = {
        {"empty file", "", true, {}, 0},
        {"blank lines only", "\n\r\n  \t\n\n", true, {}, 0},
        {"trailing text ignored", "7 10.5 20 300 1.2 note\n", true, {{7, 10.5, 20, 300, 1.2}}, 0},
        {"extra columns ignored",
         "7 1 2 3 4 5 6 7\n8 1 2 3 4\n",
         true,
         {{7, 1, 2, 3, 4}, {8, 1, 2, 3, 4}},
         0},
        {"last line without line end",
         "1 1 2 3 4\n2 5 6 7 8",
         true,
         {{1, 1, 2, 3, 4}, {2, 5, 6, 7, 8}},
         0},
        {"exponent and signs", "-3 1.5E2 -3 +2.5e-1 1e0\n", true, {{-3, 150, -3, 0.25, 1}}, 0},
        {"tabs and blank lines between records",
         "\n\t1\t1\t2\t3\t4\n\n\n2 5 6 7 8\n",
         true,
         {{1, 1, 2, 3, 4}, {2, 5, 6, 7, 8}},
         0},
        {"point without digits after it", "1 1. .5 3 4\n", true, {{1, 1, 0.5, 3, 4}}, 0},
        {"utf-8 byte order mark",
         "\xEF\xBB\xBF"
         "1 1 2 3 4\n",
         true,
         {{1, 1, 2, 3, 4}},
         0},
        {"decimal comma", "1 2,5 3 4 5\n", false, {}, 1},
        {"fractional station number", "1 1 2 3 4\n12.0 1 2 3 4\n", false, {}, 2},
        // "nr x y z st" now opens a station table; a header it cannot read is still refused.
        {"header line", "numer x y z st\n1 1 2 3 4\n", false, {}, 1},
        {"four numbers on a line", "1 1 2 3\n2 5 6 7 8\n", false, {}, 1},
        {"short last line", "1 1 2 3 4\n\n9 100 200", false, {}, 3},
        {"short last line with line end", "9 100 200\n", false, {}, 1},
        {"letter inside number", "1 1 2x 3 4\n", false, {}, 1},
        {"nan", "1 nan 2 3 4\n", false, {}, 1},
        {"inf", "1 1 inf 3 4\n", false, {}, 1},
        {"infinity with sign", "1 1 2 -infinity 4\n", false, {}, 1},
        {"overflowing real", "1 1 2 3 1e400\n", false, {}, 1},
        {"station number beyond 32 bits", "2147483648 1 2 3 4\n", false, {}, 1},
        {"largest station number", "2147483647 1 2 3 4\n", true, {{2147483647, 1, 2, 3, 4}}, 0},
        {"hexadecimal", "1 0x10 2 3 4\n", false, {}, 1},
        {"double sign", "1 --1 2 3 4\n", false, {}, 1},
        {"lone sign", "1 - 2 3 4\n", false, {}, 1},
    };
    // One folder serves every case, and each case rewrites the same stations.txt, so each read
    // sees only that case's text.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("stations.txt", c.text);
        TListaMoja<TDanePunktu> list;
        // Because expected lists never contain station 99, this record shows that the reader
        // clears the list first; for example, "empty file" expects an empty list even though one
        // record was already there.
        list.Add(TDanePunktu{99, 0, 0, 0, 0});  // a leftover of an earlier run
        ReadError err;
        // The error is passed by pointer here, while other tests pass nullptr or leave it out on
        // reads that are expected to succeed.
        const bool ok = WczytajPlikPomiarowy(path, list, &err);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(Stations(list), c.stations);
        } else {
            EXPECT_EQ(err.line, c.errorLine) << kestrum::testing::Polish(err.Describe());
            // Every refusal must carry a non-empty reason, whatever its line.
            EXPECT_FALSE(kestrum::testing::Polish(err.reason).empty());
        }
    }
}

TEST(StationReaderTest, FailureKeepsTheRecordsBeforeItAndNamesTheToken) {
    TempDir dir;
    const std::string path = dir.Write("s.txt", "1 1 2 3 4\n2 5 6 7 8\n3 1 2,5 3 4\n4 1 2 3 4\n");
    TListaMoja<TDanePunktu> list;
    ReadError err;
    ASSERT_FALSE(WczytajPlikPomiarowy(path, list, &err));
    // Clearing happens only before reading, so a failure keeps the records read up to that point
    // instead of emptying the list again.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(err.line, 3u);
    EXPECT_EQ(err.text, "2,5");
    EXPECT_EQ(kestrum::testing::Polish(err.Describe()),
              "wiersz 3: \"2,5\": to nie jest poprawna liczba");
}

TEST(StationReaderTest, ShortLineNamesTheLine) {
    TempDir dir;
    // The file uses CRLF line ends, and err.text is expected without the trailing carriage return,
    // so the line end is trimmed before the line is quoted.
    const std::string path = dir.Write("s.txt", "1 1 2 3 4\r\n9 100 200\r\n");
    TListaMoja<TDanePunktu> list;
    ReadError err;
    ASSERT_FALSE(WczytajPlikPomiarowy(path, list, &err));
    EXPECT_EQ(err.line, 2u);
    EXPECT_EQ(err.text, "9 100 200");
    EXPECT_EQ(list.Count(), 1);
}

// Station tables: what each good table gives, and the line and reason of each bad one.
TEST(StationTableTest, GoodTables) {
    // Combines a station's name from the extras with its list coordinates and its gravity value,
    // which may be absent.
    struct Named {
        std::string name;
        double x, y, z, st;
        std::optional<double> g;
        bool operator==(const Named&) const = default;
    };
    struct Case {
        const char* what;
        std::string text;
        bool hasGravity;
        std::vector<Named> stations;
    };
    // In the semicolon case the header order is name, height, easting, northing, tripod, so the
    // row "12,5;10;20" gives z=12.5, x=10, y=20; an empty g field in row A1 gives nullopt while
    // hasGravity stays true.
    const std::vector<Case> cases = {
        {"comma, our names",
         "station,x,y,z,st,g\nK-12,100.5,200,300,1.2,981234.5\nA1,1,2,3,0,\n",
         true,
         {{"K-12", 100.5, 200, 300, 1.2, 981234.5}, {"A1", 1, 2, 3, 0, std::nullopt}}},
        {"semicolon, other order and spellings, decimal comma, comments",
         "# survey 2024\nNazwa;Height;Easting;Northing;Statyw\n\n# first\nP 1;12,5;10;20;1,25\r\n",
         false,
         {{"P 1", 10, 20, 12.5, 1.25, std::nullopt}}},
        {"tab with an unknown column and quotes",
         "ID\tnote\tX\tY\tZ\tST\tgravity\n\"7\"\tfine, dry\t1e3\t-2\t0\t1\t980000\n",
         true,
         {{"7", 1000, -2, 0, 1, 980000}}},
        {"blanks",
         "  station x y z st\n  007   1 2 3 4\n",
         false,
         {{"007", 1, 2, 3, 4, std::nullopt}}},
        {"header alone", "station,x,y,z,st\n", false, {}},
        {"the station file's columns named",
         "nr x y z st\n1 1 2 3 4\n",
         false,
         {{"1", 1, 2, 3, 4, std::nullopt}}},
        {"quoted comma in a name",
         "station,x,y,z,st\n\"A, \"\"b\"\"\",1,2,3,4\n",
         false,
         {{"A, \"b\"", 1, 2, 3, 4, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TListaMoja<TDanePunktu> list;
        StationExtras extras;
        ReadError err;
        // The text goes straight to the reader without a file, so these cases need no temporary
        // folder.
        ASSERT_TRUE(ReadStationText(c.text, list, &err, &extras))
            << kestrum::testing::Polish(err.Describe());
        EXPECT_TRUE(extras.table);
        EXPECT_EQ(extras.hasGravity, c.hasGravity);
        ASSERT_EQ(list.Count(), static_cast<int>(c.stations.size()));
        ASSERT_EQ(extras.names.size(), c.stations.size());
        // The gravity vector has one entry per station when the header has a g column, and is
        // empty otherwise.
        EXPECT_EQ(extras.gravity.size(), c.hasGravity ? c.stations.size() : 0u);
        for (int i = 0; i < list.Count(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            // Gravity is indexed only when hasGravity is true, because otherwise the vector is
            // empty and indexing it would run past its end.
            const Named got{extras.names[k], list[i].x,
                            list[i].y,       list[i].z,
                            list[i].st,      c.hasGravity ? extras.gravity[k] : std::nullopt};
            EXPECT_EQ(got, c.stations[k]) << "station " << i;
            // Table rows are numbered 1, 2, 3 in file order whatever their names are, so "007"
            // still gets nr 1.
            EXPECT_EQ(list[i].nr, i + 1);  // numbered in file order
        }
    }
}

TEST(StationTableTest, BadTablesNameTheLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"no header, commas", "K1,1,2,3,4\n",
         "wiersz 1: \"K1,1,2,3,4\": tabela stacji nie ma w pierwszym wierszu nagłówka z "
         "nazwami kolumn (station, x, y, z, st, g)"},
        {"no header after a comment", "# a\nK1;1;2;3;4\n",
         "wiersz 2: \"K1;1;2;3;4\": tabela stacji nie ma w pierwszym wierszu nagłówka z "
         "nazwami kolumn (station, x, y, z, st, g)"},
        {"missing st", "station,x,y,z,g\nA,1,2,3,4\n",
         "wiersz 1: \"station,x,y,z,g\": w nagłówku tabeli stacji brak kolumny st"},
        {"column twice", "\nstation,x,y,z,st,easting\n",
         "wiersz 2: \"station,x,y,z,st,easting\": kolumna x występuje w nagłówku dwa razy (x, "
         "easting)"},
        {"duplicate name", "station,x,y,z,st\nA,1,2,3,4\n# c\nB,1,2,3,4\nA,5,6,7,8\n",
         "wiersz 5: \"A\": nazwa stacji powtórzona (pierwszy raz w wierszu 2)"},
        {"short row", "station,x,y,z,st\nA,1,2,3\n",
         "wiersz 2: \"A,1,2,3\": wiersz nie ma pola kolumny st"},
        {"empty name", "station,x,y,z,st\n,1,2,3,4\n", "wiersz 2: \",1,2,3,4\": brak nazwy stacji"},
        {"bad number", "station;x;y;z;st\nA;1;2;x3;4\n",
         "wiersz 2: \"x3\": to nie jest poprawna liczba"},
        {"gravity out of range", "station,x,y,z,st,g\nA,1,2,3,4,9.8e5\nB,1,2,3,4,1e999\n",
         "wiersz 3: \"1e999\": to nie jest poprawna liczba"},
        {"blank-separated names without header: the station file's refusal", "K1 1 2 3 4\n",
         "wiersz 1: \"K1\": to nie jest poprawny numer punktu pomiarowego"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TListaMoja<TDanePunktu> list;
        StationExtras extras;
        ReadError err;
        // Only the message is checked on refusal; the contents of list and extras are not.
        ASSERT_FALSE(ReadStationText(c.text, list, &err, &extras));
        EXPECT_EQ(kestrum::testing::Polish(err.Describe()), c.detail);
    }
}

// The station file keeps its reading, and its numbers become the names as they are printed.
TEST(StationTableTest, StationFileNamesAreItsNumbers) {
    TListaMoja<TDanePunktu> list;
    StationExtras extras;
    // Blank-separated text without a header is read as a station file: the words after the fifth
    // value are ignored, and a null error pointer is accepted when the read succeeds.
    ASSERT_TRUE(ReadStationText("007 1 2 3 4 x y z\n-5 1 2 3 4\n", list, nullptr, &extras));
    EXPECT_FALSE(extras.table);
    EXPECT_FALSE(extras.hasGravity);
    // Names are the parsed numbers as printed, so "007" becomes "7" and "-5" keeps its sign.
    EXPECT_EQ(extras.names, (std::vector<std::string>{"7", "-5"}));
    EXPECT_EQ(list[0].nr, 7);
}

TEST(StationTableTest, ColumnSpellings) {
    // Roles are 0 name, 1 x, 2 y, 3 z, 4 st, 5 g and -1 unknown. Case and surrounding blanks do
    // not matter (" nr " gives 0), but only whole names match ("gx" and "stations" give -1).
    const std::vector<std::pair<const char*, int>> cases = {
        {"Station", 0},  {"NAZWA", 0},  {" nr ", 0},   {"x", 1},  {"Easting", 1},
        {"northing", 2}, {"Z", 3},      {"height", 3}, {"st", 4}, {"statyw", 4},
        {"g", 5},        {"g_mgal", 5}, {"gx", -1},    {"", -1},  {"stations", -1}};
    for (const auto& [name, role] : cases)
        EXPECT_EQ(StationColumnRole(name), role) << name;
}

// Expected terrain points are stored as x, y, z arrays so they compare directly with the output of
// Points.
struct TerrainCase {
    const char* name;
    std::string text;
    bool ok;
    std::vector<std::array<double, 3>> points;
    std::size_t errorLine;
};

TEST(TerrainReaderTest, ReadingRules) {
    const std::vector<TerrainCase> cases = {
        {"empty", "", true, {}, 0},
        {"three points with remarks",
         "1 2 3 a\n4 5 6\n7 8 9 10 11\n",
         true,
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
         0},
        {"large map coordinates keep every digit",
         "487310.5 5823906.25 119.81\n",
         true,
         {{487310.5, 5823906.25, 119.81}},
         0},
        {"control characters separate values", "1\v2\f3\n", true, {{1, 2, 3}}, 0},
        {"two numbers", "1 2 3\n4 5\n", false, {}, 2},
        {"values run over a line end", "1 2\n3 4 5\n", false, {}, 1},
        {"decimal comma", "1 2 3\n4,5 6 7\n", false, {}, 2},
        {"word", "\n\nx y z\n", false, {}, 3},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("t.txt", c.text);
        TListaMoja<TTripleDouble> list;
        ReadError err;
        EXPECT_EQ(WczytajPlikTerenowy(path, list, &err), c.ok);
        if (c.ok) {
            EXPECT_EQ(Points(list), c.points);
        } else {
            EXPECT_EQ(err.line, c.errorLine) << kestrum::testing::Polish(err.Describe());
        }
    }
}

TEST(TerrainReaderTest, WindowsAndUnixLineEndsGiveTheSameRecords) {
    TempDir dir;
    std::string unix_text, dos_text;
    // For i=999 the line is "999.25 1998 -5e-1 remark", since 999 % 7 is 5; that gives the x and z
    // checked below.
    for (int i = 0; i < 1000; ++i) {
        const std::string line = std::to_string(i) + ".25 " + std::to_string(2 * i) + " -" +
                                 std::to_string(i % 7) + "e-1 remark";
        unix_text += line + "\n";
        dos_text += line + "\r\n";
    }
    TListaMoja<TTripleDouble> a, b;
    ASSERT_TRUE(WczytajPlikTerenowy(dir.Write("u.txt", unix_text), a));
    ASSERT_TRUE(WczytajPlikTerenowy(dir.Write("d.txt", dos_text), b));
    EXPECT_EQ(a.Count(), 1000);
    // Apart from the carriage returns, both texts are identical, so every record must match
    // exactly.
    EXPECT_EQ(Points(a), Points(b));
    EXPECT_EQ(a[999].x, 999.25);
    EXPECT_EQ(a[999].z, -0.5);
}

TEST(ReaderFileTest, MissingFileOrFolderIsRefused) {
    TempDir dir;
    TListaMoja<TTripleDouble> t;
    t.Add(TTripleDouble{1, 2, 3});
    ReadError err;
    EXPECT_FALSE(WczytajPlikTerenowy(dir.File("missing.txt"), t, &err));
    EXPECT_EQ(t.Count(), 0);  // emptied before the file is opened
    EXPECT_EQ(err.line, 0u);
    EXPECT_FALSE(WczytajPlikTerenowy(dir.Path().string(), t, &err));
    EXPECT_EQ(kestrum::testing::Polish(err.reason), "to folder, nie plik");
    EXPECT_EQ(kestrum::testing::Polish(err.Describe()),
              dir.Path().string() + ": to folder, nie plik");
    TListaMoja<TDanePunktu> s;
    // The station reader refuses a missing file in the same way as the terrain reader.
    EXPECT_FALSE(WczytajPlikPomiarowy(dir.File("missing.txt"), s, &err));
}

TEST(ReaderFileTest, DetailLines) {
    struct Case {
        const char* name;
        bool stations;  // else terrain points
        std::string text;
        std::string detail;
    };
    // In "terrain line short", the tab in the quoted line is expected to appear as "?" in
    // Describe's output.
    const std::vector<Case> cases = {
        {"station number", true, "1 1 2 3 4\n1.5 1 2 3 4\n",
         "wiersz 2: \"1.5\": to nie jest poprawny numer punktu pomiarowego"},
        {"station value", true, "7 1 2 3 x\n", "wiersz 1: \"x\": to nie jest poprawna liczba"},
        {"station line short", true, "\n\n9 100 200\n",
         "wiersz 3: \"9 100 200\": wiersz zawiera 3 z 5 wartości"},
        {"terrain value", false, "1 2 3\n4 5 1e999\n",
         "wiersz 2: \"1e999\": to nie jest poprawna liczba"},
        {"terrain line short", false, "1 2 3\n4\t5\r\n",
         "wiersz 2: \"4?5\": wiersz zawiera 2 z 3 wartości"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("f.txt", c.text);
        ReadError err;
        TListaMoja<TDanePunktu> s;
        TListaMoja<TTripleDouble> t;
        ASSERT_FALSE(c.stations ? WczytajPlikPomiarowy(path, s, &err)
                                : WczytajPlikTerenowy(path, t, &err));
        EXPECT_EQ(kestrum::testing::Polish(err.Describe()), c.detail);
    }
}

// A file that opens but cannot be read: the process's own memory from address 0.
TEST(ReaderFileTest, ReadErrorIsReported) {
    // The test is skipped on systems without this special file.
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
    TListaMoja<TTripleDouble> t;
    ReadError err;
    ASSERT_FALSE(WczytajPlikTerenowy("/proc/self/mem", t, &err));
    EXPECT_EQ(err.line, 0u);
    EXPECT_EQ(kestrum::testing::Polish(err.Describe()), "/proc/self/mem: błąd odczytu");
}

// Qt switches the C locale to the user's when the application starts; a comma-decimal
// locale must not change how the files are read.
TEST(ReaderLocaleTest, CommaDecimalLocaleDoesNotChangeFileNumbers) {
    // Locale names vary between systems, so several spellings are tried and the first one
    // setlocale accepts is used.
    const char* chosen = nullptr;
    for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no comma-decimal locale installed";
    // The test only runs on if the chosen locale really uses a comma as its decimal point.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    TempDir dir;
    TListaMoja<TDanePunktu> s;
    const bool dotOk = WczytajPlikPomiarowy(dir.Write("a.txt", "5 2.5 1e3 -0.125 1.2\n"), s);
    const bool commaOk = WczytajPlikPomiarowy(dir.Write("b.txt", "5 2,5 1 1 1\n"), s);
    // The C locale is restored before any ASSERT below can end the test early, so later tests do
    // not run under a comma locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(dotOk);
    // A comma is refused even when the locale itself uses one.
    EXPECT_FALSE(commaOk);
    TListaMoja<TDanePunktu> again;
    // The file is read again under the C locale with exact comparisons, and 1e3 must give exactly
    // 1000.
    ASSERT_TRUE(WczytajPlikPomiarowy(dir.File("a.txt"), again));
    EXPECT_EQ(again[0].x, 2.5);
    EXPECT_EQ(again[0].y, 1000.0);
    EXPECT_EQ(again[0].z, -0.125);
}

// Expected counts, first station and last terrain point for one sample survey.
struct SurveyCounts {
    const char* name;
    int stations;
    int points;
    TDanePunktu firstStation;
    TTripleDouble lastPoint;
};

TEST(SampleSurveyTest, ReadersTakeTheSampleSurveys) {
    const std::vector<SurveyCounts> surveys = {
        {"small",
         20,
         5307,
         {101, 1756631.896, 5914335.704, 122.686, 1.0},
         {1757112.25, 5915098.75, 0}},
        {"medium",
         200,
         80601,
         {1001, 488181.760, 5824267.170, 147.692, 1.0},
         {488310.5, 5824406.25, 0}},
    };
    for (const auto& s : surveys) {
        SCOPED_TRACE(s.name);
        // The counts belong to each survey: a stand-in cannot be checked against them.
        if (std::string(s.name) != "small" && !testing::IsSharedSurvey(s.name)) continue;
        // Each survey folder is expected to hold stations.txt, terrain.txt and
        // terrain_scattered.txt.
        const std::filesystem::path dir = testing::SampleSurvey(s.name);
        TListaMoja<TDanePunktu> st;
        TListaMoja<TTripleDouble> te, sc;
        ReadError err;
        ASSERT_TRUE(WczytajPlikPomiarowy((dir / "stations.txt").string(), st, &err))
            << kestrum::testing::Polish(err.Describe());
        ASSERT_TRUE(WczytajPlikTerenowy((dir / "terrain.txt").string(), te, &err))
            << kestrum::testing::Polish(err.Describe());
        ASSERT_TRUE(WczytajPlikTerenowy((dir / "terrain_scattered.txt").string(), sc, &err))
            << kestrum::testing::Polish(err.Describe());
        EXPECT_EQ(st.Count(), s.stations);
        EXPECT_EQ(te.Count(), s.points);
        // The scattered terrain file is expected to hold as many points as the regular one.
        EXPECT_EQ(sc.Count(), s.points);
        EXPECT_EQ(st[0].nr, s.firstStation.nr);
        EXPECT_EQ(st[0].x, s.firstStation.x);
        EXPECT_EQ(st[0].y, s.firstStation.y);
        EXPECT_EQ(st[0].z, s.firstStation.z);
        EXPECT_EQ(st[0].st, s.firstStation.st);
        // Only x and y of the last terrain point are compared; its z is not checked.
        EXPECT_EQ(te[te.Count() - 1].x, s.lastPoint.x);
        EXPECT_EQ(te[te.Count() - 1].y, s.lastPoint.y);
        for (int i = 0; i < st.Count(); ++i) {
            // Every station in the samples must have a tripod height of exactly 1.0 or 1.2.
            EXPECT_TRUE(st[i].st == 1.0 || st[i].st == 1.2) << i;
        }
    }
}

}  // namespace
}  // namespace kestrum
