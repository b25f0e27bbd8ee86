/*
 * Keeps the boundary of a union of triangles and answers three questions against it: whether a
 * point lies inside, how far a box is covered, and how far a convex piece is covered. The
 * constructor sorts the edges into horizontal bands once. Near uses those bands to pick the edges
 * close to a box, and both Covers overloads start from that list. The piece overload also writes
 * out the boundary of the covered part. The members near_ and cuts_ are scratch space that each
 * call overwrites.
 */
#include "outer/Footprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrum::outer {

namespace {

// The z component of the cross product: positive when (bx, by) turns counter-clockwise from (ax,
// ay). Divided by |a|, it gives the signed distance of a point from the line along a.
double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

}  // namespace

Footprint::Footprint(std::vector<RegionEdge> boundary) : edges_(std::move(boundary)) {
    // With no edges the box stays at zero and no bands are built; every query tests edges_.empty()
    // before it touches band_ or bands_.
    if (edges_.empty()) return;
    constexpr double inf = std::numeric_limits<double>::infinity();
    x0_ = y0_ = inf;
    x1_ = y1_ = -inf;
    for (const RegionEdge& e : edges_) {
        x0_ = std::min({x0_, e.x0, e.x1});
        x1_ = std::max({x1_, e.x0, e.x1});
        y0_ = std::min({y0_, e.y0, e.y1});
        y1_ = std::max({y1_, e.y0, e.y1});
    }
    // About four edges a band: the point test then looks at a handful of edges.
    const int bands =
        static_cast<int>(std::clamp<std::size_t>(edges_.size() / 4, std::size_t{1}, 4096));
    // The floor at the smallest positive double keeps a boundary with no height (every edge at one
    // y) from dividing by zero in the band lookups.
    band_ = std::max((y1_ - y0_) / bands, std::numeric_limits<double>::min());
    bands_.assign(static_cast<std::size_t>(bands), {});
    const double tol = Tolerance(0);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const RegionEdge& e = edges_[i];
        // Each edge goes into every band its y range touches, widened by the tolerance, so a
        // lookup at a band border still finds it. With y0_ 0 and band_ 10, an edge from y 15 to 32
        // goes into bands 1, 2 and 3.
        const int b0 = std::clamp(
            static_cast<int>(std::floor((std::min(e.y0, e.y1) - tol - y0_) / band_)), 0, bands - 1);
        const int b1 = std::clamp(
            static_cast<int>(std::floor((std::max(e.y0, e.y1) + tol - y0_) / band_)), 0, bands - 1);
        for (int b = b0; b <= b1; ++b)
            bands_[static_cast<std::size_t>(b)].push_back(static_cast<int>(i));
    }
}

// Points this close count as one and edges this close to a line lie on it: far above the
// rounding of coordinates relative to the station, far below anything with weight.
double Footprint::Tolerance(double scale) const {
    const double extent =
        std::max({std::fabs(x0_), std::fabs(x1_), std::fabs(y0_), std::fabs(y1_), scale});
    // For a box reaching 5000 from the station this gives about 5.0e-6; a caller can pass a larger
    // scale to widen it.
    return 1e-9 * (1 + extent);
}

bool Footprint::Contains(double x, double y) const {
    // The ray runs toward +x, so only points right of the box can be rejected at once; a point
    // left of it still sums to zero.
    if (edges_.empty() || y < y0_ || y > y1_ || x > x1_) return false;
    // y equal to y1_ lands one past the last band and is clamped back into it.
    const int b = std::clamp(static_cast<int>(std::floor((y - y0_) / band_)), 0,
                             static_cast<int>(bands_.size()) - 1);
    int winding = 0;
    for (const int i : bands_[static_cast<std::size_t>(b)]) {
        const RegionEdge& e = edges_[static_cast<std::size_t>(i)];
        // The half-open test counts a vertex lying exactly at y for only one of its two edges. It
        // also skips horizontal edges before the division below.
        if ((e.y0 <= y) == (e.y1 <= y)) continue;
        const double xi = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
        // Edges going up add one and edges going down subtract one, for crossings right of the
        // point. Loops holding the union on their left then give a nonzero sum inside.
        if (xi > x) winding += e.y1 > e.y0 ? 1 : -1;
    }
    return winding != 0;
}

