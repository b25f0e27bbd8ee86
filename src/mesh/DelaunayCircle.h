// What both sweeps share: the circumcircle arithmetic (the fast sweep must decide exactly as
// the straightforward one, so neither may compute a circle any other way) and the last step.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace kestrum::delaunay {

// Its own tolerance for "almost level", unrelated to the prism kernel's.
inline constexpr double LevelTolerance = 0.0051;

// The circle through (x1, y1), (x2, y2), (x3, y3) from the slopes of two edge bisectors:
// centre (xc, yc), rsqr the squared distance to the second corner and r its root. False,
// with nothing produced, when the corners lie at almost one y.
inline bool CircleOf(double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                     double& yc, double& rsqr, double& r) {
    constexpr double eps = LevelTolerance;
    if (std::fabs(y1 - y2) < eps && std::fabs(y2 - y3) < eps) return false;

    double m1, m2, mx1, mx2, my1, my2;
    if (std::fabs(y2 - y1) < eps) {
        // First edge almost level: its bisector is taken as vertical.
        m2 = -(x3 - x2) / (y3 - y2);
        mx2 = (x2 + x3) / 2;
        my2 = (y2 + y3) / 2;
        xc = (x2 + x1) / 2;
        yc = m2 * (xc - mx2) + my2;
    } else if (std::fabs(y3 - y2) < eps) {
        // Second edge almost level.
        m1 = -(x2 - x1) / (y2 - y1);
        mx1 = (x1 + x2) / 2;
        my1 = (y1 + y2) / 2;
        xc = (x3 + x2) / 2;
        yc = m1 * (xc - mx1) + my1;
    } else {
        m1 = -(x2 - x1) / (y2 - y1);
        m2 = -(x3 - x2) / (y3 - y2);
        mx1 = (x1 + x2) / 2;
        mx2 = (x2 + x3) / 2;
        my1 = (y1 + y2) / 2;
        my2 = (y2 + y3) / 2;
        if (m1 != m2) {
            xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
            yc = m1 * (xc - mx1) + my1;
        } else {
            // Corners on one line: no true circle, the centroid stands in.
            xc = (x1 + x2 + x3) / 3;
            yc = (y1 + y2 + y3) / 3;
        }
    }

    const double ddx = x2 - xc;
    const double ddy = y2 - yc;
    rsqr = ddx * ddx + ddy * ddy;
    r = std::sqrt(rsqr);
    return true;
}

// Drops every triangle of slots 1..ntri with a corner of the enclosing triangle (a vertex
// slot above nvert); the last slot fills the gap, and only the corners move. Returns the
// triangles left.
template <class Slot>
int DropEnclosing(std::vector<Slot>& slots, int ntri, int nvert) {
    int i = 0;
    do {
        ++i;
        Slot& t = slots[static_cast<std::size_t>(i)];
        if (t.vv0 > nvert || t.vv1 > nvert || t.vv2 > nvert) {
            const Slot& last = slots[static_cast<std::size_t>(ntri)];
            t.vv0 = last.vv0;
            t.vv1 = last.vv1;
            t.vv2 = last.vv2;
            --i;
            --ntri;
        }
    } while (i < ntri);
    return ntri;
}

}  // namespace kestrum::delaunay
