// The whole run against bad input, failing disks and long sessions: every bad file ends the
// run with its fixed text and a detail line, or with a raised error that says what is
// wrong; no inf or nan reaches a result line; an existing result survives every stop before
// the station loop; a failed write keeps the lines before it and the next run works; and
// twenty runs in one session neither drift nor grow.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/RecordingHost.h"
#include "common/TempDir.h"
#include "data/MeshImport.h"
#include "engine/Engine.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESTRUM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUM_ASAN 1
#endif
#endif
#ifdef KESTRUM_ASAN
// From the sanitizer's allocator (not every compiler ships its header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::PolishWords;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;

// ---------------------------------------------------------------------------------------
// A small survey: a gently rolling 16 x 16 grid, its triangles as OFF, PLY and VTK meshes,
// and four stations on it.

constexpr int kGrid = 16;

double Height(int i, int j) {
    return 100 + 0.3 * i + 0.2 * j + 0.5 * ((i * 7 + j * 3) % 5);
}

std::string GridPoints() {
    std::ostringstream s;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
            s << 10 * i << ' ' << 10 * j << ' ' << Height(i, j) << '\n';
    return s.str();
}

std::string GridFaces() {
    std::ostringstream s;
    for (int j = 0; j + 1 < kGrid; ++j) {
        for (int i = 0; i + 1 < kGrid; ++i) {
            const int a = j * kGrid + i;
            s << "3 " << a << ' ' << a + 1 << ' ' << a + kGrid + 1 << '\n';
            s << "3 " << a << ' ' << a + kGrid + 1 << ' ' << a + kGrid << '\n';
        }
    }
    return s.str();
}

constexpr int kFaces = 2 * (kGrid - 1) * (kGrid - 1);
constexpr int kPoints = kGrid * kGrid;

std::string GridOff() {
    return "OFF\n" + std::to_string(kPoints) + ' ' + std::to_string(kFaces) + " 0\n" +
           GridPoints() + GridFaces();
}

std::string GridPly() {
    return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(kPoints) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
           std::to_string(kFaces) + "\nproperty list uchar int vertex_indices\nend_header\n" +
           GridPoints() + GridFaces();
}

std::string GridVtk() {
    return "# vtk DataFile Version 3.0\nvtk grid\nASCII\nDATASET POLYDATA\nPOINTS " +
           std::to_string(kPoints) + " float\n" + GridPoints() + "POLYGONS " +
           std::to_string(kFaces) + ' ' + std::to_string(4 * kFaces) + '\n' + GridFaces();
}

const char* kStations =
    "1 52.5 47.3 104 1.2\n"
    "2 80.1 90.7 110 1.0\n"
    "3 101.7 60.2 108 1.2\n"
    "4 30.4 120.9 106 1.0\n";

// Which of the run's input files a case spoils.
enum class InputFile { Stations, Terrain, Off, Ply, Vtk };

const char* NameOf(InputFile p) {
    switch (p) {
        case InputFile::Stations:
            return "Pomiary.txt";
        case InputFile::Terrain:
            return "Teren.txt";
        case InputFile::Off:
            return "Siatka.off";
        case InputFile::Ply:
            return "Siatka.ply";
        case InputFile::Vtk:
            return "Siatka.vtk";
    }
    return "";
}

struct Survey {
    TempDir dir;
    fs::path root;  // the survey's folder: dir, or one made by another process
    RunInputs in;
    // The terrain comes from the file `source`: the terrain points or one of the meshes.
    explicit Survey(InputFile source = InputFile::Terrain) : root(dir.Path()) {
        dir.Write(NameOf(InputFile::Stations), kStations);
        dir.Write(NameOf(InputFile::Terrain), GridPoints());
        dir.Write(NameOf(InputFile::Off), GridOff());
        dir.Write(NameOf(InputFile::Ply), GridPly());
        dir.Write(NameOf(InputFile::Vtk), GridVtk());
        Point(source);
    }
    // A survey that another process has laid out in `existing`.
    Survey(const fs::path& existing, InputFile source) : root(existing) { Point(source); }
    void Point(InputFile source) {
        in.stations = File(NameOf(InputFile::Stations));
        in.terrain = File(NameOf(InputFile::Terrain));
        in.result = File("Wynik.txt");
        in.mergeStations = false;
        in.preview = false;
        UseTerrainFrom(source);
    }
    void UseTerrainFrom(InputFile source) {
        in.meshFile = source != InputFile::Terrain && source != InputFile::Stations;
        in.mesh = File(in.meshFile ? NameOf(source) : "Triangulacja.txt");
    }
    // A file of the survey's folder, shown by its name.
    RunFile File(const std::string& name) const { return {(root / name).string(), name}; }
    std::string Path(InputFile p) const { return (root / NameOf(p)).string(); }
    std::string Result() const { return in.result.path; }
};

// How a run ended, for comparing and for messages of failed expectations.
struct Ending {
    enum Kind { Completed, Stopped, Declined, Cancelled, Raised } kind = Raised;
    std::string text, detail;  // the message, or the raised error's text
    std::string result;        // the result file's bytes afterwards
    std::string Describe() const {
        static const char* const kKinds[] = {"completed", "stopped", "declined", "cancelled",
                                             "raised"};
        return std::string(kKinds[kind]) + " [" + text + "] [" + detail + "]";
    }
};

