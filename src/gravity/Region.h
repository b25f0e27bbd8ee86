// The rock between a planar piece of terrain and the station's plane over any region of the
// piece's horizontal projection, given by the region's boundary: the prism pair of Prism.h
// for shapes that are not triangles (a regional facet less the part the inner terrain
// covers). The kernel's prism is a sum over the region's edges, so the edges of the boundary
// are all it needs.
#pragma once

#include <span>

#include "data/Typy.h"

namespace kestrum {

// A directed edge of a region's boundary in the horizontal plane: the region lies on its
// left. Closed loops of such edges, outer ones counter-clockwise and holes clockwise, bound
// the region; an edge and its reverse cancel.
struct RegionEdge {
    double x0, y0, x1, y1;
};

// As AddPrismPair for the triangle (xx, yy, zz), but over the region bounded by edges
// (absolute coordinates, within the triangle's projection) instead of the whole triangle:
// the terrain on the triangle's plane. Adds to dgtot, before the factor G.
void AddRegionPrismPair(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz,
                        std::span<const RegionEdge> edges, double xp, double yp, double zp,
                        double zzp, double rot, double& dgtot);

// As AddWaterPrisms for the triangle (xx, yy, zz) under the surface ww, but over the region
// bounded by edges: the same bottom and surface planes, cut to the region.
void AddRegionWaterPrisms(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz,
                          const Tmatrix3& ww, std::span<const RegionEdge> edges, double xp,
                          double yp, double zp, double rotWater, double& dgtot);

}  // namespace kestrum
