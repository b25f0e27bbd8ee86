// The outer zone on a regional raster the size of the zone: a fractal 30 m DEM of
// 11,200 x 11,200 cells (336 km square, tiled and compressed GeoTIFF, written once by
// kestrum-make-dem), stations in a 12 km square in its middle, on the terrain. Two
// terrains: smooth (terrain 0: about 3 m of relief at 120 m wavelength) and mountain
// (terrain 1: the roughness of real mountains, about 800 m of relief within 4 km; see
// tools/make_dem.cpp).
//   BM_OuterZone/<terrain>/<outer radius>/<inner radius>: ms per station on one thread (the
//     tiles near the stations already read; the mean of three passes over the stations and
//     the fastest pass), elements per station, the pyramid's size and
//     build time, the cache (the run's default size), peak memory; and the ms per station
//     of the untimed first pass, which for the first of them includes reading the tiles.
//   BM_OuterZoneError/<terrain>/<inner radius>: the hierarchy against every triangle at
//     20 km.
//   BM_OuterZoneThreads: all stations on one thread and on every core.
// KESTRUM_BENCH_DEM_CELLS sets a smaller raster for a quicker look. KESTRUM_BENCH_DEM_DIR
// names a folder where the rasters are kept between runs (written when missing); without
// it they go to a temporary file removed at the end.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/RasterTerrain.h"
#include "outer/OuterZone.h"

extern char** environ;

