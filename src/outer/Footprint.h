// The ground the inner terrain covers for one station: the union of the triangles its inner
// zone counts, known by the boundary of that union. The outer zone counts the regional
// terrain everywhere else, so that every point within the outer radius is counted once:
// a regional piece the footprint covers whole is left out, one it covers in part is taken
// less the covered part (through the edges of that part, see gravity/Region.h).
#pragma once

#include <vector>

#include "gravity/Region.h"
#include "outer/AnnulusClip.h"

namespace kestrum::outer {

class Footprint {
  public:
    // Covers nothing.
    Footprint() = default;
    // The union's boundary as directed edges with the union on their left, relative to the
    // station (closed loops; the order of the edges does not matter).
    explicit Footprint(std::vector<RegionEdge> boundary);

    bool Empty() const { return edges_.empty(); }
    // The box holding the footprint.
    double X0() const { return x0_; }
    double X1() const { return x1_; }
    double Y0() const { return y0_; }
    double Y1() const { return y1_; }

    // Inside the union (its boundary winds around the point); a point on the boundary may
    // go either way.
    bool Contains(double x, double y) const;

    enum class Overlap { None, Whole, Part };
    // How the footprint covers the box [x0, x1] x [y0, y1]: None or Whole when no boundary
    // edge comes near it (then one point decides), Part otherwise.
    Overlap Covers(double x0, double x1, double y0, double y1) const;
    // How it covers the convex piece p[0..n) (counter-clockwise); for Part, the directed
    // boundary of the covered part is appended to out (relative to the station).
    Overlap Covers(const ClipPoint* p, int n, std::vector<RegionEdge>& out) const;

  private:
    // Edges in horizontal bands, for the point test and the search near a piece.
    void Near(double x0, double x1, double y0, double y1, std::vector<int>& out) const;
    double Tolerance(double scale) const;

    std::vector<RegionEdge> edges_;
    double x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;
    double band_ = 1;
    std::vector<std::vector<int>> bands_;
    mutable std::vector<int> near_;
    mutable std::vector<double> cuts_;
};

}  // namespace kestrum::outer