void Footprint::Near(double x0, double x1, double y0, double y1, std::vector<int>& out) const {
    out.clear();
    if (edges_.empty()) return;
    const double tol = Tolerance(0);
    // A box farther than the tolerance from the footprint's box meets no edge.
    if (x1 < x0_ - tol || x0 > x1_ + tol || y1 < y0_ - tol || y0 > y1_ + tol) return;
    const int last = static_cast<int>(bands_.size()) - 1;
    const int b0 = std::clamp(static_cast<int>(std::floor((y0 - tol - y0_) / band_)), 0, last);
    const int b1 = std::clamp(static_cast<int>(std::floor((y1 + tol - y0_) / band_)), 0, last);
    for (int b = b0; b <= b1; ++b) {
        for (const int i : bands_[static_cast<std::size_t>(b)]) {
            const RegionEdge& e = edges_[static_cast<std::size_t>(i)];
            if (std::max(e.x0, e.x1) < x0 - tol || std::min(e.x0, e.x1) > x1 + tol ||
                std::max(e.y0, e.y1) < y0 - tol || std::min(e.y0, e.y1) > y1 + tol)
                continue;
            out.push_back(i);
        }
    }
    // An edge listed in several bands is found once per band; sorting and unique leave each index
    // once, in ascending order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

Footprint::Overlap Footprint::Covers(double x0, double x1, double y0, double y1) const {
    Near(x0, x1, y0, y1, near_);
    // Any nearby edge gives Part, even one that only comes within the tolerance. Otherwise no
    // boundary enters the box, so its centre decides for all of it.
    if (!near_.empty()) return Overlap::Part;
    return Contains(0.5 * (x0 + x1), 0.5 * (y0 + y1)) ? Overlap::Whole : Overlap::None;
}

Footprint::Overlap Footprint::Covers(const ClipPoint* p, int n,
                                     std::vector<RegionEdge>& out) const {
    if (edges_.empty() || n < 3) return Overlap::None;
    // cx, cy is the mean of the corners, which lies inside a convex piece; it decides Whole or
    // None when no edge comes near.
    double bx0 = p[0].x, bx1 = p[0].x, by0 = p[0].y, by1 = p[0].y, cx = 0, cy = 0;
    for (int k = 0; k < n; ++k) {
        bx0 = std::min(bx0, p[k].x);
        bx1 = std::max(bx1, p[k].x);
        by0 = std::min(by0, p[k].y);
        by1 = std::max(by1, p[k].y);
        cx += p[k].x / n;
        cy += p[k].y / n;
    }
    Near(bx0, bx1, by0, by1, near_);
    if (near_.empty()) return Contains(cx, cy) ? Overlap::Whole : Overlap::None;
    const double tol = Tolerance(0);
    // The edges appended from here on belong to this call, so Whole and None can drop them again.
    const std::size_t start = out.size();
    bool inner = false;  // a boundary edge crosses the piece's inside

    // The footprint's boundary within the piece, less what runs along the piece's own edges
    // (the piece's edges settle that part below).
    for (const int i : near_) {
        const RegionEdge& s = edges_[static_cast<std::size_t>(i)];
        const double wx = s.x1 - s.x0, wy = s.y1 - s.y0;
        const double wl = std::hypot(wx, wy);
        if (!(wl > tol)) continue;
        // t0..t1 is the part of the edge inside the piece; each side can only cut it shorter.
        double t0 = 0, t1 = 1;
        bool onSide = false;
        for (int k = 0; k < n && t0 < t1; ++k) {
            const ClipPoint& a = p[k];
            const ClipPoint& b = p[(k + 1) % n];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len = std::hypot(dx, dy);
            if (!(len > 0)) continue;
            // Signed distances of the edge's ends from the side, positive within the piece.
            const double f0 = Cross(dx, dy, s.x0 - a.x, s.y0 - a.y) / len;
            const double f1 = Cross(dx, dy, s.x1 - a.x, s.y1 - a.y) / len;
            if (std::fabs(f0) <= tol && std::fabs(f1) <= tol) {
                onSide = true;
                continue;
            }
            // Both ends outside one side: nothing lies within. t1 = -1 ends the loop and fails the
            // length test.
            if (f0 < -tol && f1 < -tol) {
                t1 = -1;
                break;
            }
            // f crosses zero at f0 / (f0 - f1): with f0 = -1 and f1 = 3 the edge enters at t =
            // 0.25.
            if (f0 < -tol) t0 = std::max(t0, f0 / (f0 - f1));
            if (f1 < -tol) t1 = std::min(t1, f0 / (f0 - f1));
        }
        if (onSide || !((t1 - t0) * wl > tol)) continue;
        // A part lying along a side of the piece (only its ends are checked: it is straight).
        const double ax = s.x0 + t0 * wx, ay = s.y0 + t0 * wy;
        const double bx = s.x0 + t1 * wx, by = s.y0 + t1 * wy;
        bool along = false;
        for (int k = 0; k < n && !along; ++k) {
            const ClipPoint& a = p[k];
            const ClipPoint& b = p[(k + 1) % n];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len = std::hypot(dx, dy);
            if (!(len > 0)) continue;
            along = std::fabs(Cross(dx, dy, ax - a.x, ay - a.y)) <= tol * len &&
                    std::fabs(Cross(dx, dy, bx - a.x, by - a.y)) <= tol * len;
        }
        if (along) continue;
        // The part keeps the boundary's direction, so the footprint stays on its left.
        out.push_back({ax, ay, bx, by});
        inner = true;
    }

    // The piece's own edges where the footprint lies on their inner side.
    bool allIn = true, anyIn = false;
    for (int k = 0; k < n; ++k) {
        const ClipPoint& a = p[k];
        const ClipPoint& b = p[(k + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        const double len = std::sqrt(len2);
        if (!(len > tol)) continue;
        // Cuts are parameters along a to b, 0 at a and 1 at b: where boundary edges end on the
        // side's line or cross it. An end on the line beyond the side gives a cut outside [0, 1].
        cuts_.assign({0.0, 1.0});
        for (const int i : near_) {
            const RegionEdge& s = edges_[static_cast<std::size_t>(i)];
            const double f0 = Cross(dx, dy, s.x0 - a.x, s.y0 - a.y) / len;
            const double f1 = Cross(dx, dy, s.x1 - a.x, s.y1 - a.y) / len;
            const auto along = [&](double x, double y) {
                return ((x - a.x) * dx + (y - a.y) * dy) / len2;
            };
            if (std::fabs(f0) <= tol) cuts_.push_back(along(s.x0, s.y0));
            if (std::fabs(f1) <= tol) cuts_.push_back(along(s.x1, s.y1));
            if ((f0 < -tol && f1 > tol) || (f0 > tol && f1 < -tol)) {
                const double t = f0 / (f0 - f1);
                cuts_.push_back(along(s.x0 + t * (s.x1 - s.x0), s.y0 + t * (s.y1 - s.y0)));
            }
        }
        std::sort(cuts_.begin(), cuts_.end());
        // The tolerance in parameter units: a side 100 long with a tolerance of 5e-6 gives 5e-8.
        const double step = tol / len;
        double from = 0;
        for (std::size_t c = 1; c < cuts_.size(); ++c) {
            const double to = std::min(cuts_[c], 1.0);
            // A stretch too short is skipped without moving from, so it joins the next stretch.
            if (to <= from + step) continue;
            if (from >= 1) break;
            const double m = std::max(from, 0.0);
            const double mid = 0.5 * (m + to);
            const double mx = a.x + mid * dx, my = a.y + mid * dy;
            // On the footprint's boundary: covered when the footprint lies on the piece's
            // side of it, that is when the boundary runs the same way.
            int on = 0;
            for (const int i : near_) {
                const RegionEdge& s = edges_[static_cast<std::size_t>(i)];
                const double wx = s.x1 - s.x0, wy = s.y1 - s.y0;
                const double wl2 = wx * wx + wy * wy;
                if (!(wl2 > 0)) continue;
                const double wl = std::sqrt(wl2);
                if (std::fabs(Cross(wx, wy, mx - s.x0, my - s.y0)) > tol * wl) continue;
                const double u = ((mx - s.x0) * wx + (my - s.y0) * wy) / wl2;
                // The midpoint must lie within the tolerance of the edge's line and project onto
                // the edge itself, widened by the tolerance.
                if (u < -tol / wl || u > 1 + tol / wl) continue;
                on = wx * dx + wy * dy > 0 ? 1 : -1;
                break;
            }
            // No boundary crosses the stretch between two cuts, so its midpoint decides for all of
            // it.
            const bool in = on != 0 ? on > 0 : Contains(mx, my);
            if (in) {
                // Covered stretches run from a to b like the counter-clockwise piece, keeping the
                // covered part on their left.
                out.push_back({a.x + m * dx, a.y + m * dy, a.x + to * dx, a.y + to * dy});
                anyIn = true;
            } else {
                allIn = false;
            }
            from = to;
        }
    }
    // No boundary inside the piece and every side stretch covered: all of the piece is covered,
    // and its sides need not be returned.
    if (!inner && allIn && anyIn) {
        out.resize(start);
        return Overlap::Whole;
    }
    if (!inner && !anyIn) {
        out.resize(start);
        return Overlap::None;
    }
    return Overlap::Part;
}

}  // namespace kestrum::outer
