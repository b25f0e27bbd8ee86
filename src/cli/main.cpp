// kestrum-cli: the correction run without a window, for scripts and repeated surveys.
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/MeshExport.h"
#include "data/TextNumbers.h"
#include "engine/Engine.h"

#ifdef KESTRUM_MAP
#include <QGuiApplication>
#include <QImageWriter>

#include "map/CorrectionMap.h"
#endif

namespace {

using namespace kestrum;

constexpr const char* kUsage =
    R"(Usage: kestrum-cli --stations FILE (--terrain FILE | --mesh FILE) --out FILE [options]

Computes the terrain correction of every gravity station and writes the result file:
one line per station with its number, x, y, the height of the measuring point (z + st)
and the correction in mGal.

Input and output:
  --stations FILE     station file, one station a line: nr x y z st
  --terrain FILE      terrain: a point file, one point a line: x y z (triangulated here),
                      or an elevation raster GDAL reads (GeoTIFF, ASCII grid, ...), used
                      as its own grid of cell centres and read only around the stations
  --band N            the band of a raster with several (1-based)
  --mesh FILE         ready triangulated terrain: an OFF, ASCII PLY or ASCII VTK mesh
  --out FILE          result file; an existing file is refused unless --overwrite
  --overwrite         replace an existing result file
  --resume            continue a run that was stopped (killed, the machine rebooted) from
                      the stations already in the result file, after checking that they
                      belong to the same inputs and settings (the resume data that every
                      run writes beside the result file, FILE.kestrum)
  --save-mesh FILE    after the run, write the terrain and triangles used as a mesh in
                      the format the extension names: .off, .ply or .vtk (a later run
                      with --mesh FILE reproduces the results)
  --map FILE          after the run, draw the corrections on the terrain into an image:
                      .png, .jpg or .jpeg (needs no display)
  --map-size WxH      size of the map in pixels, each side 100 to 10000 (default 1600x1200)
  --csv FILE          also write the stations as a table: a header line, comma-separated,
                      full precision, with the height check and the settings, a row as
                      soon as its station is done
  --gpkg FILE         the same table as a GeoPackage point layer "stacje" for GIS
                      (an existing CSV or GeoPackage is replaced only with --overwrite)

Numbers (always with "." as the decimal point):
  --density D         rock density in g/cm3 (default 2)
  --radius R          reading radius in metres (default 50)
  --flat-radius F     flattening radius around the stations in metres (default 0);
                      must be less than the reading radius
  --height-tolerance M  stations whose ground height differs from the terrain's by more
                      than M metres are named in a warning (default 1)

Terrain points and rasters:
  --merge             add the stations to the terrain and flatten around them (default)
  --no-merge          use the terrain as read

Running:
  --threads N         threads for the station loop (default: every core)
  --stats             print the time of each stage, the prisms evaluated and the peak
                      memory on standard error when the run ends

  -h, --help          show this help
  --version           show the version

Exit status: 0 when the result file is complete, 1 when the run stopped with a message
(printed on standard error), 2 for a usage error. Stations without any triangle within
the reading radius get the correction 0 and are named in a warning on standard error, as
are stations whose height disagrees with the terrain.
)";

// The run's messages about numbers name the window's edits; here the numbers come from
// options.
std::string ForTheCommandLine(const std::string& text) {
    if (text == texts::DensityConversion)
        return "Błąd konwersji gęstości podanej w --density na liczbę";
    if (text == texts::RadiusConversion)
        return "Błąd konwersji promienia podanego w --radius na liczbę";
    if (text == texts::FlatRadiusConversion)
        return "Błąd konwersji promienia do wypłaszczenia podanego w --flat-radius na liczbę";
    return text;
}

class TerminalHost : public RunHost {
  public:
    explicit TerminalHost(bool overwrite) : overwrite_(overwrite), tty_(::isatty(2) != 0) {}

    void Message(const std::string& text, const std::string& detail) override {
        EndBar();
        std::cerr << ForTheCommandLine(text) << '\n';
        if (!detail.empty()) std::cerr << "  " << detail << '\n';
    }
    bool AskYesNo(const std::string& text) override {
        if (overwrite_) return true;
        EndBar();
        std::string shown = text;
        for (char& c : shown) {
            if (c == '\r') c = ' ';
        }
        std::cerr << shown << "\n(not overwritten: give --overwrite to replace it)\n";
        return false;
    }
    void Status(const std::string& text) override {
        status_ = text;
        if (tty_) Draw();
    }
    void Progress(int percent) override {
        percent_ = percent;
        if (tty_) Draw();
    }
    void Preview(const TListaMoja<TTripleDouble>&, const TListaMoja<Tmatrix3int>&) override {}