Ending RunOnce(Engine& run, const RunInputs& in, RunHost& host, RecordingHost& rec,
               const std::string& resultPath) {
    Ending e;
    try {
        switch (run.Licz(in, host)) {
            case RunOutcome::Completed:
                e.kind = Ending::Completed;
                break;
            case RunOutcome::Stopped:
                e.kind = Ending::Stopped;
                break;
            case RunOutcome::Declined:
                e.kind = Ending::Declined;
                break;
            case RunOutcome::Cancelled:
                e.kind = Ending::Cancelled;
                break;
        }
        if (!rec.messages.empty()) {
            e.text = rec.messages.back().text;
            e.detail = rec.messages.back().detail;
        }
    } catch (const std::exception& ex) {
        e.kind = Ending::Raised;
        // In English, the words these cases look for.
        UseLanguage(Language::English);
        e.text = WordsUtf8(ex);
        UseLanguage(Language::Polish);
    }
    std::error_code ec;
    e.result = fs::is_regular_file(resultPath, ec) ? ReadBytes(resultPath) : "";
    return e;
}

Ending RunSurvey(const Survey& s, Engine* existing = nullptr) {
    Engine fresh;
    RecordingHost host;
    return RunOnce(existing != nullptr ? *existing : fresh, s.in, host, host, s.Result());
}

// The result of an unspoilt survey whose terrain comes from `source`.
std::string Baseline(InputFile source) {
    Survey s(source);
    const Ending e = RunSurvey(s);
    EXPECT_EQ(e.kind, Ending::Completed) << e.Describe();
    return e.result;
}

bool HoldsInfOrNan(const std::string& text) {
    for (const char* bad : {"inf", "nan", "INF", "NAN", "Inf", "NaN"}) {
        if (text.find(bad) != std::string::npos) return true;
    }
    return false;
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// ---------------------------------------------------------------------------------------
// Bad input.

// One line of tens of megabytes without a line end, most of it one number token.
const std::string& Enormous() {
    static const std::string s = "1 2 " + std::string(24 << 20, '7') + " 3 4 5";
    return s;
}

const std::string kGarbage = [] {
    std::string g;
    unsigned v = 12345;
    for (int i = 0; i < 3000; ++i) {
        v = v * 1103515245u + 12345u;
        g += static_cast<char>((v >> 16) & 0xFF);
    }
    return g;
}();

const std::string kBom = "\xEF\xBB\xBF";

struct BadInput {
    const char* name;
    InputFile file;
    std::function<std::string()> content;
    Ending::Kind kind;   // Stopped: a message; Raised: an error; Completed: a finished result
    std::string text;    // the message, or a part of the raised error's text
    std::string detail;  // a part of the detail line (Stopped only)
    std::function<void(Survey&)> adjust = nullptr;
    // Completed only: checks the result; by default it must equal the unspoilt one.
    std::function<void(const std::string& result)> check = nullptr;
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

void AllZero(const std::string& result) {
    EXPECT_EQ(Lines(result), 4);
    std::istringstream lines(result);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), "  0.000000\r") << line;
}

