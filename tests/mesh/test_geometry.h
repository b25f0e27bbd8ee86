// Exact orientation and in-circle tests, point generators and mesh checks shared by the
// mesher tests. The checks never use the mesher's own arithmetic: every double of a data
// set is turned into an exact integer (times a common power of two) and the predicates
// are evaluated exactly in 128- and 256-bit integers.
#pragma once

#include "common/Surveys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Readers.h"
#include "data/Typy.h"
#include "mesh/Delaunay.h"

namespace kestrum::meshtest {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// 256-bit two's complement integer, eight 32-bit limbs, least significant first.
struct Int256 {
    std::array<std::uint32_t, 8> limb{};

    static Int256 Product(Int128 a, Int128 b) {
        const bool negative = (a < 0) != (b < 0);
        const UInt128 ua = a < 0 ? UInt128(0) - UInt128(a) : UInt128(a);
        const UInt128 ub = b < 0 ? UInt128(0) - UInt128(b) : UInt128(b);
        std::array<std::uint64_t, 4> da{}, db{};
        for (int i = 0; i < 4; ++i) {
            da[i] = static_cast<std::uint32_t>(ua >> (32 * i));
            db[i] = static_cast<std::uint32_t>(ub >> (32 * i));
        }
        Int256 p;
        for (int i = 0; i < 4; ++i) {
            std::uint64_t carry = 0;
            for (int j = 0; j < 4; ++j) {
                const std::uint64_t cur = p.limb[i + j] + da[i] * db[j] + carry;
                p.limb[i + j] = static_cast<std::uint32_t>(cur);
                carry = cur >> 32;
            }
            p.limb[i + 4] = static_cast<std::uint32_t>(carry);
        }
        return negative ? p.Negated() : p;
    }

    Int256 Negated() const {
        Int256 n;
        std::uint64_t carry = 1;
        for (int i = 0; i < 8; ++i) {
            const std::uint64_t cur = static_cast<std::uint64_t>(~limb[i]) + carry;
            n.limb[i] = static_cast<std::uint32_t>(cur);
            carry = cur >> 32;
        }
        return n;
    }

    friend Int256 operator+(const Int256& a, const Int256& b) {
        Int256 s;
        std::uint64_t carry = 0;
        for (int i = 0; i < 8; ++i) {
            const std::uint64_t cur = std::uint64_t{a.limb[i]} + b.limb[i] + carry;
            s.limb[i] = static_cast<std::uint32_t>(cur);
            carry = cur >> 32;
        }
        return s;
    }

