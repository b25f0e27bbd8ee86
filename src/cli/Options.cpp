/*
 * Reads the command line into a CommandLine through one table of options, which is built once and
 * also produces the usage text. Each table entry says whether the option takes a value, where a
 * file path is stored, how the value is converted and range-checked, and which "given" switch it
 * sets. Parse walks argv against that table, then checks how the options combine and has the
 * engine vet the numbers before any file is read. CheckOutputs runs afterwards over the same table
 * and compares output paths with the inputs and with each other. Inputs and Configure turn the
 * parsed CommandLine into the run's inputs and engine settings.
 */
#include "cli/Options.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/Terminal.h"
#include "data/MeshExport.h"
#include "data/TextNumbers.h"
#include "engine/Engine.h"
#include "gravity/Constants.h"
#include "outer/OuterZone.h"
#include "words/Words.h"

namespace kestrum::cli {

namespace {

// What a file option names, for the checks before the run.
enum class Role {
    // Not a file option. Paths skips these.
    None,
    Input,   // read by the run: never an output
    Output,  // written: its folder must be writable
    Table,   // written, and an existing one is replaced only with --overwrite
};

// What an option does with its value: an error for the usage message, or empty.
using Take = std::function<std::string(CommandLine&, const std::string&)>;

// One option: its usage lines, whether it takes a value, the path it stores, what it does
// with the value, and the switch it turns on when given.
struct Option {
    const char* name = nullptr;
    const char* alias = nullptr;    // another spelling, or null
    const char* section = nullptr;  // the heading it is listed under
    const char* usage = nullptr;    // its lines of the usage text
    // When true, the next argument is consumed as the value. Parse reports a needs-value error if
    // none is left.
    bool value = false;
    Role role = Role::None;
    std::optional<std::string> CommandLine::*path = nullptr;  // where a file option's path goes
    // Called with the value, which is empty for switches, after any path has been stored. A
    // non-empty return is a catalogue id that Parse shows as a usage error.
    Take take;
    // Set to true only after take succeeds. Later checks can then tell that the option was given
    // even when its value equals the default.
    bool CommandLine::*marks = nullptr;

    // Returns the entry so calls can be chained on what Table just added.
    Option& Alias(const char* other) {
        alias = other;
        return *this;
    }
    Option& Marks(bool CommandLine::*given) {
        marks = given;
        return *this;
    }
};

// The outer zone's help below writes these defaults out in words.
static_assert(kOuterRadius == 166735 && kOuterTolerance == 0.001 && kEarthRadius == 6371000,
              "the --outer-radius, --tolerance and --curvature help is out of date");

// Options set members of the command line or of the run's inputs it holds.
template <class Owner>
Owner& PartOf(CommandLine& c) {
    // Chosen at compile time: members of RunInputs live in c.in, and any other owner is taken to
    // be the CommandLine itself.
    if constexpr (std::is_same_v<Owner, RunInputs>) {
        return c.in;
    } else {
        return c;
    }
}

// AboveZero rejects 0 and ZeroOrAbove accepts it. Any takes every finite value, a negative sea
// level included.
enum class Bound { AboveZero, ZeroOrAbove, Any };

// "WxH", both whole numbers within the limits the drawing can afford.
bool ParseMapSize(std::string_view text, int& width, int& height) {
    // The first x or X splits width from height, so "800x600" gives 800 and 600. Text with no x
    // fails.
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    std::int32_t w = 0, h = 0;
    if (!ParseIntToken(text.substr(0, x), w) || !ParseIntToken(text.substr(x + 1), h)) {
        return false;
    }
    // Each side must lie within 100..10000 inclusive, so "99x500" fails and "10000x100" passes.
    // The outputs are written only on success.
    if (w < 100 || h < 100 || w > 10000 || h > 10000) return false;
    width = w;
    height = h;
    return true;
}

// The table in the making, one call an option, each listed under the last heading.
class Table {
  public:
    // Later entries take this heading until the next call, and Usage prints a heading wherever it
    // changes.
    void Heading(const char* section) { section_ = section; }

