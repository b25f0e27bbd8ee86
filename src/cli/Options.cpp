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

#include "data/MeshExport.h"
#include "data/TextNumbers.h"
#include "engine/Engine.h"
#include "gravity/Constants.h"
#include "outer/OuterZone.h"

namespace kestrum::cli {

namespace {

// What a file option names, for the checks before the run.
enum class Role {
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
    bool value = false;
    Role role = Role::None;
    std::optional<std::string> CommandLine::*path = nullptr;  // where a file option's path goes
    Take take;
    bool CommandLine::*marks = nullptr;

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
    if constexpr (std::is_same_v<Owner, RunInputs>) {
        return c.in;
    } else {
        return c;
    }
}

enum class Bound { AboveZero, ZeroOrAbove, Any };

// "WxH", both whole numbers within the limits the drawing can afford.
bool ParseMapSize(std::string_view text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    std::int32_t w = 0, h = 0;
    if (!ParseIntToken(text.substr(0, x), w) || !ParseIntToken(text.substr(x + 1), h)) {
        return false;
    }
    if (w < 100 || h < 100 || w > 10000 || h > 10000) return false;
    width = w;
    height = h;
    return true;
}

// The table in the making, one call an option, each listed under the last heading.
class Table {
  public:
    void Heading(const char* section) { section_ = section; }

    // A file, its path kept as typed.
    Option& File(const char* name, Role role, std::optional<std::string> CommandLine::*path,
                 const char* usage) {
        Option& o = Add(name, true, usage, nullptr);
        o.role = role;
        o.path = path;
        return o;
    }

    // A switch that sets a setting on or off.
    template <class T, class Owner>
    Option& Flag(const char* name, T Owner::*into, bool on, const char* usage) {
        return Add(name, false, usage, [into, on](CommandLine& c, const std::string&) {
            PartOf<Owner>(c).*into = on;
            return std::string();
        });
    }

    // A number kept as typed: the run converts it and names it in its own message.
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
                       if (!ParseMapSize(v, c.*width, c.*height)) return error;
                       return {};
                   });
    }

    std::vector<Option> options;

  private:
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

