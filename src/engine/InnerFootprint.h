// What ground a station's inner triangles cover, for the outer zone to count the rest.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/StationLoop.h"
#include "outer/OuterZone.h"

namespace kestrum {

// For each triangle, the triangle across each of its edges (edge k runs from corner k to
// corner k + 1), or -1 where there is none: the terrain's own edge, or an edge that more
// than two triangles share.
std::vector<std::array<int, 3>> TriangleNeighbours(const TerrainArrays& terrain);

// The footprint of the triangles used for a station (their numbers ascending, as the
// station loop finds them): the boundary of their union, each edge directed with its
// triangle on the left, and the union's area. Triangles without area cover nothing.
InnerFootprint FootprintOf(const TerrainArrays& terrain,
                           const std::vector<std::array<int, 3>>& neighbours,
                           std::span<const int> used);

}  // namespace kestrum