std::vector<BadInput> BadInputs() {
    using K = Ending::Kind;
    const std::string stationError = PolishWords(MsgId::StationFileError),
                      terrainError = PolishWords(MsgId::TerrainFileError),
                      meshError = PolishWords(MsgId::MeshFileRejected);
    const auto huge = [](Survey& s) { s.in.radius = "1e300"; };
    return {
        // Binary garbage.
        {"station garbage", InputFile::Stations, [] { return kGarbage; }, K::Stopped, stationError,
         "to nie jest poprawny numer punktu pomiarowego"},
        {"terrain garbage", InputFile::Terrain, [] { return kGarbage; }, K::Stopped, terrainError,
         "to nie jest poprawna liczba"},
        {"OFF garbage", InputFile::Off, [] { return kGarbage; }, K::Stopped, meshError,
         "pierwszy wiersz musi zaczynać się od OFF"},
        {"PLY garbage", InputFile::Ply, [] { return kGarbage; }, K::Stopped, meshError,
         "pierwszy wiersz musi zawierać tylko słowo ply"},
        {"VTK garbage", InputFile::Vtk, [] { return kGarbage; }, K::Stopped, meshError,
         "wiersz tytułu musi zaczynać się od vtk"},

        // Empty files: no stations is a finished empty result, no terrain is an error.
        {"station file empty", InputFile::Stations, [] { return std::string(); }, K::Completed, "",
         "", nullptr, [](const std::string& r) { EXPECT_EQ(r, ""); }},
        {"terrain file empty", InputFile::Terrain, [] { return std::string(); }, K::Stopped,
         terrainError, "za mało punktów terenu do triangulacji: 0 (potrzeba co najmniej 3)"},
        {"OFF empty", InputFile::Off, [] { return std::string(); }, K::Stopped, meshError,
         "pierwszy wiersz musi zaczynać się od OFF"},
        {"PLY empty", InputFile::Ply, [] { return std::string(); }, K::Stopped, meshError,
         "pierwszy wiersz musi zawierać tylko słowo ply"},
        {"VTK empty", InputFile::Vtk, [] { return std::string(); }, K::Stopped, meshError,
         "wiersz tytułu musi zaczynać się od vtk"},

        // One enormous line without a line end.
        {"station file one enormous line", InputFile::Stations, [] { return Enormous(); },
         K::Stopped, stationError, "wiersz 1: \"7777777777"},
        {"terrain file one enormous line", InputFile::Terrain, [] { return Enormous(); },
         K::Stopped, terrainError, "...\": to nie jest poprawna liczba"},
        {"OFF one enormous line", InputFile::Off, [] { return "OFF" + Enormous(); }, K::Stopped,
         meshError, "plik kończy się przed liczbami wierzchołków i ścian"},
        {"PLY one enormous line", InputFile::Ply, [] { return "ply" + Enormous(); }, K::Stopped,
         meshError, "pierwszy wiersz musi zawierać tylko słowo ply"},
        {"VTK one enormous line", InputFile::Vtk, [] { return "vtk" + Enormous(); }, K::Stopped,
         meshError, "plik kończy się przed wierszem \"POINTS\""},

        // nan, inf and a number beyond the range of a double.
        {"station nan", InputFile::Stations, [] { return Replace(kStations, "80.1", "nan"); },
         K::Stopped, stationError, "wiersz 2: \"nan\": to nie jest poprawna liczba"},
        {"station inf", InputFile::Stations, [] { return Replace(kStations, "110", "-inf"); },
         K::Stopped, stationError, "wiersz 2: \"-inf\": to nie jest poprawna liczba"},
        {"station 1e400", InputFile::Stations,
         [] { return Replace(kStations, "1.0\n", "1e400\n"); }, K::Stopped, stationError,
         "wiersz 2: \"1e400\": to nie jest poprawna liczba"},
        {"terrain nan", InputFile::Terrain, [] { return GridPoints() + "5 5 nan\n"; }, K::Stopped,
         terrainError, "wiersz 257: \"nan\": to nie jest poprawna liczba"},
        {"terrain inf", InputFile::Terrain, [] { return "inf 0 1\n" + GridPoints(); }, K::Stopped,
         terrainError, "wiersz 1: \"inf\": to nie jest poprawna liczba"},
        {"terrain 1e400", InputFile::Terrain, [] { return "0 1e400 1\n" + GridPoints(); },
         K::Stopped, terrainError, "wiersz 1: \"1e400\": to nie jest poprawna liczba"},
        {"OFF nan", InputFile::Off, [] { return Replace(GridOff(), "0 0 ", "0 nan "); }, K::Raised,
         "Invalid numeric input (line 3: \"nan\")", ""},
        {"PLY inf", InputFile::Ply, [] { return Replace(GridPly(), "10 0 ", "inf 0 "); }, K::Raised,
         "Invalid numeric input (line 11: \"inf\")", ""},
        {"VTK 1e400", InputFile::Vtk, [] { return Replace(GridVtk(), "10 0 ", "10 1e400 "); },
         K::Raised, "Invalid numeric input (line 7: \"1e400\")", ""},
        {"OFF count nan", InputFile::Off, [] { return "OFF\nnan 2 0\n"; }, K::Raised,
         "Invalid numeric input (line 2: \"nan\")", ""},

        // Coordinates that overflow the prism formulas or the result line.
        {"terrain height 1e200", InputFile::Terrain,
         [] { return Replace(GridPoints(), "\n50 50 ", "\n50 50 1e200 "); }, K::Raised,
         "Floating-point overflow in the correction of station 1", ""},
        {"mesh vertex 1e200 within a huge radius", InputFile::Off,
         [] { return Replace(GridOff(), "150 150 ", "1e200 1e200 "); }, K::Raised,
         "Floating-point overflow in the correction of station", "", huge},
        {"terrain point 1e200 away", InputFile::Terrain,
         [] { return GridPoints() + "1e200 1e200 100\n"; }, K::Raised,
         "Floating-point overflow in the triangulation", ""},
        {"flattening rings 1e200 out", InputFile::Terrain, [] { return GridPoints(); }, K::Raised,
         "Floating-point overflow in the triangulation", "",
         [](Survey& s) {
             s.in.mergeStations = true;
             s.in.flatRadius = "1e200";
             s.in.radius = "1e300";
         }},
        {"PLY vertex 1e200 far outside the radius", InputFile::Ply,
         [] { return Replace(GridPly(), "150 150 ", "1e200 1e200 "); }, K::Completed, "", "",
         nullptr, [](const std::string& r) { EXPECT_EQ(Lines(r), 4); }},
        {"station height overflowing z + st", InputFile::Stations,
         [] { return Replace(kStations, "2 80.1 90.7 110 1.0", "2 9e5 9e5 1e308 1e308"); },
         K::Raised, "The measuring point height z + st of station 2 is not a finite number", ""},
        {"station height overflowing z + st on the terrain", InputFile::Stations,
         [] { return Replace(kStations, "110 1.0", "1e308 1e308"); }, K::Raised,
         "in the correction of station 2", ""},
        {"station 1e200 away", InputFile::Stations,
         [] { return Replace(kStations, "80.1 90.7", "1e200 90.7"); }, K::Completed, "", "",
         nullptr,
         [](const std::string& r) {
             EXPECT_EQ(Lines(r), 4);
             // The double nearest 1e200, written out in full.
             EXPECT_NE(r.find("\t9999999999999999697331222125103616594745032754550236264824175095"
                              "0346848435554075534196338404706251868027512415973882408182135734"
                              "3682784846393850410472398778710235910667899818111818133061671288"
                              "54888448.00\t"),
                       std::string::npos)
                 << r.substr(0, 400);
         }},

        // Header counts beyond the file or beyond memory, and negative counts.
        {"OFF counts beyond the file", InputFile::Off,
         [] { return Replace(GridOff(), "256 450 0", "5000 450 0"); }, K::Stopped, meshError,
         "plik jest za krótki na liczbę wierzchołków podaną w nagłówku (5000)"},
        {"OFF counts beyond memory", InputFile::Off,
         [] { return "OFF\n2147483647 2147483647 0\n0 0 0\n"; }, K::Stopped, meshError,
         "plik jest za krótki na liczbę wierzchołków podaną w nagłówku (2147483647)"},
        {"PLY face count beyond memory", InputFile::Ply,
         [] { return Replace(GridPly(), "element face 450", "element face 2147483647"); },
         K::Stopped, meshError,
         "plik jest za krótki na liczbę ścian podaną w nagłówku (2147483647)"},
        {"PLY count beyond 32 bits", InputFile::Ply,
         [] { return Replace(GridPly(), "element vertex 256", "element vertex 99999999999"); },
         K::Raised, "'99999999999' is not a valid integer value (line 3)", ""},
        {"VTK points beyond memory", InputFile::Vtk,
         [] { return Replace(GridVtk(), "POINTS 256", "POINTS 2147483647"); }, K::Stopped,
         meshError, "plik jest za krótki na liczbę wierzchołków podaną w nagłówku (2147483647)"},
        {"VTK polygons beyond memory", InputFile::Vtk,
         [] { return Replace(GridVtk(), "POLYGONS 450", "POLYGONS 2147483647"); }, K::Stopped,
         meshError, "plik jest za krótki na liczbę ścian podaną w nagłówku (2147483647)"},
        {"OFF negative counts read nothing", InputFile::Off, [] { return "OFF\n-1 -5\n1 2 3\n"; },
         K::Completed, "", "", nullptr, AllZero},
        {"OFF negative vertex count with a face", InputFile::Off,
         [] { return "OFF\n-3 1\n3 0 1 2\n"; }, K::Stopped, meshError,
         "w pliku nie ma wierzchołka o numerze 0 (liczba wierzchołków: 0, numeracja od 0)"},
        {"PLY negative vertex count", InputFile::Ply,
         [] { return Replace(GridPly(), "element vertex 256", "element vertex -256"); }, K::Stopped,
         meshError, "(liczba wierzchołków: 0, numeracja od 0)"},
        {"VTK negative polygon count", InputFile::Vtk,
         [] { return Replace(GridVtk(), "POLYGONS 450", "POLYGONS -450"); }, K::Completed, "", "",
         nullptr, AllZero},

        // UTF-8 byte order marks change nothing.
        {"station file with BOM", InputFile::Stations, [] { return kBom + kStations; },
         K::Completed, "", ""},
        {"terrain file with BOM", InputFile::Terrain, [] { return kBom + GridPoints(); },
         K::Completed, "", ""},
        {"OFF with BOM", InputFile::Off, [] { return kBom + GridOff(); }, K::Completed, "", ""},
        {"PLY with BOM", InputFile::Ply, [] { return kBom + GridPly(); }, K::Completed, "", ""},
        {"VTK with BOM", InputFile::Vtk, [] { return kBom + GridVtk(); }, K::Completed, "", ""},
    };
}

