#include "gravity/Prism.h"

#include <algorithm>
#include <cmath>

#include "gravity/Kernel.h"

namespace kestrum {

namespace {

// One prism: the triangle (xx, yy) at the heights z, seen from (xp, yp, zp), its
// attraction taken with the sign of the density ro and added to dgtot.
void AddPrism(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& z, double xp, double yp,
              double zp, double ro, double& dgtot) {
    Tmatrix3 xpp, ypp, zpp;
    double cnz, dist, dg;
    for (int i = 0; i < 3; ++i) {
        xpp[i] = xx[i] - xp;
        ypp[i] = yy[i] - yp;
        zpp[i] = z[i] - zp;
    }
    TURN(xpp, ypp, zpp, cnz, dist);
    DELTAG(xpp, ypp, ro, dg, cnz, dist);
    dg = SGN(ro) * std::fabs(dg);
    dgtot = dgtot + dg;
}

}  // namespace

void AddPrismPair(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz, double xp, double yp,
                  double zp, double zzp, double rot, double& dgtot) {
    // The terrain triangle with the density taken away, then the same triangle laid flat at
    // the station's ground level with the density added.
    AddPrism(xx, yy, zz, xp, yp, zp, -rot, dgtot);
    AddPrism(xx, yy, Tmatrix3{zzp, zzp, zzp}, xp, yp, zp, rot, dgtot);
}

void AddWaterPrisms(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz, const Tmatrix3& ww,
                    double xp, double yp, double zp, double rotWater, double& dgtot) {
    Tmatrix3 bottom;
    bool wet = false;
    for (int i = 0; i < 3; ++i) {
        bottom[i] = std::min(zz[i], ww[i]);
        wet = wet || bottom[i] < ww[i];
    }
    if (!wet || rotWater == 0) return;
    AddPrism(xx, yy, bottom, xp, yp, zp, rotWater, dgtot);
    AddPrism(xx, yy, ww, xp, yp, zp, -rotWater, dgtot);
}

}  // namespace kestrum
