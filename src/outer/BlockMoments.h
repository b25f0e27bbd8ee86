// Exact moments of a grid TIN surface over blocks of squares, and the far-field model of a
// block that the outer zone evaluates as one flat prism.
#pragma once

#include <cstdint>
#include <limits>

namespace kestrum::outer {

// Integrals over the valid squares of a block of the TIN height z (taken relative to a
// reference level) times powers of the offset (x, y) from the block's centre:
//   m0 = int z, m2 = int z^2, mx = int z x, my = int z y, mxx = int z x^2, mxy = int z x y,
//   myy = int z y^2, nx = int z^2 x, ny = int z^2 y,
//   nxx = int z^2 x^2, nxy = int z^2 x y, nyy = int z^2 y^2,
//   mxxx = int z x^3, mxxy = int z x^2 y, mxyy = int z x y^2, myyy = int z y^3,
//   m3 = int z^3, m4 = int z^4, ox = int z^3 x, oy = int z^3 y,
// the range of z over the block's vertices, and how many squares are valid.
struct Moments {
    double m0 = 0, m2 = 0, mx = 0, my = 0, mxx = 0, mxy = 0, myy = 0, nx = 0, ny = 0;
    double nxx = 0, nxy = 0, nyy = 0, mxxx = 0, mxxy = 0, mxyy = 0, myyy = 0;
    double m3 = 0, m4 = 0, ox = 0, oy = 0;
    double zmin = std::numeric_limits<double>::infinity();
    double zmax = -std::numeric_limits<double>::infinity();
    std::int64_t squares = 0;
    // The sums of the valid squares' centres' offsets: where the block's data lies, for a
    // block that holds nodata.
    double sx = 0, sy = 0;
};

// Adds one triangle with vertices (x[k], y[k]) (relative to the block's centre) and heights
// z[k], area its area: exact, as the integrands are polynomials of degree four at most.
void AddTriangle(Moments& m, const double (&x)[3], const double (&y)[3], const double (&z)[3],
                 double area);

// Adds one square of the grid TIN: corners NW, NE, SW, SE at heights znw.. (relative), the
// square's centre at (cx, cy) from the block's centre, dx and dy the signed steps of a
// column and a row. The square is cut NW-SE as the grid rule cuts it.
void AddSquare(Moments& m, double znw, double zne, double zsw, double zse, double cx, double cy,
               double dx, double dy);

// Adds a child block whose centre lies at (tx, ty) from the parent's centre.
void AddShifted(Moments& parent, const Moments& child, double tx, double ty);

// What the far-field model needs of the station and the block.
struct BlockSetting {
    double cx = 0, cy = 0;      // block centre from the station
    double lx = 0, ly = 0;      // block sides
    double rmin = 0, rmax = 0;  // nearest and farthest distance of the block from the station
    double zp = 0;              // measuring point height, relative to the moments' level
    double kappa = 0;           // 1 / (2 earthRadius), or 0 without curvature
    double shift = 0;           // mean rise of the TIN of lowered vertices over the sphere
    double bumpMax = 0;         // |that TIN - the sphere - shift| at most
};

// The block's model, per unit density and before the factor G: the flat prism at a height
// whose squared height over the measuring point is ubar, plus dipole and quadrupole terms
// and the second-order term in u - ubar, within bound of the block's exact prisms (see
// BlockMoments.cpp for the argument).
struct BlockModel {
    double ubar = 0;
    double dipole = 0;  // the dipole and quadrupole terms together
    double second = 0;  // the term of second order in u - ubar
    double bound = 0;
    // For a part of the block: u's range over the block and the mean of (u - ubar)^2 at most, the
    // largest |w|, and the bounds that do not shrink with the part (bulge, rounding) per
    // unit area.
    double du = 0, varu = 0, wabs = 0, perArea = 0;
    double umin = 0;  // u's least value over the block
    double mean = 0;  // u's mean less ubar (a clamp's rounding)
    // u's least-squares plane over the block: its slopes (per metre from the block's centre),
    // their rounding at most, and int res^2 at most for its residual res.
    double slopeX = 0, slopeY = 0, slopeRounding = 0, res2 = 0;
};
BlockModel ModelBlock(const Moments& m, const BlockSetting& b);

// A block as its model evaluates it: the rectangle x0..x1, y0..y1 (from the station) of rock
// between the heights w1 and w2 over the measuring point, as the terrain correction counts
// it (positive for rock above the station's plane, w1 that plane), per unit density and
// before the factor G. The same number as the two prism pairs of its triangles, in closed
// form for the rectangle: a quarter of their cost.
double FlatBlock(double x0, double x1, double y0, double y1, double w1, double w2);

// A block that holds nodata, as the rock over its valid squares (area, their centroid cx, cy
// from the block's centre) flat at the height whose square is ubar, at that centroid (see
// FlatAt); bound: how far that may be from the sum of its triangles, per unit density.
struct PartialModel {
    double ubar = 0, cx = 0, cy = 0, area = 0, bound = 0;
};
PartialModel ModelPartial(const Moments& m, const BlockSetting& b, double cellArea, double w1);

// The rock between the heights w1 and sqrt(ubar) over an area at (x, y) from the station,
// as that area's column there: 1 / r1 - 1 / r2 times the area.
double FlatAt(double x, double y, double area, double w1, double ubar);

// The area of a polygon of n corners (x, y, counter-clockwise) and the integrals of the offset
// from (cx, cy) over it (a fan from the first corner, taken about (cx, cy) so that a polygon
// far from the origin keeps its digits); 0 for a degenerate polygon.
void PolygonMoments(const double* x, const double* y, int n, double cx, double cy, double& area,
                    double& mx, double& my);

// The same rock over a convex polygon of n corners (x, y from the station, counter-clockwise),
// with w2 = sqrt(ubar), as the polygon's area at its centroid; area gets the area (0 for a
// degenerate polygon, which adds nothing).
double FlatCentroid(const double* x, const double* y, int n, double w1, double ubar, double& area);
// How far FlatCentroid may be from the exact value over any convex part of a rectangle of
// sides lx, ly whose nearest point lies rmin from the station, the part's area being area.
double FlatCentroidBound(double lx, double ly, double rmin, double w1, double ubar, double area);

}  // namespace kestrum::outer
