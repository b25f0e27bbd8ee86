// Time of one Mesh call (sort, sweep, writing both lists) on uniform random points in a
// 1000 m square. Building the lists and copying them into the mesher is not timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "BenchPoints.h"
#include "data/ListaMoja.h"
#include "data/Typy.h"
#include "mesh/Delaunay.h"

namespace {

using kestrum::TDelaunay;
using kestrum::Tmatrix3int;
using kestrum::TTripleDouble;

using kestrum::bench::UniformPoints;

void BM_Mesh(benchmark::State& state) {
    const auto points = UniformPoints(static_cast<int>(state.range(0)));
    int triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kestrum::TListaMoja<TTripleDouble> LP;
        kestrum::TListaMoja<Tmatrix3int> LT;
        LP.Reserve(static_cast<int>(points.size()));
        for (const auto& p : points)
            LP.Add(p);
        auto mesher = std::make_unique<TDelaunay>(LP, LT);
        state.ResumeTiming();

        benchmark::DoNotOptimize(mesher->Mesh());
        triangles = LT.Count();

        state.PauseTiming();
        mesher.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
}

}  // namespace

BENCHMARK(BM_Mesh)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
