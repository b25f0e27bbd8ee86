// A yardstick for the fast sweep: CGAL's Delaunay_triangulation_2 with the exact-predicates,
// inexact-constructions kernel on the same uniform random points as bench_mesher_fast.
// CGAL is used here only, never by the program. BM_Cgal times building the triangulation
// from the points (CGAL sorts them spatially itself); BM_VersusCgal times one Mesh call of
// the fast sweep and one CGAL build on the same points in the same run and reports the
// ratio of their processor times, each the best of three.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>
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

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;
using kestrum::TDelaunay;
using kestrum::Tmatrix3int;
using kestrum::TTripleDouble;

using kestrum::bench::UniformPoints;

std::vector<Kernel::Point_2> CgalPoints(const std::vector<TTripleDouble>& pts) {
    std::vector<Kernel::Point_2> out;
    out.reserve(pts.size());
    for (const auto& p : pts)
        out.emplace_back(p.x, p.y);
    return out;
}

double CgalSeconds(const std::vector<Kernel::Point_2>& points, std::size_t& faces) {
    const double t0 = CpuSeconds();
    Triangulation dt(points.begin(), points.end());
    const double s = CpuSeconds() - t0;
    faces = dt.number_of_faces();
    return s;
}

double FastSeconds(const std::vector<TTripleDouble>& points, int& triangles) {
    kestrum::TListaMoja<TTripleDouble> LP;
    kestrum::TListaMoja<Tmatrix3int> LT;
    LP.Reserve(static_cast<int>(points.size()));
    for (const auto& p : points)
        LP.Add(p);
    TDelaunay mesher(LP, LT);
    const double t0 = CpuSeconds();
    benchmark::DoNotOptimize(mesher.Mesh());
    const double s = CpuSeconds() - t0;
    triangles = LT.Count();
    return s;
}

void BM_Cgal(benchmark::State& state) {
    const auto points = CgalPoints(UniformPoints(static_cast<int>(state.range(0))));
    std::size_t faces = 0;
    for (auto _ : state) {
        Triangulation dt(points.begin(), points.end());
        faces = dt.number_of_faces();
        state.PauseTiming();
        dt.clear();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(faces);
}

void BM_VersusCgal(benchmark::State& state) {
    const auto points = UniformPoints(static_cast<int>(state.range(0)));
    const auto cgalPoints = CgalPoints(points);
    for (auto _ : state) {
        double fast = 1e300;
        double cgal = 1e300;
        int triangles = 0;
        std::size_t faces = 0;
        // One after the other rather than interleaved, so that neither inherits the
        // other's heap.
        for (int k = 0; k < 3; ++k)
            fast = std::min(fast, FastSeconds(points, triangles));
        for (int k = 0; k < 3; ++k)
            cgal = std::min(cgal, CgalSeconds(cgalPoints, faces));
        state.SetIterationTime(fast + cgal);
        state.counters["fast_s"] = fast;
        state.counters["cgal_s"] = cgal;
        state.counters["fast_over_cgal"] = fast / cgal;
        state.counters["triangles"] = triangles;
        state.counters["cgal_triangles"] = static_cast<double>(faces);
    }
}

}  // namespace

BENCHMARK(BM_Cgal)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cgal)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VersusCgal)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
