// The attraction of one terrain triangle as the correction counts it: the kernel's prism
// under the triangle and under its flat copy at the station's ground level.
#pragma once

#include "data/Typy.h"

namespace kestrum {

// Attraction of the rock between the triangle (absolute coordinates xx, yy, zz) and the
// plane at the station's ground height zzp, seen from the measuring point at height zp:
// the flat prism minus the terrain prism for a positive density rot. Adds to dgtot in the
// run's order (terrain prism first), before the factor G.
void AddPrismPair(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz, double xp, double yp,
                  double zp, double zzp, double rot, double& dgtot);

// Water over the triangle, its surface at the heights ww (one level, lowered at each vertex
// as the terrain is): what the water changes in the correction of AddPrismPair, added to
// dgtot before the factor G.
// Model: below the plane the correction fills air with rock of rot; where water lies from
// the terrain up to min(surface, plane) the missing mass is only rot - rotWater; water
// above the plane is taken away like terrain above it, with rotWater. Both cases sum to the
// water column itself, terrain to surface, with -rotWater: the flat copy at the surface
// with -rotWater and the terrain under it with +rotWater. A corner above the surface holds
// no water: the bottom is min(terrain, surface) corner by corner.
void AddWaterPrisms(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz, const Tmatrix3& ww,
                    double xp, double yp, double zp, double rotWater, double& dgtot);

}  // namespace kestrum
