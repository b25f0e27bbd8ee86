/*
 * Keeps per-station records in step with the stations written. BeginRecords fills the slots of
 * kept stations with markers, and each RecordStation appends station n, so index n stays station
 * n.
 */
#include "engine/RunRecords.h"

#include <cmath>
#include <cstddef>

#include "engine/Engine.h"

namespace kestrum {

void BeginRecords(Engine& run, int first) {
    // NaN and -1 mark kept stations, whose values this run never computed.
    run.Corrections.assign(static_cast<std::size_t>(first), std::nan(""));
    run.TrianglesSummed.assign(static_cast<std::size_t>(first), -1);
}

void RecordStation(Engine& run, int n, const StationResult& r) {
    run.Corrections.push_back(r.correction);
    run.TrianglesSummed.push_back(r.triangles);
    if (r.triangles == 0) run.StationsWithoutTriangles.push_back(n);
    run.Stats.prisms += 2LL * r.triangles;
    if (r.outerZone) {
        // Pads with NaN up to n, so OuterCoverage[n] is station n even when earlier stations had
        // no outer zone.
        run.OuterCoverage.resize(static_cast<std::size_t>(n), std::nan(""));
        run.OuterCoverage.push_back(r.coverage);
        if (r.coverage < 1 - 1e-9) run.StationsPartlyCovered.push_back(n);
    }
}

}  // namespace kestrum
