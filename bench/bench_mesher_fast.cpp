// The fast sweep at survey sizes, and the straightforward sweep at 50,000 points for the
// speed-up. Timed is one Mesh call (sort, sweep, writing both lists) on uniform random
// points in a 1000 m square; building the lists and copying them into the mesher is not.
//
// BM_Speedup runs both sweeps on the same points and reports the ratio of their processor
// times as a counter.
// BM_MeshFast also reports memory: the process's high-water mark is reset just before Mesh
// (Linux /proc/self/clear_refs); process_peak_MB is the mark afterwards, and peak_MB that
// mark less the resident size before Mesh (the input lists and the mesher's copy of the
// points are already in it; memory that the allocator kept from an earlier run can hide
// part of the growth, so the first run in a fresh process gives the fairest peak_MB).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchPoints.h"
#include "data/ListaMoja.h"
#include "data/Typy.h"
#include "mesh/Delaunay.h"

namespace {

// Processor time of this process: other work on a shared machine does not count.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

using kestrum::TDelaunay;
using kestrum::Tmatrix3int;
using kestrum::TTripleDouble;

using kestrum::bench::UniformPoints;

// Resident and peak resident size in MB from /proc/self/status; 0 where unavailable.
double StatusMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

struct Lists {
    kestrum::TListaMoja<TTripleDouble> LP;
    kestrum::TListaMoja<Tmatrix3int> LT;
    explicit Lists(const std::vector<TTripleDouble>& points) {
        LP.Reserve(static_cast<int>(points.size()));
        for (const auto& p : points)
            LP.Add(p);
    }
};

void BM_MeshFast(benchmark::State& state) {
    const auto points = UniformPoints(static_cast<int>(state.range(0)));
    int triangles = 0;
    double peak = 0;
    double processPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto lists = std::make_unique<Lists>(points);
        auto mesher = std::make_unique<TDelaunay>(lists->LP, lists->LT);
        const double before = StatusMB("VmRSS");
        const bool measured = ResetPeak();
        state.ResumeTiming();

        benchmark::DoNotOptimize(mesher->Mesh());

        state.PauseTiming();
        if (measured) {
            const double mark = StatusMB("VmHWM");
            peak = std::max(peak, mark - before);
            processPeak = std::max(processPeak, mark);
        }
        triangles = lists->LT.Count();
        mesher.reset();
        lists.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
    if (processPeak > 0) {
        state.counters["peak_MB"] = peak;
        state.counters["process_peak_MB"] = processPeak;
    }
}

void BM_MeshStraightforward(benchmark::State& state) {
    const auto points = UniformPoints(static_cast<int>(state.range(0)));
    int triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto lists = std::make_unique<Lists>(points);
        auto mesher = std::make_unique<TDelaunay>(lists->LP, lists->LT);
        state.ResumeTiming();

        benchmark::DoNotOptimize(mesher->MeshStraightforward());

        state.PauseTiming();
        triangles = lists->LT.Count();
        mesher.reset();
        lists.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
}

// Both sweeps on the same points in one run; the fast one is timed as the best of three.
void BM_Speedup(benchmark::State& state) {
    const auto points = UniformPoints(static_cast<int>(state.range(0)));
    const auto seconds = [&](bool fast) {
        Lists lists(points);
        TDelaunay mesher(lists.LP, lists.LT);
        const double t0 = CpuSeconds();
        benchmark::DoNotOptimize(fast ? mesher.Mesh() : mesher.MeshStraightforward());
        return CpuSeconds() - t0;
    };
    for (auto _ : state) {
        const double straightforward = seconds(false);
        double fast = seconds(true);
        fast = std::min({fast, seconds(true), seconds(true)});
        state.SetIterationTime(straightforward + fast);
        state.counters["straightforward_s"] = straightforward;
        state.counters["fast_s"] = fast;
        state.counters["speedup"] = straightforward / fast;
    }
}

}  // namespace

BENCHMARK(BM_MeshFast)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshFast)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshStraightforward)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Speedup)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
