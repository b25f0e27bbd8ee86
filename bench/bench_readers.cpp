// Reading speed of the terrain point file at survey size (1,000,000 points).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/UniformPoints.h"
#include "data/Readers.h"

namespace {

// A LiDAR-like terrain file: map coordinates of UTM magnitude with mm heights.
const std::string& TerrainFile(int n) {
    // The path is built only on the first call; later calls return it without rewriting the file,
    // and their n is ignored.
    static std::string path;
    if (!path.empty()) return path;
    // The process id in the name keeps concurrent runs apart; Cleanup rebuilds this same name to
    // remove it.
    path = (std::filesystem::temp_directory_path() /
            ("kestrum-bench-terrain-" + std::to_string(::getpid()) + ".txt"))
               .string();
    std::ofstream out(path, std::ios::binary);
    char line[96];
    for (const kestrum::TTripleDouble& p : kestrum::testing::UniformPoints(
             n, 42, 487000.0, 5823000.0, 2000.0, 2000.0, 100.0, 200.0)) {
        // snprintf returns the length without the terminating zero, so only the line's text is
        // written.
        const int len = std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", p.x, p.y, p.z);
        out.write(line, len);
    }
    return path;
}

void BM_WczytajPlikTerenowy(benchmark::State& state) {
    const std::string& path = TerrainFile(static_cast<int>(state.range(0)));
    // The size is measured before timing, so SetBytesProcessed below reports file bytes per
    // second.
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    kestrum::TListaMoja<kestrum::TTripleDouble> list;
    for (auto _ : state) {
        if (!kestrum::WczytajPlikTerenowy(path, list)) state.SkipWithError("read failed");
        // DoNotOptimize keeps the read from being dropped as having no visible result.
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["points"] = static_cast<double>(list.Count());
}
BENCHMARK(BM_WczytajPlikTerenowy)->Arg(1000000)->Unit(benchmark::kMillisecond);

struct Cleanup {
    // Runs at static destruction, after the benchmarks; the error_code overload keeps a missing
    // file from throwing.
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove(
            std::filesystem::temp_directory_path() /
                ("kestrum-bench-terrain-" + std::to_string(::getpid()) + ".txt"),
            ec);
    }
} cleanup;

}  // namespace
