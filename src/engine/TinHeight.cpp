/*
 * Gives the terrain height at a point by linear interpolation within the terrain triangle that
 * holds it. The constructor skips triangles with out-of-range indices or non-finite extents. It
 * files each remaining triangle in a grid by its first vertex and keeps reach_, the largest x or y
 * distance from that vertex to the triangle's others. At searches the grid within reach_ of the
 * point and weighs the heights of the lowest-numbered triangle found there.
 */
#include "engine/TinHeight.h"

#include <algorithm>
#include <cmath>

namespace kestrum {

namespace {

constexpr double kTrianglesPerCell = 4;

bool Usable(const TerrainArrays& t, const Tmatrix3int& tri) {
    const auto n = static_cast<long long>(t.points.size());
    // Every index must fall inside points; otherwise the triangle is skipped.
    return std::all_of(tri.begin(), tri.end(), [n](int k) { return k >= 0 && k < n; });
}

}  // namespace

TinHeight::TinHeight(const TerrainArrays& terrain) : terrain_(terrain) {
    std::vector<int> usable;
    double area = 0;
    for (std::size_t k = 0; k < terrain.triangles.size(); ++k) {
        const Tmatrix3int& t = terrain.triangles[k];
        if (!Usable(terrain, t)) continue;
        const TTripleDouble& a = terrain.points[static_cast<std::size_t>(t[0])];
        double w = 0, h = 0;
        for (int i = 1; i < 3; ++i) {
            const TTripleDouble& v = terrain.points[static_cast<std::size_t>(t[i])];
            w = std::max(w, std::abs(v.x - a.x));
            h = std::max(h, std::abs(v.y - a.y));
        }
        // A NaN or infinite coordinate would spoil reach_ and the cell size, so such triangles are
        // left out.
        if (!std::isfinite(w) || !std::isfinite(h)) continue;
        reach_ = std::max({reach_, w, h});
        area += w * h;
        usable.push_back(static_cast<int>(k));
    }
    if (usable.empty()) return;
    // Cells about the size of a typical triangle, a few triangles to a cell.
    const double size = std::max(std::sqrt(area / static_cast<double>(usable.size())), 1e-9);
    // The last argument is the count of usable triangles divided by kTrianglesPerCell, plus one;
    // 100 triangles give 26.
    grid_.Build(
        usable.size(),
        [&](std::size_t k) -> const TTripleDouble& {
            return terrain.points[static_cast<std::size_t>(
                terrain.triangles[static_cast<std::size_t>(usable[k])][0])];
        },
        [&](std::size_t k) { return usable[k]; }, size,
        static_cast<double>(usable.size()) / kTrianglesPerCell + 1);
}

std::optional<double> TinHeight::At(double x, double y) const {
    if (!grid_.HasCells() || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    CellBlock b;
    // A triangle holding the point lies within reach_ of its first vertex in x and y. So a box of
    // reach_ around the point finds every candidate.
    if (!grid_.Cover(x - reach_, x + reach_, y - reach_, y + reach_, b)) return std::nullopt;
    int best = -1;
    double height = 0;
    for (long long row = b.y0; row <= b.y1; ++row) {
        for (int k : grid_.InRow(row, b.x0, b.x1)) {
            // Keeping the lowest index makes the answer independent of the order in which cells
            // are visited.
            if (best >= 0 && k > best) continue;  // the first holding triangle wins
            const Tmatrix3int& t = terrain_.triangles[static_cast<std::size_t>(k)];
            const TTripleDouble& a = terrain_.points[static_cast<std::size_t>(t[0])];
            const TTripleDouble& p = terrain_.points[static_cast<std::size_t>(t[1])];
            const TTripleDouble& c = terrain_.points[static_cast<std::size_t>(t[2])];
            const double det = (p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y);
            if (det == 0 || !std::isfinite(det)) continue;
            // Barycentric weights of p and c; a takes the rest.
            const double wp = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
            const double wc = ((p.x - a.x) * (y - a.y) - (x - a.x) * (p.y - a.y)) / det;
            const double wa = 1 - wp - wc;
            // The small tolerance lets a point on a shared edge match either triangle despite
            // rounding. The lowest index then decides between them.
            constexpr double kEdge = -1e-12;  // a point on an edge belongs to both sides
            if (wa < kEdge || wp < kEdge || wc < kEdge) continue;
            best = k;
            height = wa * a.z + wp * p.z + wc * c.z;
        }
    }
    // A point outside every triangle has no height.
    if (best < 0) return std::nullopt;
    return height;
}

}  // namespace kestrum