TEST(RobustnessTest, BadInputEndsWithAClearMessageOrErrorAndNoInfOrNan) {
    for (const BadInput& c : BadInputs()) {
        SCOPED_TRACE(c.name);
        Survey s(c.file);
        s.dir.Write(NameOf(c.file), c.content());
        if (c.adjust) c.adjust(s);
        const Ending e = RunSurvey(s);
        EXPECT_FALSE(HoldsInfOrNan(e.result)) << e.result.substr(0, 400);
        if (e.kind != c.kind) {
            ADD_FAILURE() << "ended " << e.Describe() << "; result:\n" << e.result.substr(0, 400);
            continue;
        }
        switch (c.kind) {
            case Ending::Stopped:
                EXPECT_EQ(e.text, c.text);
                EXPECT_NE(e.detail.find(c.detail), std::string::npos) << e.detail;
                // Short enough for a message box, whatever the file holds.
                EXPECT_LE(e.detail.size(), 300u) << e.detail.substr(0, 400);
                EXPECT_FALSE(fs::exists(s.Result()));
                break;
            case Ending::Raised:
                EXPECT_NE(e.text.find(c.text), std::string::npos) << e.text;
                EXPECT_LE(e.text.size(), 300u);
                break;
            default:
                if (c.check) {
                    c.check(e.result);
                } else {
                    // Unspoilt content in a changed wrapping gives the unspoilt result.
                    EXPECT_EQ(e.result, Baseline(c.file == InputFile::Stations ? InputFile::Terrain
                                                                               : c.file));
                }
        }
    }
}

