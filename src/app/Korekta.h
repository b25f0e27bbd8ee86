// The station loop's arithmetic: the terrain correction of one station.
#pragma once

#include <vector>

#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum {

// The terrain as plain arrays for the station loop (the lists hold one record per entry).
struct Teren {
    std::vector<TTripleDouble> punkty;
    std::vector<Tmatrix3int> trojkaty;
};
Teren KopiaTerenu(const TListaMoja<TTripleDouble>& punkty, const TListaMoja<Tmatrix3int>& trojkaty);

// Attraction of the rock between the triangle (absolute coordinates xx, yy, zz) and the
// plane at the station's ground height zzp, seen from the measuring point at height zp:
// the flat prism minus the terrain prism for a positive density rot. Adds to dgtot in the
// run's order (terrain prism first), before the factor G.
void DodajPryzmy(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz, double xp, double yp,
                 double zp, double zzp, double rot, double& dgtot);

// The correction of one station in mGal: every triangle whose three vertices lie within
// Promien, in list order. A vertex index outside the terrain raises EListError.
double PoprawkaStacji(const TDanePunktu& stacja, const Teren& teren, double Promien, double rot);

}  // namespace kestrum
