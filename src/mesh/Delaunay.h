// Incremental empty-circumcircle mesher run as a sweep along x. The triangles come out in
// the slot order this sweep leaves, and the terrain list is rewritten in ascending x: the
// correction sums triangles in list order, so the order is part of the result.
//
// Two sweeps produce this result. The straightforward one visits every live triangle for
// every point; it is kept as the reference that the fast one must match triangle for
// triangle, so it favours plain steps over cleverness. The fast one (DelaunayFast.cpp)
// finds the triangles a point removes through an index of their circles and replays the
// straightforward sweep's slot moves; Mesh uses it.
#pragma once

#include <cstdint>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum {

class TDelaunay {
  public:
    static constexpr int MaxVertices = 5000000;
    static constexpr int MaxTriangles = 10000000;

    // Copies the points of LP; keeps references to both lists (owned by the caller).
    // More than MaxVertices - 3 points raise std::length_error.
    TDelaunay(TListaMoja<TTripleDouble>& LP, TListaMoja<Tmatrix3int>& LT);
    ~TDelaunay();
    TDelaunay(const TDelaunay&) = delete;
    TDelaunay& operator=(const TDelaunay&) = delete;

    // Sorts, triangulates and appends the triangles to LT (not cleared here), then rewrites
    // LP in the sorted order. False, with nothing touched, for fewer than three points.
    bool Mesh();
    // The same with the straightforward sweep; the output is identical, only slower.
    bool MeshStraightforward();

    // Sorts entries Low..High of A by ascending x: middle pivot, whole entries exchanged,
    // not stable. Points with equal x keep the order these exchanges leave, and that order
    // reaches the terrain list and the triangle records, so it must not change.
    static void QuickSort(std::vector<TTripleDouble>& A, int Low, int High);

    int HowMany = 0;  // triangles written by Mesh
    int tPoints = 0;  // points held plus one: the next free vertex slot

  private:
    friend struct TDelaunayTestAccess;

    // One triangle slot. Corners are 1-based vertex slots; vv2 is the point whose insertion
    // made the triangle. PreCalc is 1 once xc, yc and r hold the circumcircle.
    struct dTriangle {
        std::int32_t vv0 = 0;
        std::int32_t vv1 = 0;
        std::int32_t vv2 = 0;
        std::int32_t PreCalc = 0;
        double xc = 0.0;
        double yc = 0.0;
        double r = 0.0;
    };

    // A directed edge of a removed triangle; start and end are 1-based vertex slots, and a
    // cancelled edge has both set to 0.
    struct TEdge {
        std::int32_t start;
        std::int32_t end;
    };

    // One triangle slot of the fast sweep: the corners as in dTriangle, and the record of
    // the triangle's circle in the sweep's index, -1 while it has none.
    struct TFastSlot {
        std::int32_t vv0;
        std::int32_t vv1;
        std::int32_t vv2;
        std::int32_t Circle;
    };

    class TFastSweep;

    static void DoQuickSort(std::vector<TTripleDouble>& A, int iLo, int iHi);

    bool Run(bool fast);

    // Writes the enclosing triangle's corners into vertex slots nvert + 1..nvert + 3.
    void PlaceEnclosingTriangle(int nvert);

    // Triangulates vertex slots 1..nvert (already in ascending x) into triangle slots
    // 1..result.
    int Triangulate(int nvert);

    // The same triangulation, left in FastSlots[1..result] (DelaunayFast.cpp).
    int TriangulateFast(int nvert);

    // Whether (xp, yp) lies in the circumcircle of triangle slot j with corners (x1, y1),
    // (x2, y2), (x3, y3); the circle comes back in xc, yc, r and is cached in the slot.
    // A triangle with its corners at almost one y gets no circle: false, PreCalc stays 0.
    bool InCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3,
                  double y3, double& xc, double& yc, double& r, int j);

    // Slot 0 of both arrays is unused so that slot numbers match vertex numbers (1-based).
    std::vector<TTripleDouble> Vertex;
    std::vector<dTriangle> Triangle;
    std::vector<TFastSlot> FastSlots;
    TListaMoja<TTripleDouble>& ListaPunktow;
    TListaMoja<Tmatrix3int>& ListaTrojkatow;
};

}  // namespace kestrum
