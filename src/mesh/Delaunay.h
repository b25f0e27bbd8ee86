// Incremental empty-circumcircle mesher run as a sweep along x. The triangles come out in
// the slot order this sweep leaves, and the terrain list is rewritten in ascending x: the
// correction sums triangles in list order, so the order is part of the result.
#pragma once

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

    int HowMany = 0;
    int tPoints = 0;

    // Implementation lives in Delaunay.cpp.
    struct Impl;

private:
    Impl* impl_;
};

}  // namespace kestrum