    // A file, its path kept as typed.
    Option& File(const char* name, Role role, std::optional<std::string> CommandLine::*path,
                 const char* usage) {
        // File entries have no take: Parse stores the raw value through path and nothing else.
        Option& o = Add(name, true, usage, nullptr);
        o.role = role;
        o.path = path;
        return o;
    }

    // A switch that sets a setting on or off.
    template <class T, class Owner>
    Option& Flag(const char* name, T Owner::*into, bool on, const char* usage) {
        // The value is ignored. Two Flags on one member, such as --merge and --no-merge, let the
        // last one given on the command line win.
        return Add(name, false, usage, [into, on](CommandLine& c, const std::string&) {
            PartOf<Owner>(c).*into = on;
            return std::string();
        });
    }

    // A number kept as typed: converted the run's way and checked once every option is read.
    template <class Owner>
    Option& Text(const char* name, std::string Owner::*into, const char* usage) {
        return Add(name, true, usage, [into](CommandLine& c, const std::string& v) {
            PartOf<Owner>(c).*into = v;
            return std::string();
        });
    }

    // A real number within its bound (ParseRealToken gives finite numbers only).
    template <class T, class Owner>
    Option& Real(const char* name, T Owner::*into, Bound bound, const char* error,
                 const char* usage) {
        return Add(name, true, usage,
                   [into, bound, error](CommandLine& c, const std::string& v) -> std::string {
                       double x = 0;
                       // For example, --outer-radius 0 fails AboveZero, while --tolerance 0 passes
                       // ZeroOrAbove. On any failure the member is left unchanged.
                       if (!ParseRealToken(v, x)) return error;
                       if (bound == Bound::AboveZero && !(x > 0)) return error;
                       if (bound == Bound::ZeroOrAbove && !(x >= 0)) return error;
                       PartOf<Owner>(c).*into = x;
                       return {};
                   });
    }

    // A whole number of at least 1.
    template <class Owner>
    Option& Whole(const char* name, int Owner::*into, const char* error, const char* usage) {
        return Add(name, true, usage,
                   [into, error](CommandLine& c, const std::string& v) -> std::string {
                       std::int32_t n = 0;
                       // Zero, negatives and non-numbers all return the option's error, so
                       // --threads 0 is refused.
                       if (!ParseIntToken(v, n) || n < 1) return error;
                       PartOf<Owner>(c).*into = n;
                       return {};
                   });
    }

    // "WxH" into two whole numbers.
    Option& Size(const char* name, int CommandLine::*width, int CommandLine::*height,
                 const char* error, const char* usage) {
        return Add(name, true, usage,
                   [width, height, error](CommandLine& c, const std::string& v) -> std::string {
                       // ParseMapSize writes both members only on success, so a bad size leaves
                       // the earlier width and height in place.
                       if (!ParseMapSize(v, c.*width, c.*height)) return error;
                       return {};
                   });
    }

    // Kept in declaration order. Declare moves it out when it is done.
    std::vector<Option> options;

  private:
    // Every entry passes through here and picks up the current heading. emplace_back may
    // reallocate, so a returned reference is good only until the next Add, which is why chained
    // calls use it immediately.
    Option& Add(const char* name, bool value, const char* usage, Take take) {
        Option& o = options.emplace_back();
        o.name = name;
        o.section = section_;
        o.usage = usage;
        o.value = value;
        o.take = std::move(take);
        return o;
    }

