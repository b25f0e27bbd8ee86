#include "gravity/Region.h"

#include <algorithm>
#include <cmath>

#include "gravity/Kernel.h"

namespace kestrum {

namespace {

// |sum of the edge integrals| of the region on the plane through the triangle (x, y, z),
// all relative to the measuring point, times |cnz|: the prism under the region. The edges'
// ends lie on the plane, so rotating them into its frame is the rotation of the triangle's
// corners weighted by the ends' barycentric coordinates (the rotation is linear).
double RegionPrism(const Tmatrix3& x, const Tmatrix3& y, const Tmatrix3& z,
                   std::span<const RegionEdge> edges, double xp, double yp) {
    Tmatrix3 rx = x, ry = y, rz = z;
    double cnz = 0, dist = 0;
    TURN(rx, ry, rz, cnz, dist);
    if (cnz == 0) return 0;  // vertical or degenerate: no prism
    const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    const auto rotate = [&](double px, double py, double& qx, double& qy) {
        const double dx = px - xp - x[0], dy = py - yp - y[0];
        const double l1 = (dx * (y[2] - y[0]) - dy * (x[2] - x[0])) / det;
        const double l2 = ((x[1] - x[0]) * dy - (y[1] - y[0]) * dx) / det;
        const double l0 = 1 - l1 - l2;
        qx = l0 * rx[0] + l1 * rx[1] + l2 * rx[2];
        qy = l0 * ry[0] + l1 * ry[1] + l2 * ry[2];
    };
    double sum = 0;
    for (const RegionEdge& e : edges) {
        Tmatrix2 ex, ey;
        rotate(e.x0, e.y0, ex[0], ey[0]);
        rotate(e.x1, e.y1, ex[1], ey[1]);
        // An end at the foot of the perpendicular: the edge runs through it and adds nothing.
        if ((ex[0] == 0 && ey[0] == 0) || (ex[1] == 0 && ey[1] == 0)) continue;
        double dgt = 0;
        detail::INTEGRAL(ex, ey, dgt, dist);
        sum += dgt;
    }
    return std::fabs(sum * cnz);
}

}  // namespace

void AddRegionPrismPair(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz,
                        std::span<const RegionEdge> edges, double xp, double yp, double zp,
                        double zzp, double rot, double& dgtot) {
    Tmatrix3 x, y, zt, zf;
    for (int i = 0; i < 3; ++i) {
        x[i] = xx[i] - xp;
        y[i] = yy[i] - yp;
        zt[i] = zz[i] - zp;
        zf[i] = zzp - zp;
    }
    const double terrain = RegionPrism(x, y, zt, edges, xp, yp);
    const double flat = RegionPrism(x, y, zf, edges, xp, yp);
    dgtot = dgtot - SGN(rot) * std::fabs(terrain * rot);
    dgtot = dgtot + SGN(rot) * std::fabs(flat * rot);
}

void AddRegionWaterPrisms(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz,
                          const Tmatrix3& ww, std::span<const RegionEdge> edges, double xp,
                          double yp, double zp, double rotWater, double& dgtot) {
    Tmatrix3 x, y, zb, zw;
    bool wet = false;
    for (int i = 0; i < 3; ++i) {
        x[i] = xx[i] - xp;
        y[i] = yy[i] - yp;
        const double bottom = std::min(zz[i], ww[i]);
        wet = wet || bottom < ww[i];
        zb[i] = bottom - zp;
        zw[i] = ww[i] - zp;
    }
    if (!wet || rotWater == 0) return;
    const double bottom = RegionPrism(x, y, zb, edges, xp, yp);
    const double surface = RegionPrism(x, y, zw, edges, xp, yp);
    dgtot = dgtot + SGN(rotWater) * std::fabs(bottom * rotWater);
    dgtot = dgtot - SGN(rotWater) * std::fabs(surface * rotWater);
}

}  // namespace kestrum
