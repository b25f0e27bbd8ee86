/*
 * Computes one station's terrain correction as a sum over triangles. KopiaTerenu turns the lists
 * into vectors that are read by index. PoprawkaStacji passes each triangle whose three vertices
 * all lie within Promien to DodajPryzmy, which adds two prism attractions to dgtot. The sum is
 * multiplied by G once at the end and refused if it is not finite.
 */
#include "app/Korekta.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "app/Obliczenia.h"
#include "gravity/Kernel.h"

namespace kestrum {

Teren KopiaTerenu(const TListaMoja<TTripleDouble>& punkty,
                  const TListaMoja<Tmatrix3int>& trojkaty) {
    Teren t;
    t.punkty.reserve(static_cast<std::size_t>(punkty.Count()));
    for (int i = 0; i < punkty.Count(); ++i)
        t.punkty.push_back(punkty[i]);
    t.trojkaty.reserve(static_cast<std::size_t>(trojkaty.Count()));
    for (int i = 0; i < trojkaty.Count(); ++i)
        t.trojkaty.push_back(trojkaty[i]);
    return t;
}

void DodajPryzmy(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz, double xp, double yp,
                 double zp, double zzp, double rot, double& dgtot) {
    Tmatrix3 xpp, ypp, zpp;
    double cnz, dist, dg;

    // The terrain triangle, with the density taken away.
    for (int i = 0; i < 3; ++i) {
        xpp[i] = xx[i] - xp;
        ypp[i] = yy[i] - yp;
        zpp[i] = zz[i] - zp;
    }
    double ro = -rot;
    TURN(xpp, ypp, zpp, cnz, dist);
    DELTAG(xpp, ypp, ro, dg, cnz, dist);
    // The sign comes from ro, whatever DELTAG returns, so for a positive rot the terrain prism
    // always subtracts and the flat one always adds.
    dg = SGN(ro) * std::fabs(dg);
    dgtot = dgtot + dg;

    // The same triangle laid flat at the station's ground level, with the density added.
    for (int i = 0; i < 3; ++i) {
        xpp[i] = xx[i] - xp;
        ypp[i] = yy[i] - yp;
        // Every vertex sits at zzp - zp, which is minus the instrument height: for z 100 and st
        // 1.5, each is -1.5.
        zpp[i] = zzp - zp;
    }
    ro = rot;
    TURN(xpp, ypp, zpp, cnz, dist);
    DELTAG(xpp, ypp, ro, dg, cnz, dist);
    dg = SGN(ro) * std::fabs(dg);
    dgtot = dgtot + dg;
}

double PoprawkaStacji(const TDanePunktu& stacja, const Teren& teren, double Promien, double rot) {
    const double xp = stacja.x;
    const double yp = stacja.y;
    const double zzp = stacja.z;
    const double zp = stacja.z + stacja.st;
    const TTripleDouble* punkty = teren.punkty.data();
    const long long n = static_cast<long long>(teren.punkty.size());
    double dgtot = 0;
    Tmatrix3 xx, yy, zz;
    for (const Tmatrix3int& t : teren.trojkaty) {
        bool wskaz = true;
        for (int i = 0; i < 3; ++i) {
            const int k = t[i];
            // The index is checked before the array is read, so a triangle naming a missing point
            // raises instead of reading outside punkty.
            if (k < 0 || k >= n) throw EListError(k);
            const TTripleDouble& v = punkty[k];
            xx[i] = v.x;
            yy[i] = v.y;
            zz[i] = v.z;
            const double dx = v.x - xp;
            const double dy = v.y - yp;
            const double r = std::sqrt(dx * dx + dy * dy);
            // The distance is horizontal only, and one far vertex drops the whole triangle. A
            // vertex at (300,400) from a station at (0,0) gives r 500: it is kept for Promien 500
            // and dropped for 499.
            if (r > Promien) {
                wskaz = false;
                break;
            }
        }
        if (wskaz) DodajPryzmy(xx, yy, zz, xp, yp, zp, zzp, rot, dgtot);
    }
    dgtot = dgtot * G;
    if (!std::isfinite(dgtot)) {
        throw std::runtime_error("The correction of station " + std::to_string(stacja.nr) +
                                 " is not a finite number");
    }
    return dgtot;
}

}  // namespace kestrum