    const char* section_ = nullptr;
};

// The order here is the usage text order and also the scan order for Paths and CheckOutputs, which
// decides which option an overlap error names first.
std::vector<Option> Declare() {
    using C = CommandLine;
    using R = RunInputs;
    Table t;

    t.Heading(QT_TRID_NOOP("cli-section-files"));
    t.File("--stations", Role::Input, &C::stations, QT_TRID_NOOP("cli-help-stations"));
    t.Text("--crs", &R::crs, QT_TRID_NOOP("cli-help-crs"));
    t.File("--terrain", Role::Input, &C::terrain, QT_TRID_NOOP("cli-help-terrain"));
    t.Whole("--band", &R::band, QT_TRID_NOOP("cli-band-error"), QT_TRID_NOOP("cli-help-band"));
    t.File("--mesh", Role::Input, &C::mesh, QT_TRID_NOOP("cli-help-mesh"));
    t.File("--out", Role::Output, &C::out, QT_TRID_NOOP("cli-help-out"));
    t.Flag("--overwrite", &C::overwrite, true, QT_TRID_NOOP("cli-help-overwrite"));
    t.Flag("--resume", &R::resume, true, QT_TRID_NOOP("cli-help-resume"));
    t.File("--save-mesh", Role::Output, &C::saveMesh, QT_TRID_NOOP("cli-help-save-mesh"));
    t.File("--map", Role::Output, &C::map, QT_TRID_NOOP("cli-help-map"));
    // Marked so Parse can reject --map-size given without --map.
    t.Size("--map-size", &C::mapWidth, &C::mapHeight, QT_TRID_NOOP("cli-map-size-error"),
           QT_TRID_NOOP("cli-help-map-size"))
        .Marks(&C::mapSize);
    t.File("--csv", Role::Table, &C::csv, QT_TRID_NOOP("cli-help-csv"));
    t.File("--gpkg", Role::Table, &C::gpkg, QT_TRID_NOOP("cli-help-gpkg"));

    t.Heading(QT_TRID_NOOP("cli-section-numbers"));
    t.Text("--density", &R::density, QT_TRID_NOOP("cli-help-density"));
    t.Text("--radius", &R::radius, QT_TRID_NOOP("cli-help-radius"));
    t.Text("--flat-radius", &R::flatRadius, QT_TRID_NOOP("cli-help-flat-radius"));
    t.Real("--height-tolerance", &C::heightTolerance, Bound::ZeroOrAbove,
           QT_TRID_NOOP("cli-height-tolerance-error"), QT_TRID_NOOP("cli-help-height-tolerance"));

    t.Heading(QT_TRID_NOOP("cli-section-terrain"));
    // Both write mergeStations, so whichever comes last on the command line decides.
    t.Flag("--merge", &R::mergeStations, true, QT_TRID_NOOP("cli-help-merge"));
    t.Flag("--no-merge", &R::mergeStations, false, QT_TRID_NOOP("cli-help-no-merge"));

    t.Heading(QT_TRID_NOOP("cli-section-outer"));
    t.File("--regional-dem", Role::Input, &C::regionalDem, QT_TRID_NOOP("cli-help-regional-dem"));
    t.Whole("--regional-band", &R::regionalBand, QT_TRID_NOOP("cli-regional-band-error"),
            QT_TRID_NOOP("cli-help-regional-band"));
    // Both outer-zone numbers mark outerZoneSetting, and Parse requires --regional-dem whenever it
    // is set.
    t.Real("--outer-radius", &R::outerRadius, Bound::AboveZero,
           QT_TRID_NOOP("cli-outer-radius-error"), QT_TRID_NOOP("cli-help-outer-radius"))
        .Marks(&C::outerZoneSetting);
    t.Flag("--curvature", &R::curvature, true, QT_TRID_NOOP("cli-help-curvature"));
    t.Flag("--no-curvature", &R::curvature, false, QT_TRID_NOOP("cli-help-no-curvature"));
    t.Real("--tolerance", &R::tolerance, Bound::ZeroOrAbove, QT_TRID_NOOP("cli-tolerance-error"),
           QT_TRID_NOOP("cli-help-tolerance"))
        .Marks(&C::outerZoneSetting);

    t.Heading(QT_TRID_NOOP("cli-section-water"));
    t.File("--water", Role::Input, &C::water, QT_TRID_NOOP("cli-help-water"));
    t.Text("--water-level-field", &R::waterLevelField, QT_TRID_NOOP("cli-help-water-level-field"))
        .Marks(&C::waterLevelField);
    // Bound::Any, so the sea level may be negative.
    t.Real("--sea-level", &R::seaLevel, Bound::Any, QT_TRID_NOOP("cli-sea-level-error"),
           QT_TRID_NOOP("cli-help-sea-level"));
    t.Real("--water-density", &R::waterDensity, Bound::AboveZero,
           QT_TRID_NOOP("cli-water-density-error"), QT_TRID_NOOP("cli-help-water-density"))
        .Marks(&C::waterDensity);
    t.File("--density-raster", Role::Input, &C::densityRaster,
           QT_TRID_NOOP("cli-help-density-raster"));

    t.Heading(QT_TRID_NOOP("cli-section-running"));
    t.Whole("--threads", &C::threads, QT_TRID_NOOP("cli-threads-error"),
            QT_TRID_NOOP("cli-help-threads"));
    t.Flag("--stats", &C::stats, true, QT_TRID_NOOP("cli-help-stats"));
    // Setting help ends Parse right after this argument with usage printed. Both -h and --help
    // match this entry.
    t.Flag("-h", &C::help, true, QT_TRID_NOOP("cli-help-help")).Alias("--help");
    t.Flag("--version", &C::version, true, QT_TRID_NOOP("cli-help-version"));
    return std::move(t.options);
}

// In the order of the usage text.
const std::vector<Option>& Options() {
    // Built on first use by a function-local static, which C++ initialises once, then shared by
    // Parse, Usage, Paths and CheckOutputs.
    static const std::vector<Option> options = Declare();
    return options;
}

// Lowers ASCII letters byte by byte. The cast to unsigned char keeps std::tolower defined for
// bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Why a file cannot be written at that path, checked before the run; empty when it can.
std::string CannotWrite(const std::string& path) {
    const std::filesystem::path p(path);
    // A bare name like "out.csv" has no parent path, so the current folder is checked instead.
    const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
    std::error_code ec;
    // With the error_code overload, a folder that cannot be examined counts as no folder, and
    // nothing throws.
    if (!std::filesystem::is_directory(dir, ec)) {
        return Fill(QT_TRID_NOOP("cli-no-folder"), {path, dir.string()}).toStdString();
    }
    // Creating a file in a folder needs both write and search permission. strerror(errno) gives
    // the reason access reported.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return Fill(QT_TRID_NOOP("cli-folder-not-writable"),
                    {path, dir.string(), std::strerror(errno)})
            .toStdString();
    }
    // A path that names an existing folder cannot be opened as a file.
    if (std::filesystem::is_directory(p, ec)) {
        return Fill(QT_TRID_NOOP("cli-is-folder"), {path}).toStdString();
    }
    return {};
}

