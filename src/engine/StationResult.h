// What one station's computation gives.
#pragma once

namespace kestrum {

struct StationResult {
    double correction = 0;  // mGal: what the result file carries
    int triangles = 0;      // triangles of the terrain summed
};

}  // namespace kestrum
