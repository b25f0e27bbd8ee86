// Writes a synthetic elevation raster for the outer-zone benchmark: a fractal surface
// (value noise summed over octaves from about 120 km down to the cell, Hurst exponent 0.8)
// as a tiled, DEFLATE-compressed Float32 GeoTIFF, north up, in metres.
//   kestrum-make-dem COLUMNS ROWS CELL_M OUT.tif [SEED [mountain]]
// "mountain" gives the roughness of real mountains instead: octaves of wavelength up to
// 4 km follow Hurst exponent 0.7, those above stay at the 4 km one's amplitude (280 m), so
// that the rms height difference at 150, 300, 600, 1200 and 2400 m (33, 52, 80, 120 and
// 173 m) is within 10 % of that of a 3-arc-second DEM of a mountain fault zone (30, 54, 87,
// 125 and 163 m; about 800 m of relief within 4 km).
#include <cpl_error.h>
#include <gdal.h>
#include <tbb/parallel_for.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Hash(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return static_cast<double>(k >> 11) * (1.0 / 9007199254740992.0) * 2 - 1;
}

// Amplitude of the mountain octaves of 4 km and longer.
constexpr double kMountainAmp = 280;

double Noise(double x, double y, std::uint64_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto v = [&](std::int64_t i, std::int64_t j) {
        return Hash(seed * 0x9e3779b97f4a7c15ULL + static_cast<std::uint64_t>(i) * 73856093ULL +
                    static_cast<std::uint64_t>(j) * 19349663ULL);
    };
    const double a = v(ix, iy) + sx * (v(ix + 1, iy) - v(ix, iy));
    const double b = v(ix, iy + 1) + sx * (v(ix + 1, iy + 1) - v(ix, iy + 1));
    return a + sy * (b - a);
}

// Height at column i, row j: the lowest octave's wavelength is 120 km whatever the cell.
double Height(int i, int j, double cell, std::uint64_t seed, bool mountain) {
    double z = 900, amp = 800, f = cell / 120000.0;
    for (int o = 0; o < 24 && f < 1.0; ++o) {
        const double wavelength = cell / f;
        if (mountain)
            amp =
                wavelength > 4000 ? kMountainAmp : kMountainAmp * std::pow(wavelength / 4000, 0.7);
        z += amp * Noise(i * f, j * f, seed + static_cast<std::uint64_t>(o));
        amp *= 0.5743;  // 2^-0.8
        f *= 2;
    }
    return z;
}

bool Arg(const char* s, double& v) {
    const char* end = s + std::char_traits<char>::length(s);
    return std::from_chars(s, end, v).ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
    double columns = 0, rows = 0, cell = 0, seed = 1;
    const bool mountain = argc > 6 && std::string(argv[6]) == "mountain";
    if (argc < 5 || !Arg(argv[1], columns) || !Arg(argv[2], rows) || !Arg(argv[3], cell) ||
        (argc > 5 && !Arg(argv[5], seed)) || (argc > 6 && !mountain) || columns < 2 || rows < 2 ||
        !(cell > 0)) {
        std::fprintf(stderr,
                     "usage: kestrum-make-dem COLUMNS ROWS CELL_M OUT.tif [SEED [mountain]]\n");
        return 2;
    }
    GDALAllRegister();
    const int nx = static_cast<int>(columns), ny = static_cast<int>(rows);
    const char* options[] = {
        "TILED=YES",   "BLOCKXSIZE=256",   "BLOCKYSIZE=256", "COMPRESS=DEFLATE",
        "PREDICTOR=3", "BIGTIFF=IF_SAFER", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), argv[4], nx, ny, 1, GDT_Float32,
                                 const_cast<char**>(options));
    if (ds == nullptr) {
        std::fprintf(stderr, "kestrum-make-dem: %s\n", CPLGetLastErrorMsg());
        return 1;
    }
    double gt[6] = {400000.0, cell, 0, 6000000.0, 0, -cell};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    const int strip = 256;
    std::vector<float> rowsOut(static_cast<std::size_t>(nx) * strip);
    const auto s = static_cast<std::uint64_t>(seed);
    for (int j0 = 0; j0 < ny; j0 += strip) {
        const int h = std::min(strip, ny - j0);
        tbb::parallel_for(0, h, [&](int dj) {
            for (int i = 0; i < nx; ++i)
                rowsOut[static_cast<std::size_t>(dj) * nx + i] =
                    static_cast<float>(Height(i, j0 + dj, cell, s, mountain));
        });
        if (GDALRasterIO(band, GF_Write, 0, j0, nx, h, rowsOut.data(), nx, h, GDT_Float32, 0, 0) !=
            CE_None) {
            std::fprintf(stderr, "kestrum-make-dem: %s\n", CPLGetLastErrorMsg());
            GDALClose(ds);
            return 1;
        }
    }
    GDALClose(ds);
    return 0;
}