// Two names of one existing file, by path, link or hard link.
// A catalogue entry with its values, as the terminal prints it.
std::string Said(const char* id, const std::vector<std::string>& values = {}) {
    return Fill(id, values).toStdString();
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // equivalent reports an error when either path does not exist, so an output not yet created
    // never matches here. Both paths must exist and resolve to the same file.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The paths given for options of a role, in the table's order, with the option's name.
std::vector<std::pair<const char*, std::string>> Paths(const CommandLine& c, bool outputs) {
    // outputs=true selects Output and Table entries, false selects Input. Options not given are
    // left out, so "--out r --csv t.csv" yields two output pairs.
    std::vector<std::pair<const char*, std::string>> paths;
    for (const Option& o : Options()) {
        const bool output = o.role == Role::Output || o.role == Role::Table;
        if (o.path == nullptr || output != outputs || o.role == Role::None) continue;
        if (const std::optional<std::string>& p = c.*o.path) paths.emplace_back(o.name, *p);
    }
    return paths;
}

}  // namespace

RunInputs CommandLine::Inputs() const {
    // Starts from the numbers and switches already parsed into in, then adds the paths.
    RunInputs r = in;
    r.preview = false;
    // Both halves of each pair get the same string, and a path that was not given becomes empty.
    r.stations = {stations.value_or(""), stations.value_or("")};
    r.result = {out.value_or(""), out.value_or("")};
    // Terrain is used when given. Otherwise the mesh path is used and meshFile is set. Parse
    // allows exactly one of the two.
    if (terrain) {
        r.terrain = {*terrain, *terrain};
    } else {
        r.meshFile = true;
        r.mesh = {mesh.value_or(""), mesh.value_or("")};
    }
    if (regionalDem) r.regionalDem = *regionalDem;
    if (water) r.water = *water;
    if (densityRaster) r.densityRaster = *densityRaster;
    if (csv) r.csv = *csv;
    if (gpkg) r.gpkg = *gpkg;
    r.resumeData = true;
    return r;
}

