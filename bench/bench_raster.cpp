// Reading the terrain around the stations from a large elevation raster: a 20,000 x 20,000
// GeoTIFF (10 m cells, 200 km square) with 200 stations in one corner. Only the cells
// within reach are read, so time and memory follow the corner, not the raster.
#include <benchmark/benchmark.h>

#include <cpl_error.h>
#include <gdal.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "common/UniformPoints.h"
#include "data/RasterTerrain.h"

namespace {

constexpr int kSize = 20000;
constexpr double kCell = 10.0;
constexpr double kX0 = 500000.0, kY0 = 6000000.0;  // the raster's north-west corner
constexpr int kWritten = 1024;                     // the corner holding heights
constexpr int kStations = 200;
constexpr double kReach = 1000.0;

std::string RasterPath() {
    return (std::filesystem::temp_directory_path() /
            ("kestrum-bench-raster-" + std::to_string(::getpid()) + ".tif"))
        .string();
}

double PeakRssMb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The peak resident memory once the raster is written, before anything is read from it.
double rssBeforeReading = 0;

// Tiled, DEFLATE-compressed, sparse: the tiles outside the corner are never written and
// read back as nodata, so the file stays small.
const std::string& Raster() {
    static std::string path;
    if (!path.empty()) return path;
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    path = RasterPath();
    const char* options[] = {
        "TILED=YES",      "BLOCKXSIZE=256",   "BLOCKYSIZE=256", "COMPRESS=DEFLATE",
        "SPARSE_OK=TRUE", "BIGTIFF=IF_SAFER", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kSize, kSize, 1,
                                 GDT_Float32, const_cast<char**>(options));
    if (ds == nullptr) {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), CPLGetLastErrorMsg());
        std::abort();
    }
    double gt[6] = {kX0, kCell, 0, kY0, 0, -kCell};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, -9999);
    std::vector<float> heights(static_cast<std::size_t>(kWritten) * kWritten);
    for (int j = 0; j < kWritten; ++j)
        for (int i = 0; i < kWritten; ++i)
            heights[static_cast<std::size_t>(j) * kWritten + i] =
                static_cast<float>(150 + 40 * std::sin(i * 0.013) * std::cos(j * 0.017));
    if (GDALRasterIO(band, GF_Write, 0, 0, kWritten, kWritten, heights.data(), kWritten, kWritten,
                     GDT_Float32, 0, 0) != CE_None) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), CPLGetLastErrorMsg());
        std::abort();
    }
    GDALClose(ds);
    CPLPopErrorHandler();
    rssBeforeReading = PeakRssMb();
    return path;
}

// Stations over 6 km x 6 km of the corner, at least a reach inside the written heights.
kestrum::TListaMoja<kestrum::TDanePunktu> Stations() {
    kestrum::TListaMoja<kestrum::TDanePunktu> out;
    int nr = 1;
    for (const kestrum::TTripleDouble& p :
         kestrum::testing::UniformPoints(kStations, 7, kX0 + 1500, kY0 - 7500, 6000, 6000)) {
        out.Add(kestrum::TDanePunktu{nr++, p.x, p.y, p.z, 1.0});
    }
    return out;
}

void BM_RasterReadAround(benchmark::State& state) {
    const std::string& path = Raster();
    const kestrum::TListaMoja<kestrum::TDanePunktu> stations = Stations();
    kestrum::TListaMoja<kestrum::TTripleDouble> points;
    kestrum::TListaMoja<kestrum::Tmatrix3int> triangles;
    for (auto _ : state) {
        kestrum::RasterTerrain raster;
        kestrum::ReadError err;
        if (!raster.Open(path, 0, &err) ||
            !raster.ReadAround(stations, kReach, points, triangles, &err)) {
            state.SkipWithError(kestrum::PhraseError::Raw(err.Describe()).c_str());
            break;
        }
        benchmark::DoNotOptimize(triangles.Count());
    }
    state.counters["vertices"] = static_cast<double>(points.Count());
    state.counters["triangles"] = static_cast<double>(triangles.Count());
    state.counters["peak_rss_mb"] = PeakRssMb();
    state.counters["peak_rss_before_mb"] = rssBeforeReading;
}
BENCHMARK(BM_RasterReadAround)->Unit(benchmark::kMillisecond);

// The station heights from the same raster, one bilinear height each.
void BM_RasterHeightAt(benchmark::State& state) {
    const std::string& path = Raster();
    const kestrum::TListaMoja<kestrum::TDanePunktu> stations = Stations();
    kestrum::RasterTerrain raster;
    if (!raster.Open(path)) state.SkipWithError("open failed");
    std::optional<double> z;
    for (auto _ : state) {
        for (int k = 0; k < stations.Count(); ++k) {
            raster.HeightAt(stations[k].x, stations[k].y, z);
            benchmark::DoNotOptimize(z);
        }
    }
    state.SetItemsProcessed(state.iterations() * stations.Count());
}
BENCHMARK(BM_RasterHeightAt)->Unit(benchmark::kMicrosecond);

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove(RasterPath(), ec);
    }
} cleanup;

}  // namespace