    void EndBar() {
        if (drawn_) std::cerr << '\n';
        drawn_ = false;
    }

  private:
    void Draw() {
        constexpr int kWidth = 30;
        const int filled = percent_ * kWidth / 100;
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] ";
        char pct[8];
        std::snprintf(pct, sizeof pct, "%3d%%", percent_);
        std::cerr << pct << "  " << status_ << "\033[K" << std::flush;
        drawn_ = true;
    }

    bool overwrite_;
    bool tty_;
    bool drawn_ = false;
    int percent_ = 0;
    std::string status_;
};

void PrintStats(const Engine& run) {
    const auto& s = run.Stats;
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "reading      %10.3f s\n"
                  "densifying   %10.3f s\n"
                  "triangulating%10.3f s  (%d points, %d triangles)\n"
                  "correction   %10.3f s  (%d stations, %lld prisms, %d threads)\n"
                  "peak memory  %10.1f MB\n",
                  s.reading, s.densifying, s.triangulating, run.ListaPunktowTeren.Count(),
                  run.ListaTrojkatow.Count(), s.correction, run.ListaPunktow.Count(), s.prisms,
                  s.threads, static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::cerr << buf;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The image format the map's extension names, or null.
const char* MapFormat(const std::string& path) {
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".png") return "png";
    if (ext == ".jpg" || ext == ".jpeg") return "jpeg";
    return nullptr;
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

int UsageError(const std::string& what) {
    std::cerr << "kestrum-cli: " << what << "\nTry 'kestrum-cli --help'.\n";
    return 2;
}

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

#ifdef KESTRUM_MAP
void SaveMap(const std::string& path, int width, int height, const Engine& run,
             const std::string& stations) {
    const QString nazwa =
        QString::fromStdString(std::filesystem::path(stations).filename().string());
    const CorrectionMap mapa(MapDataOf(run, nazwa));
    const QImage obraz = mapa.Image(QSize(width, height));
    if (obraz.isNull()) throw std::runtime_error("cannot draw the map (out of memory?)");
    QImageWriter writer(QString::fromStdString(path), MapFormat(path));
    if (!writer.write(obraz)) {
        throw std::runtime_error("cannot write the map " + path + ": " +
                                 writer.errorString().toStdString());
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> stations, terrain, mesh, out, saveMesh, map, csv, gpkg;
    int mapWidth = 1600, mapHeight = 1200;
    bool mapSize = false;
    // Paths are opened as given and shown as typed; the numbers are converted by the run's
    // default conversion, with "." as the decimal point.
    RunInputs in;
    in.preview = false;
    bool overwrite = false;
    bool stats = false;
    int threads = 0;
    double heightTolerance = 1.0;

    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) return false;
            dst = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--version") {
            std::cout << "kestrum-cli " << KESTRUM_VERSION << '\n';
            return 0;
        } else if (a == "--merge") {
            in.mergeStations = true;
        } else if (a == "--no-merge") {
            in.mergeStations = false;
        } else if (a == "--overwrite") {
            overwrite = true;
        } else if (a == "--resume") {
            in.resume = true;
        } else if (a == "--stats") {
            stats = true;
        } else if (a == "--threads") {
            if (!value(v)) return UsageError("--threads needs a value");
            std::int32_t t = 0;
            if (!ParseIntToken(v, t) || t < 1)
                return UsageError("--threads needs a whole number >= 1");
            threads = t;
        } else if (a == "--band") {
            if (!value(v)) return UsageError("--band needs a value");
            std::int32_t b = 0;
            if (!ParseIntToken(v, b) || b < 1)
                return UsageError("--band needs a whole number >= 1");
            in.band = b;
        } else if (a == "--map-size") {
            if (!value(v)) return UsageError("--map-size needs a value");
            if (!ParseMapSize(v, mapWidth, mapHeight)) {
                return UsageError("--map-size needs WIDTHxHEIGHT, each 100 to 10000 pixels");
            }
            mapSize = true;
        } else if (a == "--stations" || a == "--terrain" || a == "--mesh" || a == "--out" ||
                   a == "--save-mesh" || a == "--map" || a == "--density" || a == "--radius" ||
                   a == "--flat-radius" || a == "--csv" || a == "--gpkg" ||
                   a == "--height-tolerance") {
            if (!value(v)) return UsageError(std::string(a) + " needs a value");
            if (a == "--stations") stations = v;
            if (a == "--terrain") terrain = v;
            if (a == "--mesh") mesh = v;
            if (a == "--out") out = v;
            if (a == "--save-mesh") saveMesh = v;
            if (a == "--map") map = v;
            if (a == "--csv") csv = v;
            if (a == "--gpkg") gpkg = v;
            if (a == "--height-tolerance") {
                double m = 0;
                if (!ParseRealToken(v, m) || !(m >= 0)) {
                    return UsageError("--height-tolerance needs a number of metres >= 0");
                }
                heightTolerance = m;
            }
            if (a == "--density") in.density = v;
            if (a == "--radius") in.radius = v;
            if (a == "--flat-radius") in.flatRadius = v;
        } else {
            return UsageError("unknown argument '" + std::string(a) + "'");
        }
    }
    if (!stations) return UsageError("--stations is required");
    if (!out) return UsageError("--out is required");
    if (terrain.has_value() == mesh.has_value()) {
        return UsageError("give exactly one of --terrain and --mesh");
    }
    if (mapSize && !map) return UsageError("--map-size needs --map");
    if (saveMesh && MeshFormatOf(*saveMesh) == MeshFormat::Unknown) {
        return UsageError("--save-mesh needs a name ending in .off, .ply or .vtk");
    }
    if (map && MapFormat(*map) == nullptr) {
        return UsageError("--map needs a name ending in .png, .jpg or .jpeg");
    }

    // Every output can be written, and none is an input, before hours of computing.
    {
        std::vector<std::pair<const char*, std::string>> outputs = {{"--out", *out}};
        if (saveMesh) outputs.emplace_back("--save-mesh", *saveMesh);
        if (map) outputs.emplace_back("--map", *map);
        if (csv) outputs.emplace_back("--csv", *csv);
        if (gpkg) outputs.emplace_back("--gpkg", *gpkg);
        const std::string* inputs[] = {&*stations, terrain ? &*terrain : &*mesh};
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const auto& [option, path] = outputs[i];
            for (const std::string* input : inputs) {
                if (SameFile(path, *input)) {
                    std::cerr << texts::ResultIsInput << path << " (" << option << ")\n";
                    return 1;
                }
            }
            for (std::size_t j = 0; j < i; ++j) {
                if (path == outputs[j].second || SameFile(path, outputs[j].second)) {
                    return UsageError(std::string(option) + " names the same file as " +
                                      outputs[j].first);
                }
            }
            const std::string why = CannotWrite(path);
            if (!why.empty()) {
                std::cerr << why << '\n';
                return 1;
            }
            // The tables, like the result file, replace nothing without being told.
            std::error_code ec;
            if ((path == (csv ? *csv : "") || path == (gpkg ? *gpkg : "")) && !overwrite &&
                !in.resume && std::filesystem::exists(path, ec)) {
                std::cerr << "Plik " << path << " istnieje (" << option
                          << "); zastąpi go dopiero --overwrite\n";
                return 1;
            }
        }
    }