void CommandLine::Configure(Engine& run) const {
    // Only these two settings go to the engine straight from the command line; the rest travel in
    // RunInputs.
    run.Threads = threads;
    run.HeightTolerance = heightTolerance;
}

std::string Usage(const Program& program) {
    // The usage line and the program's about text come first, then each heading once before its
    // options, and the exit status note last.
    std::string text =
        Fill(QT_TRID_NOOP("cli-usage"), {program.invocation}).toStdString() + program.about;
    const char* section = nullptr;
    for (const Option& o : Options()) {
        // Headings are compared by content, so a heading is printed again only when it differs
        // from the previous option's.
        if (section == nullptr || std::strcmp(section, o.section) != 0) {
            section = o.section;
            text += "\n" + WordUtf8(section) + "\n";
        }
        text += WordUtf8(o.usage);
    }
    return text + "\n" + WordUtf8(QT_TRID_NOOP("cli-exit-status"));
}

// Prints the problem and a hint naming the program to stderr. Exit status 2 marks a command-line
// mistake; CheckOutputs returns 1 when a file cannot be written or a table exists.
int UsageError(const Program& program, const std::string& what) {
    std::cerr << program.name << ": " << what << '\n'
              << Fill(QT_TRID_NOOP("cli-try-help"), {program.name}).toStdString() << '\n';
    return 2;
}

// Case is ignored, so "Map.JPEG" gives "jpeg". Any other extension, or none, gives null, which
// Parse rejects.
const char* MapFormat(const std::string& path) {
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".png") return "png";
    if (ext == ".jpg" || ext == ".jpeg") return "jpeg";
    return nullptr;
}

