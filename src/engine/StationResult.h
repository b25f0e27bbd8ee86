// What one station's computation gives.
#pragma once

namespace kestrum {

struct StationResult {
    double correction = 0;  // mGal: what the result file carries (inner + outer zone)
    int triangles = 0;      // triangles of the terrain summed
    // With an outer zone: its parts, in mGal, and the share of it the regional terrain
    // covers (0..1). The Bullard B term is never part of the correction.
    bool outerZone = false;
    double inner = 0, outer = 0, bullardB = 0, coverage = 0;
    // The share of the reading disc that the terrain's triangles cover (0..1); NaN where the
    // terrain could not be indexed.
    double innerCoverage = 0;
    // With water or a density map: what the water changed in the correction (mGal) and the
    // rock density at the station (g/cm3).
    double water = 0, density = 0;
    // With an outer zone: its kernel elements and the time it took, s.
    long long outerElements = 0;
    double outerSeconds = 0;
};

}  // namespace kestrum
