/*
 * Tests the terrain-correction run end to end and its parts: the fixed-width result line, the
 * progress percentage, the plural forms of station counts, the per-station correction, and
 * Engine::Licz with a RecordingHost in place of the window. Each Survey writes a terrain file and
 * a station file into a fresh folder and fills the inputs. Licz checks them, builds or loads the
 * terrain, then writes one CR LF line per station while reporting statuses and progress to the
 * host. An Engine kept between calls reuses its terrain while CzyTriangulacja is set and nothing
 * that shaped the terrain has changed, so several tests call Licz twice on one Engine and rely on
 * that order.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/RecordingHost.h"
#include "common/SurveyFolder.h"
#include "common/TempDir.h"
#include "data/Readers.h"
#include "engine/Engine.h"
#include "engine/ResultFile.h"
#include "engine/StationLoop.h"
#include "engine/StationWriter.h"
#include "gravity/Constants.h"

namespace kestrum {
namespace {

using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;

// A gently sloping 21 x 21 grid of 10 m cells with a few stations on it.
std::string GridTerrain(double slope = 0.1) {
    std::ostringstream s;
    // Seventeen significant digits let the coordinates be read back exactly as they were computed.
    s.precision(17);
    for (int j = 0; j <= 20; ++j) {
        for (int i = 0; i <= 20; ++i) {
            // A small offset keeps the points off common circles.
            const double x = 1000 + 10 * i + 0.01 * ((i * 7 + j * 3) % 5);
            const double y = 2000 + 10 * j + 0.01 * ((i * 2 + j * 5) % 7);
            // The height is a plane in x plus a small ripple, 0.05·(i%3)·j. At i = j = 0 with
            // slope 0.1, the point (1000, 2000) has height 200.
            s << x << ' ' << y << ' ' << 100 + slope * x + 0.05 * (i % 3) * j << '\n';
        }
    }
    return s.str();
}

// Number, x, y, ground height z and st per line, so the measuring points stand at 111.2, 106 and
// 121.
const char* kStations =
    "1 1100.5 2100.25 110.0 1.2\n"
    "2 1050 2050 105 1\n"
    "3 1150.3 2130.7 120 1.0\n";

struct Survey : testing::SurveyFolder {
    Survey(const std::string& terrain = GridTerrain(), const std::string& stations = kStations) {
        dir.Write("Wysokosci.txt", terrain);
        dir.Write("Pomiary", stations);
    }
};

// Splits only at CR LF. A trailing CR LF adds no empty line, because start then equals the size; a
// text without one keeps its last piece.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

double Correction(const std::string& line) {
    // The correction is the last tab-separated field of a result line.
    return std::stod(line.substr(line.rfind('\t') + 1));
}

TEST(ResultLineTest, FieldsAreRightAlignedWithFixedDecimals) {
    // The number takes 8 characters, x, y and height take 10 with two decimals, and the correction
    // takes 10 with six decimals, all separated by tabs and ended by CR LF.
    EXPECT_EQ(ResultLine(12, 100.5, 20.25, 301.2, 1.5),
              "      12\t    100.50\t     20.25\t    301.20\t  1.500000\r\n");
    // Wider values are written whole; negatives carry their sign; no negative zero.
    EXPECT_EQ(ResultLine(-123456789, 5823906.256, -0.004, 0, -12.3456789),
              "-123456789\t5823906.26\t     -0.00\t      0.00\t-12.345679\r\n");
    // A negative zero is printed as plain zero in every field.
    EXPECT_EQ(ResultLine(1, 0, 0, -0.0, -0.0),
              "       1\t      0.00\t      0.00\t      0.00\t  0.000000\r\n");
}

// A station named by text: right-aligned in the same 8 characters, a longer name whole; a
// number's text gives the number's line.
TEST(ResultLineTest, NamesTakeTheNumbersField) {
    EXPECT_EQ(ResultLine("K-12", 100.5, 20.25, 301.2, 1.5),
              "    K-12\t    100.50\t     20.25\t    301.20\t  1.500000\r\n");
    EXPECT_EQ(ResultLine("STACJA-DLUGA", 1, 2, 3, 4),
              "STACJA-DLUGA\t      1.00\t      2.00\t      3.00\t  4.000000\r\n");
    for (int nr : {0, 7, -12, 12345678, -123456789})
        EXPECT_EQ(ResultLine(std::to_string(nr), 1, 2, 3, 4), ResultLine(nr, 1, 2, 3, 4));
    // A NaN coordinate in a named line raises range_error rather than being printed.
    EXPECT_THROW(ResultLine("K-1", 1, 2, std::nan(""), 4), std::range_error);
}

TEST(GaugeTest, EightStationsRoundHalvesToEven) {
    std::vector<int> got;
    for (int n = 0; n < 8; ++n)
        got.push_back(GaugePercent(n, 8));
    // The gauge is (n + 1) / total percent rounded half to even: 12.5 gives 12, 37.5 gives 38,
    // 62.5 gives 62 and 87.5 gives 88.
    EXPECT_EQ(got, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
    EXPECT_EQ(GaugePercent(0, 1), 100);
    EXPECT_EQ(GaugePercent(0, 200), 0);  // 0.5 rounds to the even 0
    EXPECT_EQ(GaugePercent(2, 200), 2);  // 1.5 rounds to 2
}

// Every text that counts stations takes its form from here: one, a few (2 to 4, but not 12
// to 14, in any hundred) and many.
TEST(PluralTest, CountsOfStations) {
    // 22, 104 and 1002 take the few form, while 12 to 14 and 112 to 113 take the many form despite
    // their last digit.
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "0 stacji"},     {1, "1 stacja"},     {2, "2 stacje"},       {4, "4 stacje"},
        {5, "5 stacji"},     {11, "11 stacji"},   {12, "12 stacji"},     {14, "14 stacji"},
        {21, "21 stacji"},   {22, "22 stacje"},   {101, "101 stacji"},   {104, "104 stacje"},
        {112, "112 stacji"}, {113, "113 stacji"}, {1002, "1002 stacje"},
    };
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(StationCount(n), text);
        // PluralOf must give Few exactly for the counts whose text ends in "stacje".
        EXPECT_EQ(PluralOf(n) == PolishPlural::Few, std::string(text).ends_with("stacje")) << n;
    }
}

TEST(EngineTest, FullRunWritesOneLinePerStationAndReportsStages) {
    Survey s;
    RecordingHost host;
    Engine run;
    ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.statuses,
              (std::vector<std::string>{"Liczę triangulację", "Triangulacja zakończona",
                                        "Liczę poprawkę"}));
    // With three stations the gauge gives 33.3, 66.7 and 100, rounded.
    EXPECT_EQ(host.progress, (std::vector<int>{33, 67, 100}));
    EXPECT_TRUE(run.CzyTriangulacja);
    EXPECT_EQ(run.ListaPunktowTeren.Count(), 21 * 21 + 3);  // the stations were merged
    EXPECT_EQ(run.IlpPktTeren, 21 * 21 + 3);
    const auto lines = Lines(ReadBytes(s.Result()));
    ASSERT_EQ(lines.size(), 3u);
    // Number, x, y and the measuring point's height z + st.
    EXPECT_EQ(lines[0].substr(0, 42), "       1\t   1100.50\t   2100.25\t    111.20\t");
    EXPECT_EQ(lines[1].substr(0, 42), "       2\t   1050.00\t   2050.00\t    106.00\t");
    // On the sloping grid every station gets a correction that is not zero.
    for (const auto& l : lines)
        EXPECT_NE(Correction(l), 0.0) << l;
    // Terrain points are rewritten in ascending x by the mesher.
    for (int i = 1; i < run.ListaPunktowTeren.Count(); ++i) {
        EXPECT_LE(run.ListaPunktowTeren[i - 1].x, run.ListaPunktowTeren[i].x);
    }
}

TEST(EngineTest, DensityScalesAndSignsTheCorrection) {
    std::vector<std::string> results;
    for (const char* ro : {"2", "0", "-2", "4"}) {
        Survey s;
        s.in.density = ro;
        RecordingHost host;
        Engine run;
        ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed) << ro;
        results.push_back(ReadBytes(s.Result()));
    }
    const auto two = Lines(results[0]), zero = Lines(results[1]), minus = Lines(results[2]),
               four = Lines(results[3]);
    for (std::size_t i = 0; i < two.size(); ++i) {
        // Zero density prints an exact zero with six decimals.
        EXPECT_EQ(zero[i].substr(zero[i].rfind('\t') + 1), "  0.000000");
        // Negating the density flips the sign exactly, since the printed value is rounded
        // symmetrically.
        EXPECT_EQ(Correction(minus[i]), -Correction(two[i]));
        // Each printed value is off by at most 0.5e-6, so twice the density-2 value may differ
        // from the density-4 value by up to 1.5e-6.
        EXPECT_NEAR(Correction(four[i]), 2 * Correction(two[i]), 1.5e-6);
    }
}

// A flat plateau of height H over a square of half-width L, station at the centre at
// ground height 0: the rock between plateau and station plane is a square slab, whose
// attraction has a closed form. Checks the whole run, kernel included, against it.
double SquareIntegral(double X, double Y, double a) {
    // Integral of 1 / sqrt(x^2 + y^2 + a^2) over [0, X] x [0, Y].
    auto F = [a](double x, double y) {
        // F is the antiderivative in x and y; its log terms vanish where x or y is 0.
        const double R = std::sqrt(x * x + y * y + a * a);
        return x * std::log(y + R) + y * std::log(x + R) - a * std::atan(x * y / (a * R));
    };
    // Inclusion and exclusion over the rectangle's four corners give the integral over [0, X] x
    // [0, Y].
    return F(X, Y) - F(X, 0) - F(0, Y) + F(0, 0);
}

TEST(EngineTest, PlateauMatchesTheClosedFormOfASquareSlab) {
    // L is the plateau's half-width, H its height, st the instrument height and rho the density.
    const double L = 40, H = 7.5, st = 1.2, rho = 2.67;
    std::ostringstream t;
    // 17 x 17 points 5 m apart cover -40 to 40 in both directions at height H.
    for (int j = -8; j <= 8; ++j)
        for (int i = -8; i <= 8; ++i)
            t << 5 * i << ' ' << 5 * j << ' ' << H << '\n';
    // Station 7 stands at (0.3, 0.2) with ground height 0 and st 1.2, just off the plateau's
    // centre.
    Survey s(t.str(), "7 0.3 0.2 0 1.2\n");
    s.in.mergeStations = false;
    s.in.density = "2.67";
    // A radius of 1000 covers the whole plateau.
    s.in.radius = "1000";
    RecordingHost host;
    Engine run;
    ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed);
    const auto lines = Lines(ReadBytes(s.Result()));
    ASSERT_EQ(lines.size(), 1u);
    // The covered area is the square up to the small shifts of its corner points; compare
    // with the slab integral on the four quadrants about the station.
    auto slab = [&](double a) {
        // The station's offset splits the square into four rectangles with sides L ± 0.3 and L ±
        // 0.2.
        const double x0 = 0.3, y0 = 0.2;
        return SquareIntegral(L - x0, L - y0, a) + SquareIntegral(L + x0, L - y0, a) +
               SquareIntegral(L - x0, L + y0, a) + SquareIntegral(L + x0, L + y0, a);
    };
    // Integrating the vertical pull over the rock's thickness leaves the difference of the 1/r
    // integrals at the measuring point's vertical distances to the rock's bottom (st) and top (H -
    // st).
    const double expected = G * rho * (slab(st) - slab(H - st));
    EXPECT_NEAR(Correction(lines[0]), expected, 2e-5) << lines[0];
    // This keeps the 2e-5 tolerance small against the value being checked.
    EXPECT_GT(expected, 0.1);
}

TEST(EngineTest, TriangleCountsOnlyWithAllVerticesWithinTheRadius) {
    // One triangle; the station at the origin; its farthest vertex at distance 50.
    TerrainArrays terrain;
    terrain.points = {{0, 0, 10}, {50, 0, 12}, {0, 30, 11}};
    terrain.triangles = {{0, 1, 2}};
    const TDanePunktu st{1, 0, 0, 0, 1};
    // The vertex (50, 0) is exactly 50 from the station, so a radius of 50 keeps the triangle and
    // 49.999 drops it.
    EXPECT_NE(StationCorrection(st, terrain, 50.0, 2.0), 0.0);
    EXPECT_EQ(StationCorrection(st, terrain, 49.999, 2.0), 0.0);
    // Flat terrain at the station's ground height adds nothing, exactly.
    TerrainArrays flat;
    flat.points = {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}};
    flat.triangles = {{0, 1, 2}};
    EXPECT_EQ(StationCorrection(st, flat, 50.0, 2.0), 0.0);
    // A vertex index outside the terrain raises the list's index error.
    flat.triangles = {{0, 1, 7}};
    EXPECT_THROW(StationCorrection(st, flat, 50.0, 2.0), EListError);
}

// prepare alters the survey before the run, and answer is the host's reply to the overwrite
// question.
struct StopCase {
    const char* name;
    std::function<void(Survey&)> prepare;
    bool answer;
    std::string message;  // empty: no message (refused overwrite)
};

// The existence checks, and the refusal of an input as the result, come before the
// overwrite question.
bool StopsBeforeTheQuestion(const StopCase& c) {
    // rfind(prefix, 0) == 0 tests for a prefix. The two prefixes are those of the missing-file and
    // result-is-input messages in the case list.
    return c.message.rfind("Nie znaleziono pliku:", 0) == 0 ||
           c.message.rfind("Plik wynikowy jest", 0) == 0;
}

TEST(EngineTest, EveryEarlyStopShowsItsTextAndLeavesTheResultAlone) {
    // The radius of 50 counts as equal to the reading radius, which the second-run test shows is
    // 50 by default.
    const std::vector<StopCase> cases = {
        {"station file missing", [](Survey& s) { s.in.stations = s.File("Brak"); }, true,
         "Nie znaleziono pliku:Brak"},
        {"terrain file missing", [](Survey& s) { s.in.terrain = s.File("T.txt"); }, true,
         "Nie znaleziono pliku:T.txt"},
        {"mesh file missing", [](Survey& s) { s.in.meshFile = true; }, true,
         "Nie znaleziono pliku:Triangulacja.txt"},
        {"a folder is not a file",
         [](Survey& s) {
             std::filesystem::create_directory(s.dir.Path() / "Folder");
             s.in.stations = s.File("Folder");
         },
         true, "Nie znaleziono pliku:Folder"},
        {"overwrite refused", [](Survey&) {}, false, ""},
        {"density", [](Survey& s) { s.in.density = "2,67"; }, true,
         "Błąd konwersji gęstości podanej w oknie na liczbę"},
        {"radius", [](Survey& s) { s.in.radius = "pięćdziesiąt"; }, true,
         "Błąd konwersji promienia podanego w oknie na liczbę"},
        {"flat radius", [](Survey& s) { s.in.flatRadius = ""; }, true,
         "Błąd konwersji promienia do wypłaszczenia podanego w oknie na liczbę"},
        {"flat radius equal to radius", [](Survey& s) { s.in.flatRadius = "50"; }, true,
         "Promierń pominięcia większy od promienia sczytywania"},
        {"radius zero", [](Survey& s) { s.in.radius = "0"; }, true,
         "Promień sczytywania poprawki musi być większy od zera"},
        {"radius negative", [](Survey& s) { s.in.radius = "-50"; }, true,
         "Promień sczytywania poprawki musi być większy od zera"},
        {"flat radius negative", [](Survey& s) { s.in.flatRadius = "-1"; }, true,
         "Promień do wypłaszczenia nie może być ujemny"},
        {"result is the station file", [](Survey& s) { s.in.result = s.File("Pomiary"); }, true,
         "Plik wynikowy jest jednym z plików wejściowych:Pomiary"},
        {"station file malformed", [](Survey& s) { s.dir.Write("Pomiary", "1 2 3 4\n"); }, true,
         "Błąd w pliku pomiarowym"},
        {"terrain file malformed", [](Survey& s) { s.dir.Write("Wysokosci.txt", "1 2 x\n"); }, true,
         "Błąd w pliku terenowym"},
        {"two terrain points",
         [](Survey& s) {
             s.dir.Write("Wysokosci.txt", "0 0 1\n10 0 2\n");
             s.in.mergeStations = false;
         },
         true, "Błąd w pliku terenowym"},
        {"mesh file rejected",
         [](Survey& s) {
             s.in.meshFile = true;
             // A header other than OFF, with an otherwise well-formed single triangle.
             s.dir.Write("Triangulacja.txt", "OFX\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
         },
         true, "Błąd w pliku z trójkatami"},
    };
    for (const auto& c : cases) {
        // Each case runs twice, without and with an earlier result, to check both that the result
        // is never created and that an existing one is never touched.
        for (bool resultExists : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (resultExists ? ", result exists" : ""));
            Survey s;
            c.prepare(s);
            // This earlier result must survive byte for byte whatever stops the run.
            if (resultExists) s.dir.Write("Kestrum_Wynik.txt", "earlier result\r\n");
            RecordingHost host;
            host.answer = c.answer;
            Engine run;
            const RunOutcome outcome = run.Licz(s.in, host);
            if (c.message.empty()) {
                if (!resultExists) continue;  // nothing to refuse
                EXPECT_EQ(outcome, RunOutcome::Declined);
                EXPECT_TRUE(host.messages.empty());
            } else {
                EXPECT_EQ(outcome, RunOutcome::Stopped);
                ASSERT_EQ(host.messages.size(), 1u);
                EXPECT_EQ(host.messages[0].text, c.message);
            }
            // Every stop comes before any station is computed and before the terrain is marked as
            // built.
            EXPECT_TRUE(host.progress.empty());
            EXPECT_FALSE(run.CzyTriangulacja);
            if (resultExists) {
                // The overwrite question is asked only when a result exists and the stop comes
                // after the existence and input-as-result checks.
                ASSERT_EQ(host.questions.size(), StopsBeforeTheQuestion(c) ? 0u : 1u);
                if (!host.questions.empty()) {
                    EXPECT_EQ(host.questions[0],
                              "Plik wynikowy o tej nazwie istnieje\n\r         Czy nadpisać?");
                }
                EXPECT_EQ(ReadBytes(s.dir.File("Kestrum_Wynik.txt")), "earlier result\r\n");
            } else {
                EXPECT_FALSE(std::filesystem::exists(s.dir.File("Kestrum_Wynik.txt")));
            }
            // Whichever file the result names, the station file is as it was written.
            if (std::string(c.name) != "station file malformed") {
                EXPECT_EQ(ReadBytes(s.dir.File("Pomiary")), kStations);
            }
        }
    }
}

TEST(EngineTest, ReaderErrorsComeWithADetailLine) {
    Survey s;
    // The second line's y field "2,5" uses a comma decimal.
    s.dir.Write("Pomiary", "1 1 2 3 4\n2 1 2,5 3 4\n");
    RecordingHost host;
    Engine run;
    ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Stopped);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].detail, "wiersz 2: \"2,5\": to nie jest poprawna liczba");
    // After a reading error no station is kept.
    EXPECT_EQ(run.ListaPunktow.Count(), 0);
}

TEST(EngineTest, SecondRunReusesTheTerrainUntilTheFlagIsCleared) {
    Survey s;
    RecordingHost first;
    Engine run;
    ASSERT_EQ(run.Licz(s.in, first), RunOutcome::Completed);
    const std::string before = ReadBytes(s.Result());
    const int triangles = run.ListaTrojkatow.Count();

    // Changes of the density and the reading radius keep the terrain.
    s.in.density = "2.5";
    s.in.radius = "40";
    RecordingHost second;
    ASSERT_EQ(run.Licz(s.in, second), RunOutcome::Completed);
    // Only the correction stage is reported, because the built terrain is reused.
    EXPECT_EQ(second.statuses, (std::vector<std::string>{"Liczę poprawkę"}));
    EXPECT_EQ(run.ListaTrojkatow.Count(), triangles);
    s.in.density = "2";
    s.in.radius = "50";
    RecordingHost back;
    ASSERT_EQ(run.Licz(s.in, back), RunOutcome::Completed);
    EXPECT_TRUE(run.Report.Stats.reused);
    // Back at density 2 and radius 50, the reused terrain gives exactly the first run's bytes.
    EXPECT_EQ(ReadBytes(s.Result()), before);

    // What the window does when an input file name changes: the terrain is read again.
    run.CzyTriangulacja = false;
    RecordingHost third;
    ASSERT_EQ(run.Licz(s.in, third), RunOutcome::Completed);
    EXPECT_FALSE(run.Report.Stats.reused);
    EXPECT_EQ(third.statuses.front(), "Liczę triangulację");
}

// The terrain in memory belongs to the files and settings that shaped it: a change of any
// of them makes the next run build it again, even with the reuse flag still set, so that a
// result never belongs to the settings of an earlier run.
TEST(EngineTest, TerrainIsRebuiltWhenWhatShapedItChanges) {
    struct Case {
        const char* name;
        std::function<void(Survey&)> change;
        bool rebuilt;
    };
    const std::string mesh =
        "OFF\n4 2 0\n1000 2000 100\n1200 2000 120\n1000 2200 110\n"
        "1200 2200 130\n3 0 1 3\n3 0 3 2\n";
    auto touchBack = [](const std::string& path, const std::string& text) {
        // Same size, same modification time: only the change time tells.
        struct stat st {};
        // The stat taken before the rewrite keeps the old access and modification times.
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        std::string old = ReadBytes(path);
        ASSERT_EQ(old.size(), text.size());
        std::ofstream(path, std::ios::binary) << text;
        // The old times are put back, so only the change time, which the system sets, differs.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const std::vector<Case> cases = {
        {"nothing", [](Survey&) {}, false},
        {"density and radius",
         [](Survey& s) {
             s.in.density = "3";
             s.in.radius = "60";
         },
         false},
        {"preview switch", [](Survey& s) { s.in.preview = true; }, false},
        {"result file name", [](Survey& s) { s.in.result = s.File("Inny.txt"); }, false},
        {"flattening radius", [](Survey& s) { s.in.flatRadius = "4"; }, true},
        {"merge switch", [](Survey& s) { s.in.mergeStations = false; }, true},
        {"terrain file rewritten",
         [](Survey& s) { s.dir.Write("Wysokosci.txt", GridTerrain(0.2)); }, true},
        {"terrain file rewritten, size and time put back",
         [&](Survey& s) {
             std::string t = ReadBytes(s.dir.File("Wysokosci.txt"));
             // Flips the last character of the first x value between 5 and 6, which keeps the
             // file's size.
             t[t.find(' ') - 1] = t[t.find(' ') - 1] == '5' ? '6' : '5';
             touchBack(s.dir.File("Wysokosci.txt"), t);
         },
         true},
        {"station file rewritten, stations merged",
         [](Survey& s) { s.dir.Write("Pomiary", "1 1100.5 2100.25 111.0 1.2\n"); }, true},
        {"terrain file of another name",
         [](Survey& s) {
             s.dir.Write("Inne.txt", GridTerrain());
             s.in.terrain = s.File("Inne.txt");
         },
         true},
        {"mesh switch",
         [&](Survey& s) {
             s.dir.Write("Siatka.off", mesh);
             s.in.meshFile = true;
             s.in.mesh = s.File("Siatka.off");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Survey s;
        Engine run;
        RecordingHost first;
        ASSERT_EQ(run.Licz(s.in, first), RunOutcome::Completed);
        c.change(s);
        RecordingHost second;
        ASSERT_EQ(run.Licz(s.in, second), RunOutcome::Completed);
        // The reuse flag must match whether the change shapes the terrain.
        EXPECT_EQ(!run.Report.Stats.reused, c.rebuilt);
        // Whatever the decision, the result is the one a fresh run gives.
        const std::string kept = ReadBytes(s.in.result.path);
        Engine fresh;
        RecordingHost third;
        ASSERT_EQ(fresh.Licz(s.in, third), RunOutcome::Completed);
        // A fresh Engine on the same inputs must write the same bytes, so a kept terrain never
        // changes the result.
        EXPECT_EQ(ReadBytes(s.in.result.path), kept);
    }

    // In mesh mode the merge switch and the flattening radius shape nothing.
    Survey s;
    s.dir.Write("Siatka.off", mesh);
    s.in.meshFile = true;
    s.in.mesh = s.File("Siatka.off");
    Engine run;
    RecordingHost first;
    ASSERT_EQ(run.Licz(s.in, first), RunOutcome::Completed);
    s.in.mergeStations = false;
    s.in.flatRadius = "5";
    RecordingHost second;
    ASSERT_EQ(run.Licz(s.in, second), RunOutcome::Completed);
    EXPECT_TRUE(run.Report.Stats.reused);
    // A trailing newline changes the mesh file, and that alone forces a rebuild.
    s.dir.Write("Siatka.off", mesh + "\n");
    RecordingHost third;
    ASSERT_EQ(run.Licz(s.in, third), RunOutcome::Completed);
    EXPECT_FALSE(run.Report.Stats.reused);
}

TEST(EngineTest, EmptyStationFileEmptiesTheResult) {
    // Only blank lines means no stations: the earlier result is emptied and no progress is shown.
    Survey s(GridTerrain(), "\n\n");
    s.dir.Write("Kestrum_Wynik.txt", "earlier result\r\n");
    RecordingHost host;
    Engine run;
    ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed);
    EXPECT_EQ(ReadBytes(s.Result()), "");
    EXPECT_TRUE(host.progress.empty());
}

TEST(EngineTest, PreviewIsShownOnlyWhenAsked) {
    for (bool show : {false, true}) {
        Survey s;
        s.in.preview = show;
        RecordingHost host;
        Engine run;
        ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed);
        EXPECT_EQ(host.previews, show ? 1 : 0);
    }
}

TEST(EngineTest, StopRequestEndsTheRunAfterTheCurrentStationKeepingItsLines) {
    std::string stations;
    // Eight identical stations, so any count of written lines is easy to check.
    for (int i = 0; i < 8; ++i)
        stations += std::to_string(i) + " 1100 2100 110 1\n";
    Survey s(GridTerrain(), stations);
    RecordingHost host;
    host.stopAfterProgress = 4;
    Engine run;
    EXPECT_EQ(run.Licz(s.in, host), RunOutcome::Cancelled);
    // Three station lines are in the result when the run ends.
    EXPECT_EQ(Lines(ReadBytes(s.Result())).size(), 3u);
}

TEST(EngineTest, BadVertexIndexRaisesAndKeepsTheLinesWritten) {
    Survey s;
    RecordingHost host;
    Engine run;
    ASSERT_EQ(run.Licz(s.in, host), RunOutcome::Completed);
    // A triangle that only the last station reaches, pointing past the terrain.
    int nearLast = 0;
    for (int i = 0; i < run.ListaPunktowTeren.Count(); ++i) {
        const auto& p = run.ListaPunktowTeren[i];
        // The terrain point within 3 m of the last station is that station merged into the
        // terrain.
        if (std::hypot(p.x - 1150.3, p.y - 2130.7) < 3) nearLast = i;
    }
    // The second run reuses this terrain, so the added triangle with index 1000000 is read during
    // the correction.
    run.ListaTrojkatow.Add(Tmatrix3int{nearLast, 1000000, 1});
    EXPECT_THROW(run.Licz(s.in, host), EListError);
    // The two stations before the last one keep their lines.
    EXPECT_EQ(Lines(ReadBytes(s.Result())).size(), 2u);
}

TEST(EngineTest, WriteErrorRaises) {
    // /dev/full makes every write fail for lack of space, which is how the write error is
    // produced.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Survey s;
    s.in.result = {"/dev/full", "full"};
    RecordingHost host;
    Engine run;
    try {
        run.Licz(s.in, host);
        FAIL() << "no error raised";
    } catch (const std::runtime_error& e) {
        // The error text names the result path.
        EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kestrum
