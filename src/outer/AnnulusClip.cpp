#include "outer/AnnulusClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrum::outer {

namespace {

using Poly = Annulus::Poly;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Keeps the part of poly where a x + b y >= c.
void ClipHalf(const Poly& in, double a, double b, double c, Poly& out) {
    out.n = 0;
    if (in.n == 0) return;
    out.p.resize(static_cast<std::size_t>(in.n) * 2);
    double dPrev = a * in.p[in.n - 1].x + b * in.p[in.n - 1].y - c;
    const ClipPoint* prev = &in.p[in.n - 1];
    for (int k = 0; k < in.n; ++k) {
        const ClipPoint& cur = in.p[k];
        const double d = a * cur.x + b * cur.y - c;
        if ((d >= 0) != (dPrev >= 0)) {
            const double t = dPrev / (dPrev - d);
            out.p[out.n++] = {prev->x + t * (cur.x - prev->x), prev->y + t * (cur.y - prev->y),
                              prev->z + t * (cur.z - prev->z)};
        }
        if (d >= 0) out.p[out.n++] = cur;
        dPrev = d;
        prev = &cur;
    }
}

double Area2(const Poly& q) {
    double s = 0;
    for (int k = 0; k < q.n; ++k) {
        const ClipPoint& a = q.p[k];
        const ClipPoint& b = q.p[(k + 1) % q.n];
        s += a.x * b.y - a.y * b.x;
    }
    return s;
}

// The wedges k0..k1 (taken modulo n; all when the range is n or more) that a convex polygon
// not containing the station may touch, from its corners' azimuths.
bool WedgeRange(const Poly& q, int n, long long& k0, long long& k1) {
    // Does the polygon hold the station (or nearly)? Then every wedge.
    bool inside = true;
    for (int k = 0; k < q.n && inside; ++k) {
        const ClipPoint& a = q.p[k];
        const ClipPoint& b = q.p[(k + 1) % q.n];
        const double cross = a.x * b.y - a.y * b.x;
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (cross < -1e-9 * len) inside = false;
    }
    const double orient = Area2(q);
    if (orient < 0) {
        inside = true;
        for (int k = 0; k < q.n && inside; ++k) {
            const ClipPoint& a = q.p[k];
            const ClipPoint& b = q.p[(k + 1) % q.n];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (a.x * b.y - a.y * b.x > 1e-9 * len) inside = false;
        }
    }
    if (inside) {
        k0 = 0;
        k1 = n - 1;
        return true;
    }
    const double t0 = std::atan2(q.p[0].y, q.p[0].x);
    double lo = 0, hi = 0;
    for (int k = 1; k < q.n; ++k) {
        const double d = std::remainder(std::atan2(q.p[k].y, q.p[k].x) - t0, kTwoPi);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    const double step = kTwoPi / n;
    k0 = static_cast<long long>(std::floor((t0 + lo) / step)) - 1;
    k1 = static_cast<long long>(std::floor((t0 + hi) / step)) + 1;
    if (k1 - k0 + 1 >= n) {
        k0 = 0;
        k1 = n - 1;
    }
    return true;
}

int Mod(long long k, int n) {
    const long long m = k % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

double MaxRadius(const Poly& q) {
    double r = 0;
    for (int k = 0; k < q.n; ++k)
        r = std::max(r, std::hypot(q.p[k].x, q.p[k].y));
    return r;
}

// Distance from the station to the polygon (0 when it holds the station).
double MinRadius(const Poly& q) {
    double r = std::numeric_limits<double>::infinity();
    bool inside = true;
    const double orient = Area2(q) >= 0 ? 1 : -1;
    for (int k = 0; k < q.n; ++k) {
        const ClipPoint& a = q.p[k];
        const ClipPoint& b = q.p[(k + 1) % q.n];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double l2 = ex * ex + ey * ey;
        double t = l2 > 0 ? -(a.x * ex + a.y * ey) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        r = std::min(r, std::hypot(a.x + t * ex, a.y + t * ey));
        if (orient * (a.x * b.y - a.y * b.x) < 0) inside = false;
    }
    return inside ? 0 : r;
}

}  // namespace

int Annulus::Sides(double r, double gap, bool around) {
    if (!(r > 0)) return 0;
    // Around: r / cos(pi/n) - r <= gap; within: r - r cos(pi/n) <= gap.
    const double c = around ? r / (r + gap) : 1 - gap / r;
    const double half = c <= -1 ? kPi : std::acos(std::max(c, -1.0));
    int n = static_cast<int>(std::ceil(kPi / half));
    n = std::max(n, 8);
    // Guard against acos rounding: grow until the gap holds.
    for (;;) {
        const double cs = std::cos(kPi / n);
        const double g = around ? r / cs - r : r - r * cs;
        if (g <= gap) break;
        ++n;
    }
    return n;
}

Annulus::Annulus(double inner, double outer) : rin_(inner), rout_(outer) {
    nIn_ = Sides(inner, kPolygonGap, true);
    nOut_ = Sides(outer, std::max(kPolygonGap, kOuterGap * outer), false);
    inCorner_ = nIn_ > 0 ? inner / std::cos(kPi / nIn_) : 0;
    outEdge_ = outer * std::cos(kPi / nOut_);
    const double aOut = 0.5 * nOut_ * outer * outer * std::sin(kTwoPi / nOut_);
    const double aIn = nIn_ > 0 ? nIn_ * inner * inner * std::tan(kPi / nIn_) : 0;
    area_ = aOut - aIn;
    // Ray k at the angle 2 pi k / n, the same numbers for both wedges that share it; edge k's
    // normal at the middle of wedge k.
    inRay_.resize(static_cast<std::size_t>(nIn_));
    inMid_.resize(static_cast<std::size_t>(nIn_));
    for (int k = 0; k < nIn_; ++k) {
        const double a = kTwoPi * k / nIn_, mid = kTwoPi * (k + 0.5) / nIn_;
        inRay_[static_cast<std::size_t>(k)] = {std::cos(a), std::sin(a)};
        inMid_[static_cast<std::size_t>(k)] = {std::cos(mid), std::sin(mid)};
    }
    outMid_.resize(static_cast<std::size_t>(nOut_));
    for (int k = 0; k < nOut_; ++k) {
        const double mid = kTwoPi * (k + 0.5) / nOut_;
        outMid_[static_cast<std::size_t>(k)] = {std::cos(mid), std::sin(mid)};
    }
}

void Annulus::Clip(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c,
                   std::vector<ClipPoint>& out, std::vector<int>& sizes) const {
    Poly& tri = tri_;
    tri.p.resize(3);
    tri.p[0] = a;
    tri.p[1] = b;
    tri.p[2] = c;
    tri.n = 3;
    if (Area2(tri) < 0) std::swap(tri.p[1], tri.p[2]);  // counterclockwise from here on

    // Outside the inner polygon: in wedge k, beyond edge k (normal at the wedge's middle
    // angle, at distance rin from the station). Each piece is convex. Pieces are kept in
    // inner_[0..pieces), their buffers reused from call to call.
    std::size_t pieces = 0;
    const auto keep = [&](const Poly& q) {
        if (inner_.size() <= pieces) inner_.emplace_back();
        Poly& k = inner_[pieces++];
        k.p.assign(q.p.begin(), q.p.begin() + q.n);
        k.n = q.n;
    };
    if (nIn_ == 0 || MinRadius(tri) >= inCorner_) {
        keep(tri);
    } else if (MaxRadius(tri) > rin_) {
        long long k0 = 0, k1 = 0;
        WedgeRange(tri, nIn_, k0, k1);
        for (long long kk = k0; kk <= k1; ++kk) {
            const int k = Mod(kk, nIn_);
            const Direction& ra = inRay_[static_cast<std::size_t>(k)];
            const Direction& rb = inRay_[static_cast<std::size_t>(Mod(k + 1, nIn_))];
            const Direction& mid = inMid_[static_cast<std::size_t>(k)];
            ClipHalf(tri, -ra.s, ra.c, 0, p1_);  // left of ray k
            ClipHalf(p1_, rb.s, -rb.c, 0, p2_);  // right of ray k + 1
            ClipHalf(p2_, mid.c, mid.s, rin_, p3_);
            if (p3_.n >= 3 && Area2(p3_) > 0) keep(p3_);
        }
    }

    // Inside the outer polygon: within each wedge below its edge, i.e. below the edges of
    // every wedge the piece touches (the polygon is convex).
    for (std::size_t at = 0; at < pieces; ++at) {
        const Poly& p = inner_[at];
        if (MaxRadius(p) <= outEdge_) {
            sizes.push_back(p.n);
            out.insert(out.end(), p.p.begin(), p.p.begin() + p.n);
            continue;
        }
        if (MinRadius(p) >= rout_) continue;
        long long k0 = 0, k1 = 0;
        WedgeRange(p, nOut_, k0, k1);
        cur_.p.assign(p.p.begin(), p.p.begin() + p.n);
        cur_.n = p.n;
        for (long long kk = k0; kk <= k1 && cur_.n > 0; ++kk) {
            const Direction& mid = outMid_[static_cast<std::size_t>(Mod(kk, nOut_))];
            ClipHalf(cur_, -mid.c, -mid.s, -outEdge_, next_);
            std::swap(cur_, next_);
        }
        if (cur_.n >= 3 && Area2(cur_) > 0) {
            sizes.push_back(cur_.n);
            out.insert(out.end(), cur_.p.begin(), cur_.p.begin() + cur_.n);
        }
    }
}

void Annulus::Within(const ClipPoint* p, int n, bool inner, std::vector<ClipPoint>& out) const {
    const int sides = inner ? nIn_ : nOut_;
    if (sides == 0 || n < 3) return;
    Poly& cur = cur_;
    cur.p.assign(p, p + n);
    cur.n = n;
    if (Area2(cur) < 0) std::reverse(cur.p.begin(), cur.p.end());
    // The polygon is the intersection of its edges' half-planes; the piece lies within the
    // wedges it touches, so theirs are enough.
    long long k0 = 0, k1 = 0;
    WedgeRange(cur, sides, k0, k1);
    const double edge = inner ? rin_ : outEdge_;
    const std::vector<Direction>& mids = inner ? inMid_ : outMid_;
    for (long long kk = k0; kk <= k1 && cur.n > 0; ++kk) {
        const Direction& mid = mids[static_cast<std::size_t>(Mod(kk, sides))];
        ClipHalf(cur, -mid.c, -mid.s, -edge, next_);
        std::swap(cur, next_);
    }
    if (cur.n >= 3 && Area2(cur) > 0) out.insert(out.end(), cur.p.begin(), cur.p.begin() + cur.n);
}

}  // namespace kestrum::outer