std::vector<Option> Declare() {
    using C = CommandLine;
    using R = RunInputs;
    Table t;

    t.Heading("Input and output:");
    t.File("--stations", Role::Input, &C::stations,
           "  --stations FILE     station file, one station a line: nr x y z st\n");
    t.File("--terrain", Role::Input, &C::terrain,
           "  --terrain FILE      terrain: a point file, one point a line: x y z (triangulated "
           "here),\n"
           "                      or an elevation raster GDAL reads (GeoTIFF, ASCII grid, ...), "
           "used\n"
           "                      as its own grid of cell centres and read only around the "
           "stations\n");
    t.Whole("--band", &R::band, "--band needs a whole number >= 1",
            "  --band N            the band of a raster with several (1-based)\n");
    t.File("--mesh", Role::Input, &C::mesh,
           "  --mesh FILE         ready triangulated terrain: an OFF, ASCII PLY or ASCII VTK "
           "mesh\n");
    t.File("--out", Role::Output, &C::out,
           "  --out FILE          result file; an existing file is refused unless --overwrite\n");
    t.Flag("--overwrite", &C::overwrite, true,
           "  --overwrite         replace an existing result file\n");
    t.Flag("--resume", &R::resume, true,
           "  --resume            continue a run that was stopped (killed, the machine rebooted) "
           "from\n"
           "                      the stations already in the result file, after checking that "
           "they\n"
           "                      belong to the same inputs and settings (the resume data that "
           "every\n"
           "                      run writes beside the result file, FILE.kestrum)\n");
    t.File("--save-mesh", Role::Output, &C::saveMesh,
           "  --save-mesh FILE    after the run, write the terrain and triangles used as a mesh "
           "in\n"
           "                      the format the extension names: .off, .ply or .vtk (a later "
           "run\n"
           "                      with --mesh FILE reproduces the results)\n");
    t.File("--map", Role::Output, &C::map,
           "  --map FILE          after the run, draw the corrections on the terrain into an "
           "image:\n"
           "                      .png, .jpg or .jpeg (needs no display)\n");
    t.Size("--map-size", &C::mapWidth, &C::mapHeight,
           "--map-size needs WIDTHxHEIGHT, each 100 to 10000 pixels",
           "  --map-size WxH      size of the map in pixels, each side 100 to 10000 (default "
           "1600x1200)\n")
        .Marks(&C::mapSize);
    t.File("--csv", Role::Table, &C::csv,
           "  --csv FILE          also write the stations as a table: a header line, "
           "comma-separated,\n"
           "                      full precision, with the height check and the settings, a row "
           "as\n"
           "                      soon as its station is done\n");
    t.File("--gpkg", Role::Table, &C::gpkg,
           "  --gpkg FILE         the same table as a GeoPackage point layer \"stacje\" for GIS\n"
           "                      (an existing CSV or GeoPackage is replaced only with "
           "--overwrite)\n");

    t.Heading(R"(Numbers (always with "." as the decimal point):)");
    t.Text("--density", &R::density, "  --density D         rock density in g/cm3 (default 2)\n");
    t.Text("--radius", &R::radius, "  --radius R          reading radius in metres (default 50)\n");
    t.Text("--flat-radius", &R::flatRadius,
           "  --flat-radius F     flattening radius around the stations in metres (default 0);\n"
           "                      must be less than the reading radius\n");
    t.Real("--height-tolerance", &C::heightTolerance, Bound::ZeroOrAbove,
           "--height-tolerance needs a number of metres >= 0",
           "  --height-tolerance M  stations whose ground height differs from the terrain's by "
           "more\n"
           "                      than M metres are named in a warning (default 1)\n");

    t.Heading("Terrain points and rasters:");
    t.Flag("--merge", &R::mergeStations, true,
           "  --merge             add the stations to the terrain and flatten around them "
           "(default)\n");
    t.Flag("--no-merge", &R::mergeStations, false,
           "  --no-merge          use the terrain as read\n");

    t.Heading("Outer zone (beyond the reading radius):");
    t.File("--regional-dem", Role::Input, &C::regionalDem,
           "  --regional-dem FILE an elevation raster GDAL reads (projected, metres), usually\n"
           "                      coarser than the terrain: its terrain beyond the reading "
           "radius\n"
           "                      out to --outer-radius is added to every correction\n");
    t.Whole("--regional-band", &R::regionalBand, "--regional-band needs a whole number >= 1",
            "  --regional-band N   the band of a regional raster with several (1-based)\n");
    t.Real("--outer-radius", &R::outerRadius, Bound::AboveZero,
           "--outer-radius needs a number of metres > 0",
           "  --outer-radius R    where the outer zone ends, metres from the station (default\n"
           "                      166735); must be more than the reading radius\n")
        .Marks(&C::outerZoneSetting);
    t.Flag("--curvature", &R::curvature, true,
           "  --curvature         lower the terrain by the Earth's curvature, d*d/(2*6371 km) "
           "at\n"
           "                      the distance d from the station (default with "
           "--regional-dem)\n");
    t.Flag("--no-curvature", &R::curvature, false,
           "  --no-curvature      keep the terrain flat (default without --regional-dem)\n");
    t.Real("--tolerance", &R::tolerance, Bound::ZeroOrAbove,
           "--tolerance needs a number of mGal >= 0",
           "  --tolerance T       mGal the outer zone of a station may differ from the sum of\n"
           "                      every regional triangle (default 0.001); 0 sums every one\n")
        .Marks(&C::outerZoneSetting);

    t.Heading("Water and densities:");
    t.File("--water", Role::Input, &C::water,
           "  --water FILE        water bodies: polygons in a vector file OGR reads (GeoPackage,\n"
           "                      Shapefile, GeoJSON, ...) with the height of their surface "
           "in a\n"
           "                      numeric field, or a raster of water-surface heights (nodata: "
           "dry)\n");
    t.Text("--water-level-field", &R::waterLevelField,
           "  --water-level-field NAME  the polygons' field with the surface height (default "
           "level)\n")
        .Marks(&C::waterLevelField);
    t.Real("--sea-level", &R::seaLevel, Bound::Any, "--sea-level needs a height in metres",
           "  --sea-level H       the sea wherever the terrain lies below H outside the water "
           "bodies\n");
    t.Real("--water-density", &R::waterDensity, Bound::AboveZero,
           "--water-density needs a density in g/cm3 > 0",
           "  --water-density RHO the water's density in g/cm3 (default 1.0; 1.03 for sea "
           "water)\n")
        .Marks(&C::waterDensity);
    t.File("--density-raster", Role::Input, &C::densityRaster,
           "  --density-raster FILE  rock density in g/cm3 per cell of a raster GDAL reads; "
           "each\n"
           "                      triangle takes the cell at its centroid, nodata --density\n");

    t.Heading("Running:");
    t.Whole("--threads", &C::threads, "--threads needs a whole number >= 1",
            "  --threads N         threads for the station loop (default: every core)\n");
    t.Flag("--stats", &C::stats, true,
           "  --stats             print the time of each stage, the prisms evaluated and the "
           "peak\n"
           "                      memory on standard error when the run ends\n");
    t.Flag("-h", &C::help, true, "\n  -h, --help          show this help\n").Alias("--help");
    t.Flag("--version", &C::version, true, "  --version           show the version\n");
    return std::move(t.options);
}

// In the order of the usage text.
const std::vector<Option>& Options() {
    static const std::vector<Option> options = Declare();
    return options;
}

constexpr const char* kExitStatus =
    R"(Exit status: 0 when the result file is complete, 1 when the run stopped with a message
