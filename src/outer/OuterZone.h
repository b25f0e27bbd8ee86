// The outer zone of the terrain correction: the terrain of a regional elevation raster
// beyond the run's reading radius, out to an outer radius, through the same prism kernel
// as the run's own triangles.
//
// The zone is the annulus innerRadius <= r <= outerRadius around the station, each circle
// replaced by a polygon: around the inner circle within 1 mm of it (so nothing inside it,
// where the run's triangles are, is counted), within the outer one by 1e-5 of its radius
// (see AnnulusClip.h). The terrain is the
// raster's grid TIN (RasterTerrain.h); triangles crossing a polygon are clipped and the
// pieces triangulated. With curvature, every vertex d metres from the station is lowered by
// d^2 / (2 earthRadius) first.
//
// tolerance == 0 sums every triangle: the reference. tolerance > 0 evaluates blocks of the
// raster far enough from the station as single flat prisms (see BlockMoments.cpp for the
// model and its error bound) and keeps the result within tolerance mGal of that sum.
//
// Usage: one RegionalDem per raster, opened once (it streams the raster once to build a
// pyramid of block moments), then ComputeOuterZone for each station, from any number of
// threads at once. Full-resolution cells are read on demand near the stations, in tiles
// kept in a bounded cache shared by the threads.
#pragma once

#include <vector>
#include "data/Typy.h"

#include "gravity/Constants.h"
#include "gravity/Region.h"
#include "outer/RegionalDem.h"

namespace kestrum {

// mGal the hierarchical sum may be from the sum of every triangle, unless chosen otherwise.
inline constexpr double kOuterTolerance = 0.001;

struct OuterZoneSettings {
    double innerRadius = 0;              // metres; the run's reading radius (0: no hole)
    double outerRadius = kOuterRadius;   // metres
    bool curvature = true;               // lower the terrain by the Earth's curvature
    double tolerance = kOuterTolerance;  // mGal; 0 sums every triangle
    double earthRadius = kEarthRadius;   // metres
};

struct OuterZoneResult {
    double mgal = 0;          // the outer zone's correction
    double water = 0;         // mGal: what the water changed in it, within mgal
    double coverage = 0;      // share of the zone's area covered by valid terrain, 0..1
    double errorBound = 0;    // mGal: bound on |mgal - the every-triangle sum| (0 when tolerance 0)
    long long elements = 0;   // kernel elements: blocks plus triangles (clipped pieces counted)
    long long blocks = 0;     // of which blocks evaluated as one flat prism
    long long triangles = 0;  // of which triangles (and clipped pieces)
};

// The ground the inner zone of a station covers: the union of the triangles it counts,
// given by the union's boundary (directed edges with the union on their left, absolute
// coordinates, in closed loops) and its area. It lies within the inner radius.
struct InnerFootprint {
    std::vector<RegionEdge> edges;
    double area = 0;
};

class OuterMedia;

// The outer zone of one station (ground z, measuring point z + st) for the density in
// g/cm3. With media, each regional piece takes the water and the density at its centroid
// (media's density is then the density here), and blocks that may hold either are opened
// down to pieces. Without inner, the zone is the annulus; with it, the whole outer polygon less the
// footprint, so that the band between the inner triangles and the inner circle, holes of
// the inner terrain and ground beyond its edge are counted here. Callable from several
// threads at once on the same RegionalDem. Raises std::runtime_error (Polish message) when
// GDAL fails to read the raster, and std::invalid_argument for radii that do not make an
// annulus (0 <= inner < outer, finite).
OuterZoneResult ComputeOuterZone(const RegionalDem& dem, const TDanePunktu& station, double density,
                                 const OuterZoneSettings& settings,
                                 const InnerFootprint* inner = nullptr,
                                 const OuterMedia* media = nullptr);

// For the tests: one block of the pyramid as the hierarchy would evaluate it, and the sum
// of its triangles. level >= 1; the block is given by its column and row at that level.
struct OuterZoneBlockCheck {
    bool usable = false;   // the block lies within the zone, or crosses its outer polygon whole
                           // (its part within is taken then)
    bool partial = false;  // it holds nodata (its valid squares are taken)
    double model = 0;      // mGal, the block as one element
    double bound = 0;      // mGal, its error bound
    double full = 0;       // mGal, its triangles summed
};
OuterZoneBlockCheck CheckOuterZoneBlock(const RegionalDem& dem, const TDanePunktu& station,
                                        double density, const OuterZoneSettings& settings,
                                        int level, int column, int row);

}  // namespace kestrum
