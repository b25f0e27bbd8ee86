// Stations merged into a raster's grid terrain, which changes only around them.
//
// The rule. Around each station the block of grid squares that reaches at least one cell
// beyond the flattening radius (with a flattening radius of 0: the square that holds the
// station and the squares around it) is taken out; blocks that share a square become one
// block. A block is triangulated anew by the program's own mesher from its grid corners that
// remain (those not closer than the flattening radius to one of its stations), then, with a
// flattening radius above 0, the ring of eight points at each of its stations' heights, and
// the stations themselves. Everything outside the blocks stays the raster's own grid. The
// block's border keeps its grid corners, so the new triangles meet the grid's edge to edge.
// Squares with a missing corner (nodata, or outside the cells read) stay empty: a new
// triangle whose centre falls in one is left out, as is one without area. A station that
// no grid corner of its block surrounds (outside the raster, or on nodata alone) is not
// merged.
#pragma once

#include <array>

#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum {

// points and triangles hold a grid TIN of the raster with geotransform gt, as the raster
// reader builds it (a triangle's first corner is its square's north-west corner). The new
// vertices (rings, then stations) and the blocks' triangles are appended; the grid
// triangles of the blocks are removed and the rest keep their order. Grid corners dropped by
// flattening stay in the vertex list, unused.
void MergeIntoGrid(const std::array<double, 6>& gt, const TListaMoja<TDanePunktu>& stations,
                   double flatRadius, TListaMoja<TTripleDouble>& points,
                   TListaMoja<Tmatrix3int>& triangles);

}  // namespace kestrum
