/*
 * Finds each triangle's neighbour across each of its edges, and from those neighbours the outline
 * and area of a chosen set of triangles. TriangleNeighbours pairs up edges by sorting them under a
 * key made from their two corners. FootprintOf then walks the used triangles and keeps an edge as
 * boundary only when the triangle across it is not itself used with area. It directs each kept
 * edge by the sign of its triangle's area.
 */
#include "engine/InnerFootprint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kestrum {

namespace {

// Twice the signed area of the triangle's projection: positive counter-clockwise.
double Area2(const TerrainArrays& terrain, const Tmatrix3int& t) {
    // Only x and y enter, so heights never change the sign or the size.
    const TTripleDouble& a = terrain.points[static_cast<std::size_t>(t[0])];
    const TTripleDouble& b = terrain.points[static_cast<std::size_t>(t[1])];
    const TTripleDouble& c = terrain.points[static_cast<std::size_t>(t[2])];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

std::vector<std::array<int, 3>> TriangleNeighbours(const TerrainArrays& terrain) {
    const std::size_t n = terrain.triangles.size();
    std::vector<std::array<int, 3>> out(n, {-1, -1, -1});
    // Every edge by its two corners, lower first; equal keys are the same edge.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> edges;
    edges.reserve(3 * n);
    for (std::size_t t = 0; t < n; ++t) {
        const Tmatrix3int& v = terrain.triangles[t];
        for (int k = 0; k < 3; ++k) {
            const auto a = static_cast<std::uint32_t>(v[k]);
            const auto b = static_cast<std::uint32_t>(v[(k + 1) % 3]);
            // The key is the same whichever way the edge runs: corners 7 and 3 give (3 << 32) | 7
            // from either triangle, so the two triangles that share the edge sort side by side.
            const std::uint64_t key =
                (std::uint64_t{std::min(a, b)} << 32) | std::uint64_t{std::max(a, b)};
            // 3 * t + k packs the triangle and the edge into one number, which / 3 and % 3 take
            // apart again: triangle 5, edge 2 is stored as 17.
            edges.emplace_back(key, static_cast<std::uint32_t>(3 * t + k));
        }
    }
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i + 1;
        while (j < edges.size() && edges[j].first == edges[i].first)
            ++j;
        // Only a key seen exactly twice links two triangles; a key seen once is the terrain's
        // border, and three or more leave -1 on every one of them.
        if (j - i == 2) {
            const std::uint32_t p = edges[i].second, q = edges[i + 1].second;
            out[p / 3][p % 3] = static_cast<int>(q / 3);
            out[q / 3][q % 3] = static_cast<int>(p / 3);
        }
        i = j;
    }
    return out;
}

InnerFootprint FootprintOf(const TerrainArrays& terrain,
                           const std::vector<std::array<int, 3>>& neighbours,
                           std::span<const int> used) {
    InnerFootprint f;
    // The binary search needs used in ascending order; a used triangle without area does not count
    // as covering, so an edge facing it stays boundary.
    const auto covers = [&](int t) {
        return t >= 0 && std::binary_search(used.begin(), used.end(), t) &&
               Area2(terrain, terrain.triangles[static_cast<std::size_t>(t)]) != 0;
    };
    for (const int t : used) {
        const Tmatrix3int& v = terrain.triangles[static_cast<std::size_t>(t)];
        const double a2 = Area2(terrain, v);
        // A triangle with zero or non-finite (nan, inf) area adds neither area nor edges.
        if (a2 == 0 || !std::isfinite(a2)) continue;
        f.area += std::fabs(a2) / 2;
        for (int k = 0; k < 3; ++k) {
            if (covers(neighbours[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)]))
                continue;
            const TTripleDouble& p = terrain.points[static_cast<std::size_t>(v[k])];
            const TTripleDouble& q = terrain.points[static_cast<std::size_t>(v[(k + 1) % 3])];
            // For corners (0,0), (1,0), (0,1), a2 is 1, so edge 0 runs from (0,0) to (1,0) with
            // the triangle above it, on its left; a clockwise triangle has its edges reversed to
            // the same effect.
            if (a2 > 0) {
                f.edges.push_back({p.x, p.y, q.x, q.y});
            } else {
                f.edges.push_back({q.x, q.y, p.x, p.y});
            }
        }
    }
    return f;
}

}  // namespace kestrum
