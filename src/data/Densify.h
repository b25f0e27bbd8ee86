// Merging the stations into the terrain points before they are triangulated.
#pragma once

#include <string>

#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum {

// PromienPlaski as the status line before the flattening shows it: rounded to a whole number.
std::string AddingPointsRadius(double PromienPlaski);

// Removes every terrain point closer (strictly) than PromienPlaski to a station, compacts the
// list keeping order, then appends 8 ring points per station in TabDelta order at the
// station's z.
void DodajPunktyDodatkowe(const TListaMoja<TDanePunktu>& ListaPunktow,
                          TListaMoja<TTripleDouble>& ListaPunktowTeren, double PromienPlaski);

// Appends every station (x, y, z) as a terrain vertex.
void DodajPunktyZPomiaru(const TListaMoja<TDanePunktu>& ListaPunktow,
                         TListaMoja<TTripleDouble>& ListaPunktowTeren);

}  // namespace kestrum
