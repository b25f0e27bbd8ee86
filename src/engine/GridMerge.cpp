/*
 * Merges stations into a terrain triangulated from a regular grid: only the grid triangles near
 * the stations are replaced, and the rest of the mesh keeps its order. MergeIntoGrid first maps
 * every existing point to its raster cell through the inverted geotransform (GridCorners). It then
 * gives each station a block of squares covering its flattening radius, joining blocks that
 * overlap (StationBlocks). The grid triangles inside the blocks are removed, and each block is
 * triangulated again from its remaining corners, the flattening rings and the stations. New points
 * and triangles are appended to the lists passed in.
 */
#include "engine/GridMerge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "mesh/Delaunay.h"

namespace kestrum {

namespace {

// Raster index space: the centre of cell (i, j) lies at (i, j).
class IndexSpace {
  public:
    // The determinant of the transform's linear part, later used to invert it.
    explicit IndexSpace(const std::array<double, 6>& gt) : gt_(gt) {
        det_ = gt[1] * gt[5] - gt[2] * gt[4];
    }
    // A zero or non-finite determinant means the transform cannot be inverted, so no point can be
    // placed in index space.
    bool Usable() const { return det_ != 0 && std::isfinite(det_); }
    // The affine transform inverted, then shifted half a cell. With gt = {0, 10, 0, 100, 0, -10},
    // det is -100. The point (15, 85) gives dx = 15 and dy = -15, so u = 1.5 - 0.5 = 1 and v = 1:
    // the centre of cell (1, 1).
    void Of(double x, double y, double& u, double& v) const {
        const double dx = x - gt_[0], dy = y - gt_[3];
        u = (dx * gt_[5] - dy * gt_[2]) / det_ - 0.5;
        v = (dy * gt_[1] - dx * gt_[4]) / det_ - 0.5;
    }
    // How far a circle of radius r reaches in u and in v.
    double ReachU(double r) const { return r * std::hypot(gt_[5], gt_[2]) / std::abs(det_); }
    double ReachV(double r) const { return r * std::hypot(gt_[4], gt_[1]) / std::abs(det_); }

  private:
    std::array<double, 6> gt_;
    double det_ = 0;
};

// Corners i0..i1, j0..j1; squares i0..i1-1, j0..j1-1.
struct Block {
    long long i0, i1, j0, j1;
    std::vector<int> stations;  // ascending
    bool SharesASquareWith(const Block& b) const {
        return std::max(i0, b.i0) < std::min(i1, b.i1) && std::max(j0, b.j0) < std::min(j1, b.j1);
    }
};

double Distance(double x, double y, double ax, double ay) {
    return std::sqrt((x - ax) * (x - ax) + (y - ay) * (y - ay));
}

// Compares the exact bit patterns of the coordinates, so only identical points map to the same
// grid vertex.
struct Key {
    std::uint64_t x, y, z;
    bool operator<(const Key& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
};
Key KeyOf(const TTripleDouble& p) {
    return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y),
            std::bit_cast<std::uint64_t>(p.z)};
}

// The grid vertex at every corner, by its cell, and the cells they span.
class GridCorners {
  public:
    // Each point is assigned to its nearest cell by rounding. emplace keeps the first vertex when
    // two points round to the same cell.
    GridCorners(const IndexSpace& space, const TListaMoja<TTripleDouble>& points) {
        const int gridVertices = points.Count();
        for (int k = 0; k < gridVertices; ++k) {
            double u = 0, v = 0;
            space.Of(points[k].x, points[k].y, u, v);
            const auto i = static_cast<long long>(std::llround(u));
            const auto j = static_cast<long long>(std::llround(v));
            vertexOf_.emplace(CellKey(i, j), k);
            // imax < imin holds only before the first point, so the bounds start from that point.
            if (imax < imin) {
                imin = imax = i;
                jmin = jmax = j;
            }
            imin = std::min(imin, i);
            imax = std::max(imax, i);
            jmin = std::min(jmin, j);
            jmax = std::max(jmax, j);
        }
    }
    // The vertex at corner (i, j), or -1.
    int Vertex(long long i, long long j) const {
        const auto it = vertexOf_.find(CellKey(i, j));
        return it == vertexOf_.end() ? -1 : it->second;
    }

    long long imin = 0, imax = -1, jmin = 0, jmax = -1;

