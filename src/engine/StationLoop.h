// The station loop's arithmetic: the terrain correction of one station.
#pragma once

#include <span>
#include <vector>

#include "data/CellGrid.h"
#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum {

// The terrain as plain arrays for the station loop (the lists hold one record per entry).
struct TerrainArrays {
    std::vector<TTripleDouble> points;
    std::vector<Tmatrix3int> triangles;
    // By triangle, taken at its centroid, when the run has water or a density map (empty
    // otherwise): the water surface's height (NaN where dry) and the rock's density.
    std::vector<double> waterLevel;
    std::vector<double> density;
    double waterDensity = 0;  // g/cm3
};
TerrainArrays CopyTerrain(const TListaMoja<TTripleDouble>& points,
                          const TListaMoja<Tmatrix3int>& triangles);

// The area of the triangle (x, y) within the circle of radius r about the origin.
double TriangleInCircle(const Tmatrix3& x, const Tmatrix3& y, double r);

// The correction of one station in mGal: every triangle whose three vertices lie within
// Promien, in list order. A vertex index outside the terrain raises EListError. This looks
// at every triangle; TriangleIndex gives the same sums without doing so.
// used, when given, is increased by the number of triangles used. With earthRadius > 0 every
// vertex d metres from the station is first lowered by d^2 / (2 earthRadius), the drop of
// the sphere below the station's plane, and so is the water's surface. A triangle with a
// density of its own takes it instead of rot; water, when given, receives the part of the
// correction (in mGal, within the result) that the water over the triangles makes.
double StationCorrection(const TDanePunktu& station, const TerrainArrays& terrain, double Promien,
                         double rot, long long* used = nullptr, double earthRadius = 0,
                         double* water = nullptr);

// A grid over the triangles, binned by their first vertex, so that a station looks only at
// triangles near it, and tests them one by one only in the cells its circle crosses. The
// triangles it finds are summed in list order, so the corrections are bit-identical to
// StationCorrection.
class TriangleIndex {
  public:
    // Usable() is false when the terrain cannot be binned (an index outside the terrain, a
    // radius that is not a positive finite number, or coordinates too large): the caller
    // then uses StationCorrection, which raises where the plain loop would.
    TriangleIndex(const TerrainArrays& terrain, double Promien);
    bool Usable() const { return usable_; }

    // Same values as StationCorrection(station, terrain, Promien, rot, nullptr, earthRadius,
    // water). candidates is scratch space.
    double Correction(const TDanePunktu& station, double rot, std::vector<int>& candidates,
                      double earthRadius = 0, double* water = nullptr) const;

    // The triangles used for the station, ascending: what Correction sums.
    void Used(double xp, double yp, std::vector<int>& out) const;

    // The area of the reading disc around (xp, yp) that the terrain's triangles cover, all
    // of them, whether the station uses them or not (those crossing the circle in part).
    double CoveredArea(double xp, double yp) const;

  private:
    // The box around every vertex of a cell's triangles.
    struct Box {
        double x0, x1, y0, y1;
    };

    void SelectUsed(std::span<const int> cell, double xp, double yp, std::vector<int>& out) const;

    const TerrainArrays& terrain_;
    double radius_;
    bool usable_ = false;
    CellGrid<int> grid_;      // triangle numbers by the cell of their first vertex, ascending
    std::vector<Box> boxes_;  // by cell
    double longest_ = 0;      // the longest distance of a triangle's corner from its first
};

}  // namespace kestrum
