// The inner loop of a correction run: TURN then DELTAG for the terrain prism and for the
// flat prism at the station's height, over the triangles of a terrain mesh near a station.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/Typy.h"
#include "gravity/Kernel.h"

namespace {

using kestrum::Tmatrix3;

// Vertex coordinates relative to the measuring point, as the run hands them to TURN.
struct Prism {
    Tmatrix3 x, y, z;
};

struct Mesh {
    std::vector<Prism> terrain;  // terrain triangles
    std::vector<Prism> flat;     // the same triangles at the station's ground height
};

class Rng {
  public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    double Uniform(double a, double b) {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return a + (b - a) * double(z >> 11) * 0x1p-53;
    }

  private:
    std::uint64_t s_;
};

// A jittered grid of the given spacing over hilly ground in map coordinates, two triangles
// per cell, keeping the triangles whose three corners lie within the reading radius of a
// station standing on the ground (1.2 m instrument height).
Mesh MakeMesh(double spacing, double radius, std::uint64_t seed) {
    Rng rng(seed);
    const double x0 = 512345.67, y0 = 5876543.21;
    const auto ground = [&](double x, double y) {
        const double u = x - x0, v = y - y0;
        return 250 + 8 * std::sin(u / 23) * std::cos(v / 31) + 0.15 * u - 0.08 * v +
               2 * std::sin((u + v) / 7);
    };
    const int n = int(std::ceil(radius / spacing)) + 1;
    std::vector<double> px, py, pz;
    for (int j = -n; j <= n; ++j)
        for (int i = -n; i <= n; ++i) {
            const double x = x0 + i * spacing + rng.Uniform(-0.3, 0.3) * spacing;
            const double y = y0 + j * spacing + rng.Uniform(-0.3, 0.3) * spacing;
            px.push_back(x);
            py.push_back(y);
            pz.push_back(ground(x, y));
        }
    const double sx = x0 + 0.37 * spacing, sy = y0 - 0.21 * spacing;
    const double sz = ground(sx, sy), st = 1.2, zp = sz + st;
    const int w = 2 * n + 1;
    const auto inside = [&](int k) { return std::hypot(px[k] - sx, py[k] - sy) <= radius; };
    Mesh m;
    const auto add = [&](int a, int b, int c) {
        if (!inside(a) || !inside(b) || !inside(c)) return;
        Prism t{}, f{};
        const int k[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            t.x[i] = f.x[i] = px[k[i]] - sx;
            t.y[i] = f.y[i] = py[k[i]] - sy;
            t.z[i] = pz[k[i]] - zp;
            f.z[i] = sz - zp;
        }
        m.terrain.push_back(t);
        m.flat.push_back(f);
    };
    for (int j = 0; j + 1 < w; ++j)
        for (int i = 0; i + 1 < w; ++i) {
            const int a = j * w + i;
            add(a, a + 1, a + w + 1);
            add(a, a + w + 1, a + w);
        }
    return m;
}

double Attraction(const Prism& p, double ro) {
    Tmatrix3 x = p.x, y = p.y, z = p.z;
    double cnz = 0, dist = 0, dg = 0;
    kestrum::TURN(x, y, z, cnz, dist);
    kestrum::DELTAG(x, y, ro, dg, cnz, dist);
    return kestrum::SGN(ro) * std::abs(dg);
}

void SetPerPrism(benchmark::State& state, std::size_t prismsPerIteration) {
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(prismsPerIteration));
    state.counters["prisms"] = double(prismsPerIteration);
    state.counters["per_prism"] =
        benchmark::Counter(double(state.iterations()) * double(prismsPerIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Both prisms of every triangle, as the run does: the figure to watch.
void BM_TerrainAndFlatPrism(benchmark::State& state) {
    const Mesh m = MakeMesh(double(state.range(0)), 50, 7);
    const double rot = 2.67;
    for (auto _ : state) {
        double dgtot = 0;
        for (std::size_t j = 0; j < m.terrain.size(); ++j) {
            dgtot += Attraction(m.terrain[j], -rot);
            dgtot += Attraction(m.flat[j], rot);
        }
        benchmark::DoNotOptimize(dgtot);
    }
    SetPerPrism(state, 2 * m.terrain.size());
}
BENCHMARK(BM_TerrainAndFlatPrism)->Arg(1)->Arg(3)->Arg(10);

// The sloping terrain prism alone (rotated by TURN).
void BM_TerrainPrism(benchmark::State& state) {
    const Mesh m = MakeMesh(double(state.range(0)), 50, 7);
    for (auto _ : state) {
        double dgtot = 0;
        for (const Prism& p : m.terrain)
            dgtot += Attraction(p, -2.67);
        benchmark::DoNotOptimize(dgtot);
    }
    SetPerPrism(state, m.terrain.size());
}
BENCHMARK(BM_TerrainPrism)->Arg(3);

// The level prism alone (TURN returns early).
void BM_FlatPrism(benchmark::State& state) {
    const Mesh m = MakeMesh(double(state.range(0)), 50, 7);
    for (auto _ : state) {
        double dgtot = 0;
        for (const Prism& p : m.flat)
            dgtot += Attraction(p, 2.67);
        benchmark::DoNotOptimize(dgtot);
    }
    SetPerPrism(state, m.flat.size());
}
BENCHMARK(BM_FlatPrism)->Arg(3);

}  // namespace
