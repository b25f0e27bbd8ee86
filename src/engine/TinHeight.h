// The height of a triangulated terrain at a point, linear within the triangle that holds
// it: what a station's height is checked against.
#pragma once

#include <optional>
#include <vector>

#include "data/CellGrid.h"
#include "engine/StationLoop.h"

namespace kestrum {

class TinHeight {
  public:
    // Keeps a reference to the terrain, which must outlive this.
    explicit TinHeight(const TerrainArrays& terrain);

    // The height at (x, y) on the first triangle in list order that holds the point (its
    // edges included); none when no triangle does. Triangles naming a missing vertex, and
    // triangles without area, hold nothing.
    std::optional<double> At(double x, double y) const;

  private:
    const TerrainArrays& terrain_;
    CellGrid<int> grid_;  // triangles by their first corner
    double reach_ = 0;    // how far a triangle reaches from its first corner, at most
};

}  // namespace kestrum