// Returns an exit status when the program should stop now (0 after help or version, 2 on a
// mistake), or nullopt to go on with the run.
std::optional<int> Parse(const Program& program, int argc, char** argv, CommandLine& c) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const Option* option = nullptr;
        for (const Option& o : Options()) {
            // The whole table is scanned. Names and aliases are all distinct, so at most one entry
            // matches.
            if (a == o.name || (o.alias != nullptr && a == o.alias)) option = &o;
        }
        if (option == nullptr)
            return UsageError(program, Said(QT_TRID_NOOP("cli-unknown-argument"), {a}));
        std::string v;
        if (option->value) {
            if (i + 1 >= argc)
                return UsageError(program, Said(QT_TRID_NOOP("cli-needs-value"), {a}));
            // The next argument is taken as the value even if it looks like an option: "--out
            // --csv" stores "--csv" as the result path.
            v = argv[++i];
        }
        // Stored before take runs. A repeated option overwrites the earlier path.
        if (option->path != nullptr) c.*option->path = v;
        if (option->take != nullptr) {
            const std::string error = option->take(c, v);
            if (!error.empty()) return UsageError(program, WordUtf8(error.c_str()));
        }
        if (option->marks != nullptr) c.*option->marks = true;
        // Checked after each argument, so help or version ends parsing before later arguments and
        // the required-option checks are looked at.
        if (c.help) {
            std::cout << Usage(program);
            return 0;
        }
        if (c.version) {
            std::cout << program.name << ' ' << KESTRUM_VERSION << '\n';
            return 0;
        }
    }
    // These checks run after the loop and see the final values, so the order of options on the
    // command line does not matter to them.
    if (!c.stations) return UsageError(program, Said(QT_TRID_NOOP("cli-stations-required")));
    if (!c.out) return UsageError(program, Said(QT_TRID_NOOP("cli-out-required")));
    // Exactly one of --terrain and --mesh must be given; both or neither fail.
    if (c.terrain.has_value() == c.mesh.has_value()) {
        return UsageError(program, Said(QT_TRID_NOOP("cli-terrain-or-mesh")));
    }
    if (c.mapSize && !c.map)
        return UsageError(program, Said(QT_TRID_NOOP("cli-map-size-needs-map")));
    // A regional band above zero counts as an outer-zone setting as well.
    if ((c.outerZoneSetting || c.in.regionalBand > 0) && !c.regionalDem) {
        return UsageError(program, Said(QT_TRID_NOOP("cli-outer-needs-dem")));
    }
    if (c.waterLevelField && !c.water)
        return UsageError(program, "--water-level-field needs --water");
    if (c.waterDensity && !c.water && !c.in.seaLevel) {
        return UsageError(program, "--water-density needs --water or --sea-level");
    }
    // The extension alone decides the format of the saved mesh and of the map. No file is touched
    // here.
    if (c.saveMesh && MeshFormatOf(*c.saveMesh) == MeshFormat::Unknown) {
        return UsageError(program, Said(QT_TRID_NOOP("cli-save-mesh-extension")));
    }
    if (c.map && MapFormat(*c.map) == nullptr) {
        return UsageError(program, Said(QT_TRID_NOOP("cli-map-extension")));
    }
    // A number the run would refuse is a mistake on the command line like any other, found
    // before anything is read.
    struct Numbers : RunHost {
        void Message(const Msg&, const Detail&) override {}
        bool AskYesNo(const Msg&) override { return false; }
    } numbers;
    // Inputs() builds exactly what the run would be given, so the check sees the same converted
    // numbers.
    if (const std::optional<MsgId> problem = Engine::NumbersProblem(c.Inputs(), numbers)) {
        return UsageError(program, CommandLineWords({*problem, {}, {}}));
    }
    return std::nullopt;
}

std::optional<int> CheckOutputs(const Program& program, const CommandLine& c) {
    // Meant to run after Parse succeeds. Overlapping paths are usage errors with status 2, while
    // an unwritable path or an existing table returns 1.
    const auto outputs = Paths(c, true);
    const auto inputs = Paths(c, false);
    // Paths that name a table, whichever option gives them.
    std::vector<std::string> tables;
    for (const Option& o : Options()) {
        if (o.role == Role::Table && (c.*o.path).has_value()) tables.push_back(*(c.*o.path));
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto& [option, path] = outputs[i];
        for (const auto& input : inputs) {
            // An output that names an existing input, through a link too, is refused, with the
            // output option's name appended.
            if (SameFile(path, input.second)) {
                return UsageError(program, CommandLineWords({MsgId::ResultIsInput, {}, path}) +
                                               " (" + option + ")");
            }
        }
        // Each output is compared only with the ones before it in table order, so "--csv a.csv
        // --gpkg a.csv" reports --gpkg against --csv. Comparing the text also catches files not
        // yet created, which equivalent cannot.
        for (std::size_t j = 0; j < i; ++j) {
            if (path == outputs[j].second || SameFile(path, outputs[j].second)) {
                return UsageError(program,
                                  Said(QT_TRID_NOOP("cli-same-file"), {option, outputs[j].first}));
            }
        }
        // Stops at the first path that cannot be written and prints its reason as is, without the
        // usage hint.
        const std::string why = CannotWrite(path);
        if (!why.empty()) {
            std::cerr << why << '\n';
            return 1;
        }
        // The tables, like the result file, replace nothing without being told.
        std::error_code ec;
        bool table = false;
        for (const std::string& t : tables)
            table = table || t == path;
        // --resume lets an existing table stand as --overwrite does. If checking for the file
        // fails, the file counts as absent.
        if (table && !c.overwrite && !c.in.resume && std::filesystem::exists(path, ec)) {
            std::cerr << Said(QT_TRID_NOOP("cli-table-exists"), {path, option}) << '\n';
            return 1;
        }
    }
    return std::nullopt;
}

}  // namespace kestrum::cli
