// What a run keeps of the stations it writes, beside its files: the corrections, the
// triangles summed, the stations without a triangle, the outer zone's coverage and the
// prisms counted. Every front end that writes the stations itself records them here, so
// that the warnings, the map and the statistics after the run are the same whoever wrote.
#pragma once

#include "engine/StationResult.h"

namespace kestrum {

class Engine;

// Before the first station written: the stations before first were kept from an earlier
// run, and keep the correction their line shows.
void BeginRecords(Engine& run, int first);

// Station n, written after every station before it.
void RecordStation(Engine& run, int n, const StationResult& r);

}  // namespace kestrum