  private:
    // Packs j into the high bits and the low 32 bits of i into the low bits, so negative indices
    // also yield a key.
    static long long CellKey(long long i, long long j) { return (j << 32) ^ (i & 0xffffffffLL); }

    std::unordered_map<long long, int> vertexOf_;  // (j << 32 | i) -> vertex
};

// One block a station, then blocks that share a square joined until none does; in the
// order of their first stations.
std::vector<Block> StationBlocks(const IndexSpace& space, const TListaMoja<TDanePunktu>& stations,
                                 double flat, const GridCorners& grid) {
    std::vector<Block> blocks;
    for (int n = 0; n < stations.Count(); ++n) {
        const TDanePunktu& s = stations[n];
        double u = 0, v = 0;
        space.Of(s.x, s.y, u, v);
        const double ru = space.ReachU(flat), rv = space.ReachV(flat);
        // A one-cell margin beyond the floor and ceil of the circle's reach. With u = 10.3 and no
        // flattening (ru = 0), the corners run from 9 to 12, so three squares wide.
        const double fi0 = std::floor(u - ru) - 1, fi1 = std::ceil(u + ru) + 1;
        const double fj0 = std::floor(v - rv) - 1, fj1 = std::ceil(v + rv) + 1;
        // A station whose reach is not finite, such as one with NaN coordinates, gets no block and
        // is not merged.
        if (!std::isfinite(fi0) || !std::isfinite(fi1) || !std::isfinite(fj0) ||
            !std::isfinite(fj1)) {
            continue;
        }
        // A block that misses the cells read holds no grid corner to merge with.
        if (fi1 < static_cast<double>(grid.imin) || fi0 > static_cast<double>(grid.imax) ||
            fj1 < static_cast<double>(grid.jmin) || fj0 > static_cast<double>(grid.jmax)) {
            continue;
        }
        blocks.push_back({static_cast<long long>(fi0),
                          static_cast<long long>(fi1),
                          static_cast<long long>(fj0),
                          static_cast<long long>(fj1),
                          {n}});
    }
    // After a join, the search starts again from the first block, because the grown block may now
    // overlap blocks it missed before.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t a = 0; a < blocks.size() && !joined; ++a) {
            for (std::size_t b = a + 1; b < blocks.size(); ++b) {
                if (!blocks[a].SharesASquareWith(blocks[b])) continue;
                Block& x = blocks[a];
                const Block& y = blocks[b];
                x.i0 = std::min(x.i0, y.i0);
                x.i1 = std::max(x.i1, y.i1);
                x.j0 = std::min(x.j0, y.j0);
                x.j1 = std::max(x.j1, y.j1);
                x.stations.insert(x.stations.end(), y.stations.begin(), y.stations.end());
                std::sort(x.stations.begin(), x.stations.end());
                blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(b));
                joined = true;
                break;
            }
        }
    }
    // Joining changes the blocks' order, so they are sorted back by their first (lowest) station.
    std::sort(blocks.begin(), blocks.end(),
              [](const Block& a, const Block& b) { return a.stations[0] < b.stations[0]; });
    return blocks;
}

// The grid triangles of the blocks go; the rest keep their order.
void RemoveBlockTriangles(const IndexSpace& space, const std::vector<Block>& blocks,
                          const TListaMoja<TTripleDouble>& points,
                          TListaMoja<Tmatrix3int>& triangles) {
    // Squares are half-open: corner i1 bounds a block but is not the start of one of its squares.
    auto inBlock = [&](long long i, long long j) {
        for (const Block& b : blocks) {
            if (i >= b.i0 && i < b.i1 && j >= b.j0 && j < b.j1) return true;
        }
        return false;
    };
    TListaMoja<Tmatrix3int> kept;
    kept.Reserve(triangles.Count());
    // A triangle's square is found by rounding its first vertex to a corner; the triangle is
    // dropped when that corner starts a square of any block.
    for (int t = 0; t < triangles.Count(); ++t) {
        const Tmatrix3int& tri = triangles[t];
        double u = 0, v = 0;
        const TTripleDouble& nw = points[tri[0]];
        space.Of(nw.x, nw.y, u, v);
        if (!inBlock(std::llround(u), std::llround(v))) kept.Add(tri);
    }
    triangles = std::move(kept);
}

