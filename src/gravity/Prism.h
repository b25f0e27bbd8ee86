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

}  // namespace kestrum
