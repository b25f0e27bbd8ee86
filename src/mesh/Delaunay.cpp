#include "mesh/Delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "mesh/DelaunayCircle.h"

namespace kestrum {

TDelaunay::TDelaunay(TListaMoja<TTripleDouble>& LP, TListaMoja<Tmatrix3int>& LT)
    : ListaPunktow(LP), ListaTrojkatow(LT) {
    const int n = LP.Count();
    // The vertex slots must also hold the three corners of the enclosing triangle.
    if (n > MaxVertices - 3) {
        throw std::length_error("Too many terrain points for triangulation: " + std::to_string(n) +
                                " given, at most " + std::to_string(MaxVertices - 3) + " allowed");
    }
    Vertex.reserve(static_cast<std::size_t>(n) + 4);
    Vertex.push_back(TTripleDouble{});  // slot 0, never used
    for (int i = 0; i < n; ++i)
        Vertex.push_back(LP[i]);
    Vertex.resize(static_cast<std::size_t>(n) + 4);  // the enclosing triangle's corners
    tPoints = n + 1;
}

TDelaunay::~TDelaunay() = default;

bool TDelaunay::Mesh() {
    return Run(true);
}

bool TDelaunay::MeshStraightforward() {
    return Run(false);
}

bool TDelaunay::Run(bool fast) {
    if (tPoints <= 3) return false;
    const int n = tPoints - 1;

    QuickSort(Vertex, 1, n);
    HowMany = fast ? TriangulateFast(n) : Triangulate(n);

    ListaTrojkatow.Reserve(ListaTrojkatow.Count() + HowMany);
    for (int i = 1; i <= HowMany; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const Tmatrix3int corners =
            fast ? Tmatrix3int{FastSlots[at].vv0 - 1, FastSlots[at].vv1 - 1, FastSlots[at].vv2 - 1}
                 : Tmatrix3int{Triangle[at].vv0 - 1, Triangle[at].vv1 - 1, Triangle[at].vv2 - 1};
        ListaTrojkatow.Add(corners);
    }

    // The records index the sorted order, so the terrain list is rebuilt in that order.
    ListaPunktow.Clear();
    ListaPunktow.Reserve(n);
    for (int i = 1; i <= n; ++i) {
        ListaPunktow.Add(Vertex[static_cast<std::size_t>(i)]);
    }
    return true;
}

void TDelaunay::QuickSort(std::vector<TTripleDouble>& A, int Low, int High) {
    DoQuickSort(A, Low, High);
}

void TDelaunay::DoQuickSort(std::vector<TTripleDouble>& A, int iLo, int iHi) {
    for (;;) {
        int Lo = iLo;
        int Hi = iHi;
        const double Mid = A[static_cast<std::size_t>((Lo + Hi) / 2)].x;
        do {
            while (A[static_cast<std::size_t>(Lo)].x < Mid)
                ++Lo;
            while (A[static_cast<std::size_t>(Hi)].x > Mid)
                --Hi;
            if (Lo <= Hi) {
                std::swap(A[static_cast<std::size_t>(Lo)], A[static_cast<std::size_t>(Hi)]);
                ++Lo;
                --Hi;
            }
        } while (Lo <= Hi);

        // iLo..Hi and Lo..iHi are disjoint, so sorting them in either order gives the same
        // result. Recursing into the shorter one and looping on the longer one keeps the
        // stack depth logarithmic even for inputs that make the middle pivot a poor choice.
        if (Hi - iLo < iHi - Lo) {
            if (Hi > iLo) DoQuickSort(A, iLo, Hi);
            if (Lo >= iHi) return;
            iLo = Lo;
        } else {
            if (Lo < iHi) DoQuickSort(A, Lo, iHi);
            if (Hi <= iLo) return;
            iHi = Hi;
        }
    }
}

void TDelaunay::PlaceEnclosingTriangle(int nvert) {
    const auto at = [](int slot) { return static_cast<std::size_t>(slot); };

    // Bounding box of the points.
    double xmin = Vertex[1].x;
    double xmax = xmin;
    double ymin = Vertex[1].y;
    double ymax = ymin;
    for (int i = 2; i <= nvert; ++i) {
        const TTripleDouble& v = Vertex[at(i)];
        if (v.x < xmin) xmin = v.x;
        if (v.x > xmax) xmax = v.x;
        if (v.y < ymin) ymin = v.y;
        if (v.y > ymax) ymax = v.y;
    }
    const double dx = xmax - xmin;
    const double dy = ymax - ymin;
    const double dmax = dx > dy ? dx : dy;
    // Truncated to whole units: for extents below about one unit the enclosing triangle
    // may miss some points, which then stay out of every triangle.
    const double xmid = std::trunc((xmax + xmin) / 2);
    const double ymid = std::trunc((ymax + ymin) / 2);

    // The enclosing triangle, behind the points; its corners carry no height.
    Vertex[at(nvert + 1)] = TTripleDouble{xmid - 2 * dmax, ymid - dmax, 0.0};
    Vertex[at(nvert + 2)] = TTripleDouble{xmid, ymid + 2 * dmax, 0.0};
    Vertex[at(nvert + 3)] = TTripleDouble{xmid + 2 * dmax, ymid - dmax, 0.0};
}

int TDelaunay::Triangulate(int nvert) {
    const auto at = [](int slot) { return static_cast<std::size_t>(slot); };

    PlaceEnclosingTriangle(nvert);

    // n points inside the enclosing triangle never make more than 2n + 1 live triangles.
    // Points outside it or coincident points can exceed that, so the slots still grow on
    // demand rather than overflow.
    std::size_t slots = 2 * (static_cast<std::size_t>(nvert) + 3) + 1;
    Triangle.assign(slots, dTriangle{});
    std::vector<unsigned char> Complete(slots, 0);
    // Edges of the triangles removed by one insertion: three per removed triangle.
    std::vector<TEdge> Edges;
    Edges.reserve(256);

    Triangle[1] = dTriangle{nvert + 1, nvert + 2, nvert + 3, 0, 0.0, 0.0, 0.0};
    int ntri = 1;

    for (int i = 1; i <= nvert; ++i) {
        const double xp = Vertex[at(i)].x;
        const double yp = Vertex[at(i)].y;

        // Remove every triangle whose circumcircle holds the point, keeping its edges.
        Edges.clear();
        int j = 0;
        while (j < ntri) {
            ++j;
            if (Complete[at(j)]) continue;
            dTriangle& t = Triangle[at(j)];
            const TTripleDouble& p1 = Vertex[at(t.vv0)];
            const TTripleDouble& p2 = Vertex[at(t.vv1)];
            const TTripleDouble& p3 = Vertex[at(t.vv2)];
            double xc = 0.0;
            double yc = 0.0;
            double r = 0.0;
            const bool inc = InCircle(xp, yp, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, xc, yc, r, j);
            if (t.PreCalc == 0) continue;  // almost level: no circle, the triangle just stays

            // No later point has a smaller x, so a circle wholly to the left is final.
            if (xc + r < xp) {
                Complete[at(j)] = 1;
            } else if (inc) {
                Edges.push_back(TEdge{t.vv0, t.vv1});
                Edges.push_back(TEdge{t.vv1, t.vv2});
                Edges.push_back(TEdge{t.vv2, t.vv0});
                // The last live triangle fills the slot, which is then examined again.
                Triangle[at(j)] = Triangle[at(ntri)];
                Complete[at(j)] = Complete[at(ntri)];
                Triangle[at(ntri)].PreCalc = 0;
                --j;
                --ntri;
            }
        }

        // An edge shared by two removed triangles appears once in each direction; both
        // copies go. Edges repeated in the same direction are left alone.
        const std::size_t Nedge = Edges.size();
        for (std::size_t e = 0; e + 1 < Nedge; ++e) {
            if (Edges[e].start == 0 && Edges[e].end == 0) continue;
            for (std::size_t k = e + 1; k < Nedge; ++k) {
                if (Edges[k].start == 0 && Edges[k].end == 0) continue;
                if (Edges[e].start == Edges[k].end && Edges[e].end == Edges[k].start) {
                    Edges[e] = TEdge{0, 0};
                    Edges[k] = TEdge{0, 0};
                    break;  // a cancelled edge matches nothing further
                }
            }
        }

        // Join the point to the edges of the hole, in edge order.
        if (static_cast<std::size_t>(ntri) + Nedge >= slots) {
            slots = std::max(2 * slots, static_cast<std::size_t>(ntri) + Nedge + 1);
            Triangle.resize(slots);
            Complete.resize(slots, 0);
        }
        for (const TEdge& e : Edges) {
            if (e.start == 0 && e.end == 0) continue;
            ++ntri;
            Triangle[at(ntri)] = dTriangle{e.start, e.end, i, 0, 0.0, 0.0, 0.0};
            Complete[at(ntri)] = 0;
        }
    }

    return delaunay::DropEnclosing(Triangle, ntri, nvert);
}

bool TDelaunay::InCircle(double xp, double yp, double x1, double y1, double x2, double y2,
                         double x3, double y3, double& xc, double& yc, double& r, int j) {
    dTriangle& t = Triangle[static_cast<std::size_t>(j)];

    double rsqr;
    if (t.PreCalc == 1) {
        xc = t.xc;
        yc = t.yc;
        r = t.r;
        // Squaring the stored radius can differ from the first rsqr in the last bit; the
        // cached circle is tested against r * r so that results match earlier runs.
        rsqr = r * r;
    } else {
        double cx, cy, cr;
        if (!delaunay::CircleOf(x1, y1, x2, y2, x3, y3, cx, cy, rsqr, cr)) return false;
        xc = cx;
        yc = cy;
        r = cr;
        t.PreCalc = 1;
        t.xc = xc;
        t.yc = yc;
        t.r = r;
    }

    const double pdx = xp - xc;
    const double pdy = yp - yc;
    const double drsqr = pdx * pdx + pdy * pdy;
    return drsqr <= rsqr;  // on the circle counts as inside
}

}  // namespace kestrum