namespace {

using kestrum::ComputeOuterZone;
using kestrum::OuterZoneResult;
using kestrum::OuterZoneSettings;
using kestrum::RegionalDem;
using kestrum::TDanePunktu;

constexpr double kCell = 30;
constexpr int kStations = 48;

double PeakRssMb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

int Cells() {
    const char* e = std::getenv("KESTRUM_BENCH_DEM_CELLS");
    return e != nullptr ? std::max(64, std::atoi(e)) : 11200;
}

struct Setup {
    std::string path;
    bool keep = false;
    RegionalDem dem;
    std::vector<TDanePunktu> stations;
    double rssBefore = 0;
    double generateSeconds = 0;
    ~Setup() {
        dem.Close();
        std::error_code ec;
        if (!keep) std::filesystem::remove(path, ec);
    }
};

// The raster is written by the tool in a process of its own (spawned, not forked from
// this threaded one), then opened: the pyramid is built once for every benchmark.
Setup& The(int terrain) {
    static Setup smooth, mountain;
    Setup& s = terrain == 0 ? smooth : mountain;
    if (!s.path.empty()) return s;
    const int n = Cells();
    const std::string name =
        std::string(terrain == 0 ? "smooth-" : "mountain-") + std::to_string(n) + ".tif";
    if (const char* dir = std::getenv("KESTRUM_BENCH_DEM_DIR")) {
        std::filesystem::create_directories(dir);
        s.path = (std::filesystem::path(dir) / ("kestrum-bench-dem-" + name)).string();
        s.keep = true;
    } else {
        s.path = (std::filesystem::temp_directory_path() /
                  ("kestrum-bench-dem-" + std::to_string(::getpid()) + "-" + name))
                     .string();
    }
    const std::string cols = std::to_string(n), cell = std::to_string(kCell);
    const std::string part = s.path + ".part";
    const char* argv[] = {KESTRUM_MAKE_DEM,
                          cols.c_str(),
                          cols.c_str(),
                          cell.c_str(),
                          part.c_str(),
                          "7",
                          terrain == 0 ? nullptr : "mountain",
                          nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    if (!s.keep || !std::filesystem::exists(s.path)) {
        pid_t pid = 0;
        if (posix_spawn(&pid, KESTRUM_MAKE_DEM, nullptr, nullptr, const_cast<char**>(argv),
                        environ) != 0) {
            std::fprintf(stderr, "cannot run %s\n", KESTRUM_MAKE_DEM);
            std::abort();
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s failed\n", KESTRUM_MAKE_DEM);
            std::abort();
        }
        // Renamed when whole, so that an interrupted run leaves nothing to be reused.
        std::filesystem::rename(part, s.path);
    }
    s.generateSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.rssBefore = PeakRssMb();
    kestrum::ReadError err;
    if (!s.dem.Open(s.path, 0, &err)) {
        std::fprintf(stderr, "cannot open the DEM: %s\n",
                     kestrum::PhraseError::Raw(err.Describe()).c_str());
        std::abort();
    }
    // Stations on the terrain in a 12 km square around the middle, 1 m above it.
    kestrum::RasterTerrain heights;
    heights.Open(s.path, 0, &err);
    const double mid = 400000 + n * kCell / 2, midY = 6000000 - n * kCell / 2;
    for (int k = 0; k < kStations; ++k) {
        const double x = mid - 6000 + 12000.0 * ((k * 37) % kStations) / kStations + 13.7 * k;
        const double y = midY - 6000 + 12000.0 * k / kStations;
        std::optional<double> z;
        heights.HeightAt(x, y, z, &err);
        s.stations.push_back({k, x, y, z.value_or(900), 1.0});
    }
    return s;
}

OuterZoneSettings Settings(double outer, double inner, double tolerance = 0.001) {
    OuterZoneSettings o;
    o.innerRadius = inner;
    o.outerRadius = outer;
    o.tolerance = tolerance;
    return o;
}

void BM_OuterZone(benchmark::State& state) {
    Setup& s = The(static_cast<int>(state.range(0)));
    const OuterZoneSettings o =
        Settings(static_cast<double>(state.range(1)), static_cast<double>(state.range(2)));
    // Once through: the tiles near the stations are read then, as in a run's first stations.
    const double cold0 = CpuSeconds();
    for (const TDanePunktu& st : s.stations)
        benchmark::DoNotOptimize(ComputeOuterZone(s.dem, st, 2.67, o));
    state.counters["first_pass_ms_per_station"] = 1000 * (CpuSeconds() - cold0) / kStations;
    // A shared machine's other loads come and go within a run: the fastest of a few passes
    // over the stations is the figure that tells the code's own cost.
    constexpr int kPasses = 3;
    double cpu = 0, best = 0, elements = 0, blocks = 0, coverage = 0, bound = 0;
    long long runs = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < kPasses; ++pass) {
            double passCpu = 0;
            for (const TDanePunktu& st : s.stations) {
                const double c0 = CpuSeconds();
                const OuterZoneResult r = ComputeOuterZone(s.dem, st, 2.67, o);
                passCpu += CpuSeconds() - c0;
                elements += static_cast<double>(r.elements);
                blocks += static_cast<double>(r.blocks);
                coverage += r.coverage;
                bound = std::max(bound, r.errorBound);
                ++runs;
            }
            cpu += passCpu;
            best = pass == 0 ? passCpu : std::min(best, passCpu);
        }
    }
    const double n = static_cast<double>(runs);
    state.counters["ms_per_station"] = 1000 * cpu / n;
    state.counters["best_pass_ms_per_station"] = 1000 * best / kStations;
    state.counters["elements"] = elements / n;
    state.counters["blocks"] = blocks / n;
    state.counters["coverage"] = coverage / n;
    state.counters["bound_mGal"] = bound;
    state.counters["pyramid_MB"] = static_cast<double>(s.dem.PyramidBytes()) / 1e6;
    state.counters["build_s"] = s.dem.BuildSeconds();
    state.counters["cache_MB"] = static_cast<double>(s.dem.CacheBytes()) / 1e6;
    state.counters["peak_RSS_MB"] = PeakRssMb();
    state.counters["RSS_before_open_MB"] = s.rssBefore;
    state.counters["dem_cells"] = static_cast<double>(s.dem.Columns()) * s.dem.Rows();
}
BENCHMARK(BM_OuterZone)
    ->ArgNames({"terrain", "outer", "inner"})
    ->ArgsProduct({{0, 1}, {20000, 166735}, {1000, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Every triangle against the hierarchy at 20 km, for a few stations.
void BM_OuterZoneError(benchmark::State& state) {
    Setup& s = The(static_cast<int>(state.range(0)));
    const double inner = static_cast<double>(state.range(1));
    double worst = 0, bound = 0, fullMs = 0, value = 0;
    int n = 0;
    for (auto _ : state) {
        for (int k = 0; k < kStations; k += kStations / 4) {
            const TDanePunktu& st = s.stations[static_cast<std::size_t>(k)];
            const double c0 = CpuSeconds();
            const OuterZoneResult full =
                ComputeOuterZone(s.dem, st, 2.67, Settings(20000, inner, 0));
            fullMs += 1000 * (CpuSeconds() - c0);
            const OuterZoneResult fast = ComputeOuterZone(s.dem, st, 2.67, Settings(20000, inner));
            worst = std::max(worst, std::fabs(fast.mgal - full.mgal));
            bound = std::max(bound, fast.errorBound);
            value = std::max(value, std::fabs(full.mgal));
            ++n;
        }
    }
    state.counters["max_error_mGal"] = worst;
    state.counters["max_bound_mGal"] = bound;
    state.counters["largest_zone_mGal"] = value;
    state.counters["full_sum_ms"] = fullMs / n;
}
BENCHMARK(BM_OuterZoneError)
    ->ArgNames({"terrain", "inner"})
    ->ArgsProduct({{0, 1}, {1000, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// All stations through tbb::parallel_for on one thread and on every core.
void BM_OuterZoneThreads(benchmark::State& state) {
    Setup& s = The(0);
    const OuterZoneSettings o = Settings(static_cast<double>(state.range(0)), 1000);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    auto wall = [&](int threads) {
        tbb::task_arena arena(threads);
        std::vector<double> out(s.stations.size());
        const auto t0 = std::chrono::steady_clock::now();
        arena.execute([&] {
            tbb::parallel_for(std::size_t{0}, s.stations.size(), [&](std::size_t k) {
                out[k] = ComputeOuterZone(s.dem, s.stations[k], 2.67, o).mgal;
            });
        });
        benchmark::DoNotOptimize(out.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    wall(cores);  // tiles read
    double one = 0, all = 0;
    for (auto _ : state) {
        one = wall(1);
        all = wall(cores);
    }
    state.counters["one_thread_s"] = one;
    state.counters["all_threads_s"] = all;
    state.counters["threads"] = cores;
    state.counters["speedup"] = one / all;
}
BENCHMARK(BM_OuterZoneThreads)
    ->ArgName("outer")
    ->Arg(20000)
    ->Arg(166735)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