    int Sign() const {
        if (limb[7] >> 31) return -1;
        for (std::uint32_t l : limb)
            if (l != 0) return 1;
        return 0;
    }
};

inline int SignOf(Int128 v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// A point with exact integer coordinates: the double times 2^shift of its frame.
struct IPoint {
    std::int64_t x;
    std::int64_t y;
};

// Sign of (b - a) x (c - a): positive when a, b, c run counterclockwise (y a quarter turn
// counterclockwise from x), negative when clockwise.
inline int Orient(const IPoint& a, const IPoint& b, const IPoint& c) {
    const Int128 det =
        Int128(b.x - a.x) * Int128(c.y - a.y) - Int128(c.x - a.x) * Int128(b.y - a.y);
    return SignOf(det);
}

// Positive when d lies inside the circle through a, b, c taken counterclockwise.
inline int InCircleDet(const IPoint& a, const IPoint& b, const IPoint& c, const IPoint& d) {
    const Int128 adx = a.x - d.x, ady = a.y - d.y;
    const Int128 bdx = b.x - d.x, bdy = b.y - d.y;
    const Int128 cdx = c.x - d.x, cdy = c.y - d.y;
    const Int256 det = Int256::Product(adx * adx + ady * ady, bdx * cdy - cdx * bdy) +
                       Int256::Product(bdx * bdx + bdy * bdy, cdx * ady - adx * cdy) +
                       Int256::Product(cdx * cdx + cdy * cdy, adx * bdy - bdx * ady);
    return det.Sign();
}

// +1 strictly inside the circumcircle of a, b, c (either orientation), 0 on it, -1 outside.
// A degenerate (collinear) a, b, c gives 0.
inline int CircleSide(const IPoint& a, const IPoint& b, const IPoint& c, const IPoint& d) {
    return InCircleDet(a, b, c, d) * Orient(a, b, c);
}

// Converts doubles to exact integers with one common scale 2^shift. Fails the test (and
// returns an empty set) if some value needs so many binary places that the integers could
// overflow the predicates above.
class ExactFrame {
  public:
    int shift = 0;

    void Include(double v) {
        int k = 0;
        while (std::ldexp(v, k) != std::trunc(std::ldexp(v, k)))
            ++k;
        shift = std::max(shift, k);
    }
    void Include(const std::vector<TTripleDouble>& pts) {
        for (const auto& p : pts) {
            Include(p.x);
            Include(p.y);
        }
    }
    // Magnitudes below 2^61 keep coordinate differences below 2^62, which the 256-bit
    // in-circle determinant holds without overflow.
    bool Fits(double v) const { return std::fabs(std::ldexp(v, shift)) < std::ldexp(1.0, 61); }
    IPoint operator()(double x, double y) const {
        return IPoint{static_cast<std::int64_t>(std::ldexp(x, shift)),
                      static_cast<std::int64_t>(std::ldexp(y, shift))};
    }
    std::vector<IPoint> Convert(const std::vector<TTripleDouble>& pts) const {
        std::vector<IPoint> out;
        out.reserve(pts.size());
        for (const auto& p : pts) {
            EXPECT_TRUE(Fits(p.x) && Fits(p.y)) << "coordinates too fine for the exact check";
            out.push_back((*this)(p.x, p.y));
        }
        return out;
    }
};

// ---- Running the mesher -------------------------------------------------------------

struct MeshRun {
    bool result = false;
    int howMany = 0;
    std::vector<TTripleDouble> points;   // the terrain list after Mesh
    std::vector<Tmatrix3int> triangles;  // the triangle list after Mesh
};

enum class Sweep { Fast, Straightforward };

// Meshes a copy of input; Mesh runs the fast sweep, MeshStraightforward the reference one.
inline MeshRun RunMesh(const std::vector<TTripleDouble>& input,
                       const std::vector<Tmatrix3int>& leftover = {}, Sweep sweep = Sweep::Fast) {
    TListaMoja<TTripleDouble> LP;
    TListaMoja<Tmatrix3int> LT;
    for (const auto& p : input)
        LP.Add(p);
    for (const auto& t : leftover)
        LT.Add(t);
    MeshRun run;
    {
        TDelaunay mesher(LP, LT);
        run.result = sweep == Sweep::Fast ? mesher.Mesh() : mesher.MeshStraightforward();
        run.howMany = mesher.HowMany;
    }
    run.points = ToVector(LP);
    run.triangles = ToVector(LT);
    return run;
}

// ---- Point sets ---------------------------------------------------------------------
// Coordinates lie on a 1/64 m lattice at survey-like magnitudes: exact for the checks,
// realistic for the mesher's rounding, and any two y either equal or at least 1/64 apart,
// clear of the mesher's tolerance for almost level edges.

constexpr double kLattice = 1.0 / 64;

inline std::vector<TTripleDouble> UniqueLatticePoints(
    const std::vector<std::pair<std::int64_t, std::int64_t>>& cells, double x0, double y0,
    std::mt19937_64& rng) {
    std::uniform_real_distribution<double> height(100.0, 300.0);
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    std::vector<TTripleDouble> pts;
    for (const auto& c : cells) {
        if (!seen.insert(c).second) continue;  // coincident points are not the subject here
        pts.push_back(TTripleDouble{x0 + static_cast<double>(c.first) * kLattice,
                                    y0 + static_cast<double>(c.second) * kLattice, height(rng)});
    }
    return pts;
}

// Uniform points in a square of the given side (metres), duplicates dropped.
inline std::vector<TTripleDouble> UniformSet(int n, std::uint64_t seed, double side = 1000.0,
                                             double x0 = 638000.0, double y0 = 5914000.0) {
    std::mt19937_64 rng(seed);
    const auto cells = static_cast<std::int64_t>(side / kLattice);
    std::uniform_int_distribution<std::int64_t> coord(0, cells);
    std::vector<std::pair<std::int64_t, std::int64_t>> c;
    for (int i = 0; i < n; ++i) {
        const std::int64_t kx = coord(rng);
        c.emplace_back(kx, coord(rng));
    }
    return UniqueLatticePoints(c, x0, y0, rng);
}

// Tight clusters of very different sizes around a few centres, duplicates dropped.
inline std::vector<TTripleDouble> ClusteredSet(int n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> centre(0.0, 1000.0);
    std::uniform_real_distribution<double> spread(0.5, 40.0);
    std::vector<std::array<double, 3>> clusters(6);
    for (auto& c : clusters)
        c = {centre(rng), centre(rng), spread(rng)};
    std::uniform_int_distribution<std::size_t> pick(0, clusters.size() - 1);
    std::vector<std::pair<std::int64_t, std::int64_t>> c;
    for (int i = 0; i < n; ++i) {
        const auto& cl = clusters[pick(rng)];
        std::normal_distribution<double> dx(cl[0], cl[2]), dy(cl[1], cl[2]);
        const double px = dx(rng);
        c.emplace_back(std::llround(px / kLattice), std::llround(dy(rng) / kLattice));
    }
    return UniqueLatticePoints(c, 452000.0, 6120000.0, rng);
}

// nx by ny nodes spaced h apart from (x0, y0), in shuffled list order.
inline std::vector<TTripleDouble> GridSet(int nx, int ny, double h, double x0, double y0,
                                          std::uint64_t seed) {
    std::vector<TTripleDouble> pts;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c)
            pts.push_back(TTripleDouble{x0 + h * c, y0 + h * r, 1.0 * r});
    std::mt19937_64 rng(seed);
    std::shuffle(pts.begin(), pts.end(), rng);
    return pts;
}

// ---- Checks -------------------------------------------------------------------------

inline bool LessXYZ(const TTripleDouble& a, const TTripleDouble& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

// The terrain list holds the same points as the input, now in ascending x.
inline ::testing::AssertionResult SamePointsAscendingX(std::vector<TTripleDouble> before,
                                                       const std::vector<TTripleDouble>& after) {
    if (before.size() != after.size())
        return ::testing::AssertionFailure()
               << "point count " << after.size() << ", expected " << before.size();
    for (std::size_t i = 1; i < after.size(); ++i)
        if (after[i].x < after[i - 1].x)
            return ::testing::AssertionFailure() << "x descends at list index " << i;
    std::vector<TTripleDouble> sorted = after;
    std::sort(before.begin(), before.end(), LessXYZ);
    std::sort(sorted.begin(), sorted.end(), LessXYZ);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (LessXYZ(sorted[i], before[i]) || LessXYZ(before[i], sorted[i]))
            return ::testing::AssertionFailure() << "the multiset of points changed";
    return ::testing::AssertionSuccess();
}

// Indices within the list, three distinct corners, the third the largest.
inline ::testing::AssertionResult RecordsWellFormed(int n, const std::vector<Tmatrix3int>& tris) {
    for (std::size_t t = 0; t < tris.size(); ++t) {
        const auto& v = tris[t];
        for (int k = 0; k < 3; ++k)
            if (v[k] < 0 || v[k] >= n)
                return ::testing::AssertionFailure() << "triangle " << t << " index " << v[k];
        if (!(v[2] > v[0] && v[2] > v[1] && v[0] != v[1]))
            return ::testing::AssertionFailure()
                   << "triangle " << t << " corners " << v[0] << "," << v[1] << "," << v[2];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult AllClockwise(const std::vector<IPoint>& p,
                                               const std::vector<Tmatrix3int>& tris) {
    for (std::size_t t = 0; t < tris.size(); ++t) {
        const auto& v = tris[t];
        if (Orient(p[v[0]], p[v[1]], p[v[2]]) >= 0)
            return ::testing::AssertionFailure() << "triangle " << t << " is not clockwise";
    }
    return ::testing::AssertionSuccess();
}

// No point lies strictly inside the circumcircle of any triangle. Points are visited in a
// window of x around each circle (the list is sorted by x); the window is found with a
// generous margin in long double, and a triangle whose circle cannot be placed reliably
// that way is checked against every point.
inline ::testing::AssertionResult EmptyCircumcircles(const std::vector<IPoint>& p,
                                                     const std::vector<Tmatrix3int>& tris) {
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i].x < p[i - 1].x) return ::testing::AssertionFailure() << "points not sorted";
    for (std::size_t t = 0; t < tris.size(); ++t) {
        const IPoint &a = p[tris[t][0]], &b = p[tris[t][1]], &c = p[tris[t][2]];
        std::size_t lo = 0, hi = p.size();
        long double yc = 0, rad = -1;  // rad < 0: circle not placed, test every point
        const long double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
        const long double d = 2 * (bx * cy - by * cx);
        const long double span =
            std::max({std::fabs(bx), std::fabs(by), std::fabs(cx), std::fabs(cy)});
        if (std::fabs(d) > 1e-3L * span * span) {
            const long double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
            const long double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
            rad = std::sqrt(ux * ux + uy * uy) * (1 + 1e-9L) + 2;
            yc = a.y + uy;
            const long double left = a.x + ux - rad, right = a.x + ux + rad;
            lo = static_cast<std::size_t>(
                std::lower_bound(p.begin(), p.end(), left,
                                 [](const IPoint& q, long double v) { return q.x < v; }) -
                p.begin());
            hi = static_cast<std::size_t>(
                std::upper_bound(p.begin(), p.end(), right,
                                 [](long double v, const IPoint& q) { return v < q.x; }) -
                p.begin());
        }
        for (std::size_t k = lo; k < hi; ++k) {
            if (rad >= 0 && std::fabs(p[k].y - yc) > rad) continue;
            if (CircleSide(a, b, c, p[k]) > 0)
                return ::testing::AssertionFailure()
                       << "point " << k << " lies inside the circumcircle of triangle " << t << " ("
                       << tris[t][0] << "," << tris[t][1] << "," << tris[t][2] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Every directed edge belongs to at most one triangle; returns the edges whose reverse is
// not used (the border of the covered region).
inline ::testing::AssertionResult EdgesUsedOnce(
    const std::vector<Tmatrix3int>& tris, std::vector<std::pair<int, int>>* border = nullptr) {
    std::set<std::pair<int, int>> edges;
    for (std::size_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k)
            if (!edges.insert({tris[t][k], tris[t][(k + 1) % 3]}).second)
                return ::testing::AssertionFailure()
                       << "edge " << tris[t][k] << "-" << tris[t][(k + 1) % 3]
                       << " is used twice in one direction";
    if (border)
        for (const auto& e : edges)
            if (!edges.count({e.second, e.first})) border->push_back(e);
    return ::testing::AssertionSuccess();
}

// Twice the total area of the triangles, in the squared units of the frame.
inline Int128 TwiceArea(const std::vector<IPoint>& p, const std::vector<Tmatrix3int>& tris) {
    Int128 sum = 0;
    for (const auto& v : tris) {
        const IPoint &a = p[v[0]], &b = p[v[1]], &c = p[v[2]];
        const Int128 det =
            Int128(b.x - a.x) * Int128(c.y - a.y) - Int128(c.x - a.x) * Int128(b.y - a.y);
        sum += det < 0 ? -det : det;
    }
    return sum;
}

// The terrain points of a sample survey file ("survey/file"; the small survey of the
// repository stands in for a missing one); empty when it cannot be read.
inline std::vector<TTripleDouble> ReadSurvey(const std::string& relative) {
    const std::size_t slash = relative.find('/');
    const std::string path =
        (kestrum::testing::SampleSurvey(relative.substr(0, slash)) / relative.substr(slash + 1))
            .string();
    TListaMoja<TTripleDouble> list;
    if (!std::filesystem::exists(path) || !WczytajPlikTerenowy(path, list)) return {};
    return ToVector(list);
}

}  // namespace kestrum::meshtest
