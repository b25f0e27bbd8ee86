// Writes a synthetic survey for the benchmarks: LiDAR-like terrain points scattered over a
// square with rolling hills, and stations on the terrain away from its edge.
//   kestrum-make-survey POINTS STATIONS SIZE_M OUT_TERRAIN OUT_STATIONS [SEED]
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

double Height(double x, double y) {
    return 150 + 20 * std::sin(x / 97.0) * std::cos(y / 131.0) + 8 * std::sin((x + 2 * y) / 41.0) +
           0.002 * x;
}

bool Arg(const char* s, double& v) {
    const char* end = s + std::char_traits<char>::length(s);
    return std::from_chars(s, end, v).ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
    double points = 0, stations = 0, size = 0, seed = 1;
    if (argc < 6 || !Arg(argv[1], points) || !Arg(argv[2], stations) || !Arg(argv[3], size) ||
        (argc > 6 && !Arg(argv[6], seed))) {
        std::fprintf(stderr,
                     "usage: kestrum-make-survey POINTS STATIONS SIZE_M TERRAIN STATIONS [SEED]\n");
        return 2;
    }
    const double x0 = 487000.0, y0 = 5823000.0;  // map coordinates of projected magnitude
    std::mt19937_64 rng(static_cast<unsigned long long>(seed));
    std::uniform_real_distribution<double> u(0.0, size);

    std::FILE* t = std::fopen(argv[4], "wb");
    std::FILE* s = std::fopen(argv[5], "wb");
    if (t == nullptr || s == nullptr) {
        std::perror("kestrum-make-survey");
        return 1;
    }
    for (long long i = 0; i < static_cast<long long>(points); ++i) {
        const double x = u(rng), y = u(rng);
        std::fprintf(t, "%.3f %.3f %.3f\n", x0 + x, y0 + y, Height(x, y));
    }
    std::uniform_real_distribution<double> inner(0.1 * size, 0.9 * size);
    for (long long i = 0; i < static_cast<long long>(stations); ++i) {
        const double x = inner(rng), y = inner(rng);
        std::fprintf(s, "%lld %.3f %.3f %.3f %.1f\n", 1000 + i, x0 + x, y0 + y, Height(x, y),
                     i % 2 ? 1.2 : 1.0);
    }
    return (std::fclose(t) == 0 && std::fclose(s) == 0) ? 0 : 1;
}
