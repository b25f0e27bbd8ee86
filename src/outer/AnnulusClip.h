// The outer zone's annulus as two regular polygons centred on the station, and triangles
// clipped against it.
#pragma once

#include <vector>

namespace kestrum::outer {

// A point of a clipped piece: horizontal position from the station and height.
struct ClipPoint {
    double x, y, z;
};

// Largest distance allowed between the inner polygon and its circle, metres: the seam with
// the run's own triangles.
inline constexpr double kPolygonGap = 0.9e-3;
// The outer polygon may lie this share of its radius within its circle (at least the gap
// above): about 700 sides. The rim it leaves out is (2/3) 1e-5 R wide on average, whose
// attraction at 2.67 g/cm3 is below 4e-7 h^2 / R mGal for relief h (1e-5 mGal for 2 km at
// 166.7 km),
// while a millimetre would cost tens of thousands of sides that every block on the rim is
// clipped against.
inline constexpr double kOuterGap = 1e-5;

class Annulus {
  public:
    // inner == 0 leaves no hole. The inner polygon lies around its circle (its edges touch
    // it), the outer one within its circle (its corners on it); each has enough sides that
    // it stays within its gap of its circle.
    Annulus(double inner, double outer);

    int InnerSides() const { return nIn_; }
    int OuterSides() const { return nOut_; }
    // The region outside the inner polygon's corners and inside the outer polygon's edges:
    // a triangle wholly within [SafeMin, SafeMax] of the station needs no clipping.
    double SafeMin() const { return inCorner_; }
    double SafeMax() const { return outEdge_; }
    // Area between the polygons.
    double Area() const { return area_; }

    // Appends to out the convex pieces of the triangle a, b, c (heights interpolated on its
    // plane) that lie in the zone, as polygons (counts in sizes).
    void Clip(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c,
              std::vector<ClipPoint>& out, std::vector<int>& sizes) const;

    // Appends to out the part of the convex polygon p[0..n) within the inner polygon
    // (inner: true) or within the outer one, as one convex polygon, counter-clockwise
    // (nothing when none is left). Both polygons are convex, so the part is one piece.
    void Within(const ClipPoint* p, int n, bool inner, std::vector<ClipPoint>& out) const;

    // Sides of a regular polygon within gap of a circle of radius r: around it (outside)
    // or within it.
    static int Sides(double r, double gap, bool around);

    // A convex polygon being clipped: near the outer circle a piece gains a corner for every
    // polygon edge it crosses, so the corners are not bounded by a small number.
    struct Poly {
        std::vector<ClipPoint> p;
        int n = 0;
    };
    struct Direction {
        double c, s;
    };

  private:
    double rin_, rout_;
    int nIn_ = 0, nOut_ = 0;
    double inCorner_ = 0;  // the inner polygon's corner radius
    double outEdge_ = 0;   // the outer polygon's edge distance
    double area_ = 0;
    // The directions of the polygons' rays and of their edges' normals, worked out once: a
    // block on the outer circle is clipped against a few of 700 edges, a triangle on the
    // inner one against a few of thousands.
    std::vector<Direction> inRay_, inMid_, outMid_;
    // Scratch of the clipping, kept so that clipping allocates nothing once it has grown: an
    // Annulus belongs to one station's walk, on one thread.
    mutable Poly tri_, p1_, p2_, p3_, cur_, next_;
    mutable std::vector<Poly> inner_;
};

}  // namespace kestrum::outer