TEST(RobustnessTest, AFolderGivenForAFile) {
    struct Case {
        const char* name;
        InputFile file;  // which input is a folder, or Stations with result = true
        bool result;
    };
    for (const Case& c :
         {Case{"station file", InputFile::Stations, false},
          Case{"terrain file", InputFile::Terrain, false}, Case{"mesh file", InputFile::Vtk, false},
          Case{"result file", InputFile::Terrain, true}}) {
        SCOPED_TRACE(c.name);
        Survey s(c.file);
        if (c.result) {
            fs::create_directory(s.Result());
        } else {
            fs::remove(s.Path(c.file));
            fs::create_directory(s.Path(c.file));
        }
        const Ending e = RunSurvey(s);
        if (c.result) {
            ASSERT_EQ(e.kind, Ending::Raised) << e.Describe();
            EXPECT_NE(e.text.find("cannot create the result file"), std::string::npos) << e.text;
            EXPECT_NE(e.text.find(std::strerror(EISDIR)), std::string::npos) << e.text;
        } else {
            ASSERT_EQ(e.kind, Ending::Stopped) << e.Describe();
            EXPECT_EQ(e.text, PolishWords({MsgId::NotFound, {}, NameOf(c.file)}));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Files that exist but cannot be read, and files that go away after the check.

// Cases that must run in a process of their own: as the unprivileged user "nobody" (root
// reads and writes whatever the permissions say, so that is the only way for a test run as
// root to meet a permission it lacks), or under an address space limit. The process is this
// test program started afresh with a filter, never a forked copy of this one: a lock held
// by one of this process's threads at the fork (the sanitizer's allocator, the thread
// pool's) would stay locked forever in the copy.
enum class AloneCase { Unreadable, HugeHeader, ReadOnlyFolder };

std::string RunAlone(AloneCase kind, const Survey& s, InputFile p);

bool IsRoot() {
    return ::geteuid() == 0;
}

// Starts RobustnessChild.Case in a new process of this program and returns its report.
std::string InFreshProcess(AloneCase kind, const Survey& s, InputFile p, bool dropRoot) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "SKIP cannot find this test program: " + ec.message();
    TempDir logs;
    const std::string logPath = logs.File("child.log");
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int report[2];
    if (log < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        return std::string("cannot set up the child: ") + std::strerror(errno);
    }
    // Everything the child needs is built before the fork: after it, only exec.
    const std::string program = self.string();
    const std::string filter = "--gtest_filter=RobustnessChild.Case";
    std::vector<std::string> vars = {"KESTRUM_CHILD=" + std::to_string(static_cast<int>(kind)),
                                     "KESTRUM_CHILD_SURVEY=" + s.root.string(),
                                     "KESTRUM_CHILD_INPUT=" + std::to_string(static_cast<int>(p)),
                                     std::string("KESTRUM_CHILD_DROP=") + (dropRoot ? "1" : "0"),
                                     "KESTRUM_CHILD_REPORT_FD=" + std::to_string(report[1])};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "KESTRUM_CHILD", 13) != 0) vars.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string arg0 = program, arg1 = filter;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    const pid_t pid = ::fork();
    if (pid < 0) return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        // The child's output goes to the log; the report's descriptor stays open over exec.
        if (::dup2(log, 1) < 0 || ::dup2(log, 2) < 0 || ::fcntl(report[1], F_SETFD, 0) != 0) {
            ::_exit(126);
        }
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(report[1]);
    ::close(log);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(report[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child ended abnormally (status " + std::to_string(status) + "): " + text + "\n" +
               ReadBytes(logPath);
    }
    if (text.empty()) return "the child made no report:\n" + ReadBytes(logPath);
    return text == "OK" ? "" : text;
}

// The child side: runs only when started by InFreshProcess.
TEST(RobustnessChild, Case) {
    const char* kind = std::getenv("KESTRUM_CHILD");
    const char* survey = std::getenv("KESTRUM_CHILD_SURVEY");
    const char* file = std::getenv("KESTRUM_CHILD_INPUT");
    const char* drop = std::getenv("KESTRUM_CHILD_DROP");
    const char* fd = std::getenv("KESTRUM_CHILD_REPORT_FD");
    if (kind == nullptr || survey == nullptr || file == nullptr || drop == nullptr ||
        fd == nullptr) {
        GTEST_SKIP() << "started only by the robustness cases that need a process of their own";
    }
    std::string report;
    if (std::strcmp(drop, "1") == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        report = std::string("SKIP cannot become nobody: ") + std::strerror(errno);
    } else {
        try {
            const InputFile p = static_cast<InputFile>(std::atoi(file));
            report = RunAlone(static_cast<AloneCase>(std::atoi(kind)), Survey(survey, p), p);
        } catch (const std::exception& e) {
            report = std::string("unexpected error: ") + e.what();
        }
    }
    if (report.empty()) report = "OK";
    const ssize_t n = ::write(std::atoi(fd), report.data(), report.size());
    EXPECT_EQ(n, static_cast<ssize_t>(report.size()));
}

// Lets anyone read the survey's files and list its folder, whatever the umask, so that
// a child running as nobody meets only the permission a case takes away.
void OpenToAll(const Survey& s) {
    fs::permissions(s.dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    for (const auto& f : fs::directory_iterator(s.dir.Path())) {
        if (f.is_regular_file()) {
            fs::permissions(f.path(), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read | fs::perms::others_read);
        }
    }
}

// Runs the case either here (not root: the permission bits are enough) or in a process of
// its own as nobody; reports the outcome to the test, skipping honestly when neither can be
// done.
void WithoutPrivileges(AloneCase kind, const Survey& s, InputFile p = InputFile::Terrain) {
    const std::string report = IsRoot() ? InFreshProcess(kind, s, p, true) : RunAlone(kind, s, p);
    if (report.rfind("SKIP", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

TEST(RobustnessTest, FileWithoutReadPermission) {
    for (InputFile p : {InputFile::Stations, InputFile::Terrain, InputFile::Ply}) {
        SCOPED_TRACE(NameOf(p));
        Survey s(p);
        s.dir.Write("Wynik.txt", "earlier result\r\n");
        OpenToAll(s);
        ASSERT_EQ(::chmod(s.Path(p).c_str(), 0), 0);
        ASSERT_EQ(::chmod(s.Result().c_str(), 0666), 0);
        WithoutPrivileges(AloneCase::Unreadable, s, p);
    }
}

// /proc/self/mem opens as an empty regular file, and reading its first page fails.
TEST(RobustnessTest, FileThatOpensButCannotBeRead) {
    std::error_code ec;
    if (!fs::is_regular_file("/proc/self/mem", ec)) GTEST_SKIP() << "no /proc/self/mem";
    for (InputFile p : {InputFile::Stations, InputFile::Terrain}) {
        SCOPED_TRACE(NameOf(p));
        Survey s;
        (p == InputFile::Stations ? s.in.stations : s.in.terrain) = {"/proc/self/mem", "mem"};
        const Ending e = RunSurvey(s);
        ASSERT_EQ(e.kind, Ending::Stopped) << e.Describe();
        EXPECT_EQ(e.text, p == InputFile::Stations ? PolishWords(MsgId::StationFileError)
                                                   : PolishWords(MsgId::TerrainFileError));
        EXPECT_NE(e.detail.find("/proc/self/mem"), std::string::npos) << e.detail;
        EXPECT_FALSE(fs::exists(s.Result()));
    }
}

// Deletes a file from one of the host's callbacks that the run makes after its existence
// checks and before it reads: the overwrite question or the conversion of a number.
class VanishingHost : public RecordingHost {
  public:
    std::string victim;
    bool onQuestion = false;
    bool AskYesNo(const Msg& question) override {
        if (onQuestion) Vanish();
        return RecordingHost::AskYesNo(question);
    }
    bool ToDouble(const std::string& text, double& value) override {
        if (!onQuestion) Vanish();
        return RecordingHost::ToDouble(text, value);
    }

  private:
    void Vanish() {
        if (!victim.empty()) fs::remove(victim);
        victim.clear();
    }
};

TEST(RobustnessTest, FileThatDisappearsBetweenTheCheckAndTheRead) {
    for (InputFile p : {InputFile::Stations, InputFile::Terrain, InputFile::Off, InputFile::Vtk}) {
        for (bool onQuestion : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(p)) + (onQuestion ? ", at the question" : ""));
            Survey s(p);
            if (onQuestion) s.dir.Write("Wynik.txt", "earlier result\r\n");
            VanishingHost host;
            host.victim = s.Path(p);
            host.onQuestion = onQuestion;
            Engine run;
            const Ending e = RunOnce(run, s.in, host, host, s.Result());
            ASSERT_EQ(e.kind, Ending::Stopped) << e.Describe();
            EXPECT_EQ(e.text, p == InputFile::Stations  ? PolishWords(MsgId::StationFileError)
                              : p == InputFile::Terrain ? PolishWords(MsgId::TerrainFileError)
                                                        : PolishWords(MsgId::MeshFileRejected));
            EXPECT_NE(e.detail.find(std::strerror(ENOENT)), std::string::npos) << e.detail;
            EXPECT_EQ(e.result, onQuestion ? "earlier result\r\n" : "");
        }
    }
}

#ifndef KESTRUM_ASAN
// The address space mapped now, in bytes.
std::size_t AddressSpace() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
#endif

// With a count of 2^31 - 1 records, reserving first would ask for 16 GiB or more; under an
// address space limit of 1 GiB more than the process has, that fails, and the run would end
// with an allocation error instead of its message.
TEST(RobustnessTest, HugeHeaderCountsAreRefusedBeforeAnythingIsReserved) {
#ifdef KESTRUM_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for an address space limit";
#else
    struct Case {
        InputFile file;
        std::string from, to;
    };
    const std::vector<Case> cases = {
        {InputFile::Off, "256 450 0", "2147483647 450 0"},
        {InputFile::Ply, "element face 450", "element face 2147483647"},
        {InputFile::Vtk, "POINTS 256", "POINTS 2147483647"},
        {InputFile::Vtk, "POLYGONS 450", "POLYGONS 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Survey s(c.file);
        const std::string text = c.file == InputFile::Off   ? GridOff()
                                 : c.file == InputFile::Ply ? GridPly()
                                                            : GridVtk();
        s.dir.Write(NameOf(c.file), Replace(text, c.from, c.to));
        const std::string report = InFreshProcess(AloneCase::HugeHeader, s, c.file, false);
        if (report.rfind("SKIP", 0) == 0) GTEST_SKIP() << report;
        EXPECT_EQ(report, "");
    }
#endif
}

// ---------------------------------------------------------------------------------------
// Nothing lost: every stop before the station loop leaves an existing result as it was.

struct Stop {
    const char* name;
    std::function<void(Survey&)> spoil;
    bool answer = true;  // to the overwrite question
};

std::vector<Stop> Stops() {
    auto write = [](InputFile p, std::string text) {
        return [p, text](Survey& s) { s.dir.Write(NameOf(p), text); };
    };
    auto mesh = [](InputFile p, std::string text) {
        return [p, text](Survey& s) {
            s.UseTerrainFrom(p);
            s.dir.Write(NameOf(p), text);
        };
    };
    return {
        {"overwrite refused", [](Survey&) {}, false},
        {"station file missing", [](Survey& s) { fs::remove(s.Path(InputFile::Stations)); }},
        {"mesh file missing",
         [](Survey& s) {
             s.UseTerrainFrom(InputFile::Ply);
             fs::remove(s.Path(InputFile::Ply));
         }},
        {"terrain file is a folder",
         [](Survey& s) {
             fs::remove(s.Path(InputFile::Terrain));
             fs::create_directory(s.Path(InputFile::Terrain));
         }},
        {"density", [](Survey& s) { s.in.density = "2,5"; }},
        {"radius", [](Survey& s) { s.in.radius = "nan"; }},
        {"flat radius", [](Survey& s) { s.in.flatRadius = "x"; }},
        {"flat radius beyond radius", [](Survey& s) { s.in.flatRadius = "60"; }},
        {"station number error", write(InputFile::Stations, "1.5 1 2 3 4\n")},
        {"station line short", write(InputFile::Stations, "1 1 2 3\n")},
        {"station garbage", write(InputFile::Stations, kGarbage)},
        {"terrain number error", write(InputFile::Terrain, GridPoints() + "1 2 1e999\n")},
        {"too few terrain points", write(InputFile::Terrain, "0 0 1\n10 0 1\n")},
        {"OFF rejected", mesh(InputFile::Off, "OF\n3 1 0\n")},
        {"OFF face outside", mesh(InputFile::Off, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n")},
        {"PLY rejected", mesh(InputFile::Ply, "ply\nelement vertex 3\n")},
        {"VTK rejected", mesh(InputFile::Vtk, "# vtk DataFile Version 3.0\ntitle\n")},
        {"VTK counts beyond the file", mesh(InputFile::Vtk, "vtk\nPOINTS 90 float\n0 0 0\n")},
        {"mesh of unknown format",
         [](Survey& s) {
             s.dir.Write("Siatka.obj", "o terrain\n" + GridPoints());
             s.in.meshFile = true;
             s.in.mesh = s.File("Siatka.obj");
         }},
        {"OFF number error raised", mesh(InputFile::Off, Replace(GridOff(), "10 0 ", "1O 0 "))},
        {"PLY count error raised",
         mesh(InputFile::Ply, Replace(GridPly(), "element face 450", "element face 4 5 0"))},
        {"VTK polygons line error raised",
         mesh(InputFile::Vtk, Replace(GridVtk(), "POLYGONS 450 1800", "POLYGONS 450\t1800"))},
        {"station file unreadable",
         [](Survey& s) {
             s.in.stations = {"/proc/self/mem", "mem"};
         }},
    };
}

struct Stamp {
    ino_t inode = 0;
    struct timespec mtime {};
    std::string bytes;
    bool operator==(const Stamp& o) const {
        return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && bytes == o.bytes;
    }
};

Stamp StampOf(const std::string& path) {
    Stamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        s.inode = st.st_ino;
        s.mtime = st.st_mtim;
    }
    s.bytes = ReadBytes(path);
    return s;
}

TEST(RobustnessTest, EveryStopBeforeTheStationLoopLeavesAnExistingResultAlone) {
    for (const Stop& c : Stops()) {
        SCOPED_TRACE(c.name);
        Survey s;
        c.spoil(s);
        s.dir.Write("Wynik.txt", "earlier result\r\n");
        // An old time stamp, so that a rewrite with the same bytes would still show.
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, s.Result().c_str(), old, 0), 0);
        const Stamp before = StampOf(s.Result());
        RecordingHost host;
        host.answer = c.answer;
        Engine run;
        const Ending e = RunOnce(run, s.in, host, host, s.Result());
        EXPECT_NE(e.kind, Ending::Completed) << e.Describe();
        EXPECT_TRUE(host.progress.empty()) << e.Describe();
        EXPECT_TRUE(StampOf(s.Result()) == before) << e.Describe();
    }
}

// ---------------------------------------------------------------------------------------
// Faults while writing the result.

TEST(RobustnessTest, FullDiskRaisesAndTheNextRunInTheSameSessionWorks) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (InputFile source : {InputFile::Terrain, InputFile::Off}) {
        SCOPED_TRACE(NameOf(source));
        Survey s(source);
        const std::string expected = Baseline(source);
        Engine run;
        RunInputs full = s.in;
        full.result = {"/dev/full", "full"};
        RecordingHost host;
        const Ending e = RunOnce(run, full, host, host, "/dev/null");
        ASSERT_EQ(e.kind, Ending::Raised) << e.Describe();
        EXPECT_NE(e.text.find("/dev/full"), std::string::npos) << e.text;
        EXPECT_NE(e.text.find(std::strerror(ENOSPC)), std::string::npos) << e.text;

        const Ending again = RunSurvey(s, &run);
        ASSERT_EQ(again.kind, Ending::Completed) << again.Describe();
        EXPECT_EQ(again.result, expected);
    }
}

// A file size limit makes the disk full after a chosen number of bytes: the lines written
// before the fault stay, whole.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }
    bool Ok() const { return ok_; }

  private:
    rlimit saved_{};
    void (*old_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST(RobustnessTest, DiskFullingUpMidwayKeepsTheLinesBefore) {
    Survey s;
    const std::string full = Baseline(InputFile::Terrain);
    ASSERT_EQ(Lines(full), 4);
    const std::size_t two = full.find('\n', full.find('\n') + 1) + 1;
    for (rlim_t limit : {static_cast<rlim_t>(two), static_cast<rlim_t>(two + 7)}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        fs::remove(s.Result());
        Engine run;
        Ending e;
        {
            FileSizeLimit fsize(limit);
            if (!fsize.Ok()) GTEST_SKIP() << "cannot set a file size limit";
            RecordingHost host;
            e = RunOnce(run, s.in, host, host, "/dev/null");
        }
        e.result = ReadBytes(s.Result());
        ASSERT_EQ(e.kind, Ending::Raised) << e.Describe();
        EXPECT_NE(e.text.find("cannot write the result file"), std::string::npos) << e.text;
        EXPECT_NE(e.text.find(std::strerror(EFBIG)), std::string::npos) << e.text;
        // The first two stations are there as they would be in a full result; of the
        // third, at most the bytes that fitted.
        ASSERT_GE(e.result.size(), two);
        EXPECT_EQ(e.result.substr(0, two), full.substr(0, two));
        EXPECT_EQ(e.result, full.substr(0, e.result.size()));
        EXPECT_LE(e.result.size(), static_cast<std::size_t>(limit));

        const Ending again = RunSurvey(s, &run);
        ASSERT_EQ(again.kind, Ending::Completed) << again.Describe();
        EXPECT_EQ(again.result, full);
    }
}

TEST(RobustnessTest, ResultInAReadOnlyFolder) {
    Survey s;
    OpenToAll(s);
    const fs::path locked = s.root / "zablokowany";
    const fs::path open = s.root / "otwarty";
    fs::create_directory(locked);
    fs::create_directory(open);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    fs::permissions(open, fs::perms::all);
    WithoutPrivileges(AloneCase::ReadOnlyFolder, s);
}

// The cases' bodies, run by the test itself or in a process of their own; an empty report
// is success, "SKIP ..." skips, anything else says what went wrong.
std::string RunAlone(AloneCase kind, const Survey& s, InputFile p) {
    switch (kind) {
        case AloneCase::Unreadable: {
            const std::string expected =
                p == InputFile::Stations  ? PolishWords(MsgId::StationFileError)
                : p == InputFile::Terrain ? PolishWords(MsgId::TerrainFileError)
                                          : PolishWords(MsgId::MeshFileRejected);
            const Ending e = RunSurvey(s);
            if (e.kind != Ending::Stopped || e.text != expected ||
                e.detail.find(std::strerror(EACCES)) == std::string::npos) {
                return "unexpected ending: " + e.Describe();
            }
            if (e.result != "earlier result\r\n") return "the result changed: " + e.result;
            return "";
        }
        case AloneCase::HugeHeader: {
#ifdef KESTRUM_ASAN
            return "SKIP no address space limit under the sanitizer";
#else
            const rlim_t limit = AddressSpace() + (rlim_t{1} << 30);
            const rlimit lim{limit, limit};
            if (::setrlimit(RLIMIT_AS, &lim) != 0) return "SKIP cannot limit the address space";
            const Ending e = RunSurvey(s);
            if (e.kind != Ending::Stopped || e.text != PolishWords(MsgId::MeshFileRejected)) {
                return "unexpected ending: " + e.Describe();
            }
            return "";
#endif
        }
        case AloneCase::ReadOnlyFolder: {
            const std::string expected = Baseline(InputFile::Terrain);
            const fs::path locked = s.root / "zablokowany";
            const fs::path open = s.root / "otwarty";
            Engine run;
            RunInputs in = s.in;
            in.result = {(locked / "Wynik.txt").string(), "Wynik.txt"};
            RecordingHost host;
            const Ending e = RunOnce(run, in, host, host, (locked / "Wynik.txt").string());
            if (e.kind != Ending::Raised ||
                e.text.find("cannot create the result file") == std::string::npos ||
                e.text.find(std::strerror(EACCES)) == std::string::npos) {
                return "unexpected ending: " + e.Describe();
            }
            if (fs::exists(locked / "Wynik.txt")) return "a result appeared in the locked folder";
            in.result = {(open / "Wynik.txt").string(), "Wynik.txt"};
            RecordingHost host2;
            const Ending again = RunOnce(run, in, host2, host2, (open / "Wynik.txt").string());
            if (again.kind != Ending::Completed) return "second run: " + again.Describe();
            if (again.result != expected) return "second run gave another result";
            return "";
        }
    }
    return "unknown case";
}

// ---------------------------------------------------------------------------------------
// Under load: twenty runs in one session.

// Bytes held by the allocator now: the sanitizer's count in a sanitizer build, otherwise
// what the C library reports in use.
std::size_t HeapInUse() {
#ifdef KESTRUM_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST(RobustnessTest, TwentyRunsInOneSessionMatchAFreshStartAndDoNotGrow) {
    // A larger grid than the other cases, so that a run that kept any of its lists would
    // show far above the allocator's noise.
    std::ostringstream pts, faces;
    constexpr int n = 50;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            pts << 4 * i + 0.01 * ((i * 7 + j * 3) % 5) << ' ' << 4 * j << ' '
                << 50 + 0.2 * i + 0.1 * j + 0.3 * ((i + 2 * j) % 3) << '\n';
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            faces << "3 " << a << ' ' << a + 1 << ' ' << a + n + 1 << "\n3 " << a << ' '
                  << a + n + 1 << ' ' << a + n << '\n';
        }
    }
    Survey s;
    s.dir.Write("Teren.txt", pts.str());
    s.dir.Write("Siatka.off", "OFF\n" + std::to_string(n * n) + ' ' +
                                  std::to_string(2 * (n - 1) * (n - 1)) + " 0\n" + pts.str() +
                                  faces.str());
    std::string stations;
    for (int k = 0; k < 12; ++k) {
        stations += std::to_string(k + 1) + ' ' + std::to_string(20 + 13.7 * k) + ' ' +
                    std::to_string(170 - 11.3 * k) + " 60 1.1\n";
    }
    s.dir.Write("Pomiary.txt", stations);
    s.in.radius = "40";
    s.in.mergeStations = true;
    s.in.flatRadius = "3";

    auto inputs = [&](InputFile source) {
        RunInputs in = s.in;
        in.meshFile = source == InputFile::Off;
        in.mesh = s.File(source == InputFile::Off ? "Siatka.off" : "Triangulacja.txt");
        return in;
    };
    auto fresh = [&](InputFile source) {
        Engine run;
        RecordingHost host;
        const Ending e = RunOnce(run, inputs(source), host, host, s.Result());
        EXPECT_EQ(e.kind, Ending::Completed) << e.Describe();
        return e.result;
    };
    const std::string fromTerrain = fresh(InputFile::Terrain);
    const std::string fromMesh = fresh(InputFile::Off);
    ASSERT_NE(fromTerrain, fromMesh);  // the densified terrain differs from the plain grid

    // Terrain file, reuse, mesh file, reuse, and so on; a changed source clears the flag
    // as the window does when a file name or the mesh switch changes.
    Engine run;
    std::vector<std::size_t> heap;
    heap.reserve(20);
    InputFile source = InputFile::Off;
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE("run " + std::to_string(k + 1));
        if (k % 2 == 0) {
            source = source == InputFile::Off ? InputFile::Terrain : InputFile::Off;
            run.CzyTriangulacja = false;
        } else {
            ASSERT_TRUE(run.CzyTriangulacja);
        }
        RecordingHost host;
        const Ending e = RunOnce(run, inputs(source), host, host, s.Result());
        ASSERT_EQ(e.kind, Ending::Completed) << e.Describe();
        EXPECT_EQ(e.result, source == InputFile::Off ? fromMesh : fromTerrain);
        heap.push_back(HeapInUse());
    }
    EXPECT_EQ(source, InputFile::Off);
    const std::string last = ReadBytes(s.Result());
    EXPECT_EQ(last, fresh(InputFile::Off));

    // The first cycle of four runs warms up whatever the libraries keep (thread pools,
    // caches); from then on the heap after a run of each kind stays put. One run's terrain
    // and triangles hold about 2500 * 40 + 5000 * 40 bytes, so a run keeping them, or any
    // sizeable part of them, would show. The margin is a fifth of that: worker threads that
    // start late on a loaded machine keep a few kilobytes of their own.
    std::ostringstream trace;
    for (std::size_t v : heap)
        trace << v << ' ';
    for (std::size_t k = 8; k < heap.size(); ++k) {
        const long long growth =
            static_cast<long long>(heap[k]) - static_cast<long long>(heap[4 + k % 4]);
        EXPECT_LT(growth, 64 * 1024) << "after run " << k + 1 << ": " << trace.str();
    }
    std::printf("heap in use after each run: %s\n", trace.str().c_str());
}

}  // namespace
}  // namespace kestrum
