/*
 * Fills a RunReport one station at a time. Begin marks the kept stations, then Record must be
 * called in ascending order so each per-station vector's index is the station number.
 */
#include "engine/RunReport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrum {

void RunReport::Begin(int first) {
    Corrections.assign(static_cast<std::size_t>(first), std::nan(""));
    // -1 tells a kept station apart from one that summed 0 triangles.
    TrianglesSummed.assign(static_cast<std::size_t>(first), -1);
}

void RunReport::Record(int n, const StationResult& r) {
    Corrections.push_back(r.correction);
    TrianglesSummed.push_back(r.triangles);
    if (r.triangles == 0) StationsWithoutTriangles.push_back(n);
    // Pads with NaN so InnerCoverage[n] lines up with station n whatever came before.
    InnerCoverage.resize(static_cast<std::size_t>(n), std::nan(""));
    InnerCoverage.push_back(r.innerCoverage);
    if (std::isnan(r.innerCoverage)) StationsCoverageUnknown.push_back(n);
    // A NaN share fails this comparison, so an unknown station is listed only as unknown, not as
    // partly on the terrain.
    if (r.innerCoverage < 0.99) StationsPartlyOnTerrain.push_back(n);
    Stats.prisms += 2LL * r.triangles;
    if (r.outerZone) {
        OuterCoverage.resize(static_cast<std::size_t>(n), std::nan(""));
        OuterCoverage.push_back(r.coverage);
        // The 1e-9 slack keeps a share like 0.9999999999, left by rounding, from counting as
        // partly covered.
        if (r.coverage < 1 - 1e-9) StationsPartlyCovered.push_back(n);
        OuterZone.resize(static_cast<std::size_t>(n), std::nan(""));
        OuterZone.push_back(r.outer);
        ++Stats.outerStations;
        Stats.outerSeconds += r.outerSeconds;
        Stats.outerElements += r.outerElements;
        // outerElementsMost is the largest count seen at any single station.
        Stats.outerElementsMost = std::max(Stats.outerElementsMost, r.outerElements);
    }
}

}  // namespace kestrum