#ifdef KESTRUM_MAP
    // Text and images need a GUI application, but never a screen: the offscreen platform
    // works in a terminal, over ssh and in a cron job alike.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::optional<QGuiApplication> qtApp;
    if (map) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qtApp.emplace(qtArgc, qtArgv);
    }
#else
    if (map) return UsageError("this kestrum-cli was built without Qt: --map is not available");
#endif

    in.stations = {*stations, *stations};
    in.result = {*out, *out};
    if (terrain) {
        in.terrain = {*terrain, *terrain};
    } else {
        in.meshFile = true;
        in.mesh = {*mesh, *mesh};
    }

    TerminalHost host(overwrite);
    Engine run;
    run.Threads = threads;
    run.HeightTolerance = heightTolerance;
    if (csv) in.csv = *csv;
    if (gpkg) in.gpkg = *gpkg;
    in.resumeData = true;
    try {
        const RunOutcome outcome = run.Licz(in, host);
        host.EndBar();
        if (outcome != RunOutcome::Completed) return 1;
        for (const std::string& warning : {NoTrianglesWarning(run), HeightWarning(run)}) {
            if (!warning.empty()) std::cerr << warning << '\n';
        }
        if (saveMesh) WriteMesh(*saveMesh, run.ListaPunktowTeren, run.ListaTrojkatow);
#ifdef KESTRUM_MAP
        if (map) SaveMap(*map, mapWidth, mapHeight, run, *stations);
#endif
        if (stats) PrintStats(run);
    } catch (const std::exception& e) {
        host.EndBar();
        std::cerr << "kestrum-cli: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