// The block triangulated anew from its points: its grid corners outside the flattening
// radius, then the rings, then the stations. New points and triangles are appended.
void RemeshBlock(const IndexSpace& space, const GridCorners& grid, const Block& b,
                 const TListaMoja<TDanePunktu>& stations, double flat,
                 TListaMoja<TTripleDouble>& points, TListaMoja<Tmatrix3int>& triangles) {
    TListaMoja<TTripleDouble> local;
    std::map<Key, int> globalOf;
    int corners = 0;
    // Corners are inclusive, so the block's rim is kept and the new triangles meet the untouched
    // grid triangles.
    for (long long j = b.j0; j <= b.j1; ++j) {
        for (long long i = b.i0; i <= b.i1; ++i) {
            const int k = grid.Vertex(i, j);
            if (k < 0) continue;
            const TTripleDouble& p = points[k];
            bool flattened = false;
            for (int n : b.stations) {
                // The test is strict: a corner exactly at the flattening radius is kept.
                if (flat > 0 && Distance(p.x, p.y, stations[n].x, stations[n].y) < flat) {
                    flattened = true;
                }
            }
            if (flattened) continue;
            local.Add(p);
            globalOf.emplace(KeyOf(p), k);
            ++corners;
        }
    }
    // With no grid corner left in the block, nothing is appended.
    if (corners == 0) return;
    // A new point always enters the local mesh. It joins the global list only when no point with
    // the same coordinates is already there, so shared ring points are reused.
    auto addNew = [&](const TTripleDouble& p) {
        local.Add(p);
        if (globalOf.emplace(KeyOf(p), points.Count()).second) points.Add(p);
    };
    // Each station gets a ring of TabDelta offsets scaled by the radius, all at the station's own
    // height.
    if (flat > 0) {
        for (int n : b.stations) {
            const TDanePunktu& s = stations[n];
            for (const TDelta& d : TabDelta) {
                addNew(TTripleDouble{s.x + flat * d.first, s.y + flat * d.second, s.z});
            }
        }
    }
    for (int n : b.stations) {
        const TDanePunktu& s = stations[n];
        addNew(TTripleDouble{s.x, s.y, s.z});
    }

    TListaMoja<Tmatrix3int> made;
    TDelaunay mesher(local, made);
    if (!mesher.Mesh()) return;
    for (int t = 0; t < made.Count(); ++t) {
        const Tmatrix3int& tri = made[t];
        const TTripleDouble& a = local[tri[0]];
        const TTripleDouble& p = local[tri[1]];
        const TTripleDouble& c = local[tri[2]];
        // Triangles with zero area are skipped.
        if ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y) == 0) continue;
        double u = 0, v = 0;
        // The centroid's square must have all four corners in the grid, so triangles over cells
        // missing from the raster are not added.
        space.Of((a.x + p.x + c.x) / 3, (a.y + p.y + c.y) / 3, u, v);
        const auto i = static_cast<long long>(std::floor(u));
        const auto j = static_cast<long long>(std::floor(v));
        if (grid.Vertex(i, j) < 0 || grid.Vertex(i + 1, j) < 0 || grid.Vertex(i, j + 1) < 0 ||
            grid.Vertex(i + 1, j + 1) < 0) {
            continue;
        }
        // Every local point was entered in globalOf, so at() finds each vertex's global index.
        triangles.Add(
            Tmatrix3int{globalOf.at(KeyOf(a)), globalOf.at(KeyOf(p)), globalOf.at(KeyOf(c))});
    }
}

}  // namespace

void MergeIntoGrid(const std::array<double, 6>& gt, const TListaMoja<TDanePunktu>& stations,
                   double flatRadius, TListaMoja<TTripleDouble>& points,
                   TListaMoja<Tmatrix3int>& triangles) {
    const IndexSpace space(gt);
    // Without an invertible transform or any station, the mesh is left unchanged. A negative
    // flattening radius counts as none.
    if (!space.Usable() || stations.Count() == 0) return;
    const double flat = flatRadius > 0 ? flatRadius : 0;
    // Built before any point is appended, so it indexes only the original grid.
    const GridCorners grid(space, points);
    const std::vector<Block> blocks = StationBlocks(space, stations, flat, grid);
    // Removal has to run before remeshing; otherwise the new triangles of a block could be removed
    // too.
    RemoveBlockTriangles(space, blocks, points, triangles);
    for (const Block& b : blocks)
        RemeshBlock(space, grid, b, stations, flat, points, triangles);
}

}  // namespace kestrum