(printed on standard error), 2 for a usage error. Stations without any triangle within
the reading radius get the correction 0 and are named in a warning on standard error, as
are stations whose height disagrees with the terrain.
)";

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Why a file cannot be written at that path, checked before the run; empty when it can.
std::string CannotWrite(const std::string& path) {
    const std::filesystem::path p(path);
    const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        return "Nie można zapisać pliku " + path + ": nie ma folderu " + dir.string();
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return "Nie można zapisać pliku " + path + ": brak prawa zapisu w folderze " +
               dir.string() + " (" + std::strerror(errno) + ")";
    }
    if (std::filesystem::is_directory(p, ec)) {
        return "Nie można zapisać pliku " + path + ": to folder, nie plik";
    }
    return {};
}

// Two names of one existing file, by path, link or hard link.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The paths given for options of a role, in the table's order, with the option's name.
std::vector<std::pair<const char*, std::string>> Paths(const CommandLine& c, bool outputs) {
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
    RunInputs r = in;
    r.preview = false;
    r.stations = {stations.value_or(""), stations.value_or("")};
    r.result = {out.value_or(""), out.value_or("")};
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
    run.Threads = threads;
    run.HeightTolerance = heightTolerance;
}

std::string Usage(const Program& program) {
    std::string text = "Usage: " + program.invocation + "\n\n" + program.about;
    const char* section = nullptr;
    for (const Option& o : Options()) {
        if (section == nullptr || std::strcmp(section, o.section) != 0) {
            section = o.section;
            text += std::string("\n") + section + "\n";
        }
        text += o.usage;
    }
    return text + "\n" + kExitStatus;
}

int UsageError(const Program& program, const std::string& what) {
    std::cerr << program.name << ": " << what << "\nTry '" << program.name << " --help'.\n";
    return 2;
}

const char* MapFormat(const std::string& path) {
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".png") return "png";
    if (ext == ".jpg" || ext == ".jpeg") return "jpeg";
    return nullptr;
}

std::optional<int> Parse(const Program& program, int argc, char** argv, CommandLine& c) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const Option* option = nullptr;
        for (const Option& o : Options()) {
            if (a == o.name || (o.alias != nullptr && a == o.alias)) option = &o;
        }
        if (option == nullptr) return UsageError(program, "unknown argument '" + a + "'");
        std::string v;
        if (option->value) {
            if (i + 1 >= argc) return UsageError(program, a + " needs a value");
            v = argv[++i];
        }
        if (option->path != nullptr) c.*option->path = v;
        if (option->take != nullptr) {
            const std::string error = option->take(c, v);
            if (!error.empty()) return UsageError(program, error);
        }
        if (option->marks != nullptr) c.*option->marks = true;
        if (c.help) {
            std::cout << Usage(program);
            return 0;
        }
        if (c.version) {
            std::cout << program.name << ' ' << KESTRUM_VERSION << '\n';
            return 0;
        }
    }
    if (!c.stations) return UsageError(program, "--stations is required");
    if (!c.out) return UsageError(program, "--out is required");
    if (c.terrain.has_value() == c.mesh.has_value()) {
        return UsageError(program, "give exactly one of --terrain and --mesh");
    }
    if (c.mapSize && !c.map) return UsageError(program, "--map-size needs --map");
    if ((c.outerZoneSetting || c.in.regionalBand > 0) && !c.regionalDem) {
        return UsageError(program,
                          "--outer-radius, --regional-band and --tolerance need --regional-dem");
    }
    if (c.waterLevelField && !c.water)
        return UsageError(program, "--water-level-field needs --water");
    if (c.waterDensity && !c.water && !c.in.seaLevel) {
        return UsageError(program, "--water-density needs --water or --sea-level");
    }
    if (c.saveMesh && MeshFormatOf(*c.saveMesh) == MeshFormat::Unknown) {
        return UsageError(program, "--save-mesh needs a name ending in .off, .ply or .vtk");
    }
    if (c.map && MapFormat(*c.map) == nullptr) {
        return UsageError(program, "--map needs a name ending in .png, .jpg or .jpeg");
    }
    return std::nullopt;
}

std::optional<int> CheckOutputs(const Program& program, const CommandLine& c) {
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
            if (SameFile(path, input.second)) {
                std::cerr << texts::ResultIsInput << path << " (" << option << ")\n";
                return 1;
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (path == outputs[j].second || SameFile(path, outputs[j].second)) {
                return UsageError(
                    program, std::string(option) + " names the same file as " + outputs[j].first);
            }
        }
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
        if (table && !c.overwrite && !c.in.resume && std::filesystem::exists(path, ec)) {
            std::cerr << "Plik " << path << " istnieje (" << option
                      << "); zastąpi go dopiero --overwrite\n";
            return 1;
        }
    }
    return std::nullopt;
}

}  // namespace kestrum::cli
