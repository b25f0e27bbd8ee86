#include "engine/StationLoop.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>

#include "gravity/Constants.h"
#include "gravity/Prism.h"

namespace kestrum {

TerrainArrays CopyTerrain(const TListaMoja<TTripleDouble>& points,
                          const TListaMoja<Tmatrix3int>& triangles) {
    TerrainArrays t;
    t.points = ToVector(points);
    t.triangles = ToVector(triangles);
    return t;
}

namespace {

// The run's distance, sqrt(dx^2 + dy^2); where the squares overflow, the true distance
// instead, so that a vertex within a very large radius is not taken for one outside it.
double Distance(double dx, double dy) {
    const double r = std::sqrt(dx * dx + dy * dy);
    return std::isinf(r) ? std::hypot(dx, dy) : r;
}

constexpr int kFpErrors = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

// The prism formulas of one triangle, run as if floating-point errors raised: an overflow,
// a division by zero or an invalid operation inside them ends the run instead of letting an
// infinity, a NaN or a finite sum built from one (an edge skipped because a comparison met a
// NaN) reach the result. The distance test is not watched (an overflow there only means a
// vertex far outside the radius), so flags already up are told apart by running the triangle
// once more with them cleared; that is rare, and it keeps the common path to one test.
template <class Add>
void Watched(const Add& add, double& dgtot, int nr) {
    add(dgtot);
    if (std::fetestexcept(kFpErrors) == 0) return;
    std::feclearexcept(kFpErrors);
    double again = 0;
    add(again);
    const int errors = std::fetestexcept(kFpErrors);
    if (errors == 0) return;
    std::feclearexcept(kFpErrors);
    const bool overflow = (errors & FE_OVERFLOW) != 0;
    const char* what = overflow                       ? "Floating-point overflow"
                       : (errors & FE_DIVBYZERO) != 0 ? "Floating-point division by zero"
                                                      : "Invalid floating-point operation";
    throw std::range_error(std::string(what) + " in the correction of station " +
                           std::to_string(nr) +
                           (overflow ? ": coordinates too large for the prism formulas" : ""));
}

void AddStationPrisms(const Tmatrix3& xx, const Tmatrix3& yy, const Tmatrix3& zz, double xp,
                      double yp, double zp, double zzp, double rot, double& dgtot, int nr) {
    Watched([&](double& sum) { AddPrismPair(xx, yy, zz, xp, yp, zp, zzp, rot, sum); }, dgtot, nr);
}

// Triangle j of the terrain (its corners already lowered): its prism pair with its own
// density, and the water over it into dgwater.
void AddTriangle(const TerrainArrays& terrain, std::size_t j, const Tmatrix3& xx,
                 const Tmatrix3& yy, const Tmatrix3& zz, double xp, double yp, double zp,
                 double zzp, double rot, double earthRadius, double& dgtot, double& dgwater,
                 int nr) {
    const double ro = terrain.density.empty() ? rot : terrain.density[j];
    AddStationPrisms(xx, yy, zz, xp, yp, zp, zzp, ro, dgtot, nr);
    if (terrain.waterLevel.empty() || std::isnan(terrain.waterLevel[j])) return;
    // The water's surface is level: it drops with the sphere as the terrain does.
    Tmatrix3 ww;
    for (int i = 0; i < 3; ++i) {
        ww[i] = terrain.waterLevel[j];
        if (earthRadius > 0) ww[i] -= CurvatureDrop(xx[i] - xp, yy[i] - yp, earthRadius);
    }
    Watched(
        [&](double& sum) { AddWaterPrisms(xx, yy, zz, ww, xp, yp, zp, terrain.waterDensity, sum); },
        dgwater, nr);
}

// The sum times G; a value that is not finite is an error, never a result line.
double InMgal(double dgtot, int nr) {
    dgtot = dgtot * G;
    if (!std::isfinite(dgtot)) {
        throw std::runtime_error("The correction of station " + std::to_string(nr) +
                                 " is not a finite number");
    }
    return dgtot;
}

// The station's sum in mGal: without water exactly as it always was.
double Total(const TerrainArrays& terrain, double dgtot, double dgwater, double* water, int nr) {
    if (terrain.waterLevel.empty()) {
        if (water != nullptr) *water = 0;
        return InMgal(dgtot, nr);
    }
    if (water != nullptr) *water = InMgal(dgwater, nr);
    return InMgal(dgtot + dgwater, nr);
}
}  // namespace

namespace {

// The signed area of the triangle (origin, a, b) within the circle of radius r about the
// origin: the segment a-b split where it crosses the circle, straight pieces inside and
// circular sectors outside.
double SectorPiece(double ax, double ay, double bx, double by, double r) {
    const double dx = bx - ax, dy = by - ay;
    const double A = dx * dx + dy * dy;
    const auto sector = [&](double px, double py, double qx, double qy) {
        return 0.5 * r * r * std::atan2(px * qy - py * qx, px * qx + py * qy);
    };
    const auto straight = [](double px, double py, double qx, double qy) {
        return 0.5 * (px * qy - py * qx);
    };
    if (!(A > 0)) return 0;
    // Where a + t (b - a) meets the circle: t^2 A + 2 t B + C = 0.
    const double B = ax * dx + ay * dy, C = ax * ax + ay * ay - r * r;
    const double disc = B * B - A * C;
    if (disc <= 0) return sector(ax, ay, bx, by);
    const double s = std::sqrt(disc);
    const double t0 = std::clamp((-B - s) / A, 0.0, 1.0), t1 = std::clamp((-B + s) / A, 0.0, 1.0);
    const double px = ax + t0 * dx, py = ay + t0 * dy, qx = ax + t1 * dx, qy = ay + t1 * dy;
    return sector(ax, ay, px, py) + straight(px, py, qx, qy) + sector(qx, qy, bx, by);
}

}  // namespace

double TriangleInCircle(const Tmatrix3& x, const Tmatrix3& y, double r) {
    // Wholly within the circle, as most of a station's triangles are: the plain area, without
    // the arc tangents every station would otherwise pay for on every triangle.
    bool inside = true;
    for (int k = 0; k < 3; ++k)
        inside = inside && x[k] * x[k] + y[k] * y[k] <= r * r;
    if (inside)
        return 0.5 * std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]));
    double a = 0;
    for (int k = 0; k < 3; ++k)
        a += SectorPiece(x[k], y[k], x[(k + 1) % 3], y[(k + 1) % 3], r);
    return std::fabs(a);
}

double StationCorrection(const TDanePunktu& station, const TerrainArrays& terrain, double Promien,
                         double rot, long long* used, double earthRadius, double* water) {
    const double xp = station.x;
    const double yp = station.y;
    const double zzp = station.z;
    const double zp = station.z + station.st;
    const TTripleDouble* points = terrain.points.data();
    const long long n = static_cast<long long>(terrain.points.size());
    double dgtot = 0, dgwater = 0;
    Tmatrix3 xx, yy, zz;
    for (std::size_t j = 0; j < terrain.triangles.size(); ++j) {
        const Tmatrix3int& t = terrain.triangles[j];
        bool wskaz = true;
        for (int i = 0; i < 3; ++i) {
            const int k = t[i];
            if (k < 0 || k >= n) throw EListError(k);
            const TTripleDouble& v = points[k];
            xx[i] = v.x;
            yy[i] = v.y;
            zz[i] = v.z;
            const double dx = v.x - xp;
            const double dy = v.y - yp;
            if (earthRadius > 0) zz[i] = v.z - CurvatureDrop(dx, dy, earthRadius);
            const double r = Distance(dx, dy);
            if (r > Promien) {
                wskaz = false;
                break;
            }
        }
        if (wskaz) {
            AddTriangle(terrain, j, xx, yy, zz, xp, yp, zp, zzp, rot, earthRadius, dgtot, dgwater,
                        station.nr);
            if (used != nullptr) ++*used;
        }
    }
    return Total(terrain, dgtot, dgwater, water, station.nr);
}

}  // namespace kestrum

namespace kestrum {

namespace {
// How many triangles ahead of the kernel the station loop fetches records and vertices.
constexpr std::size_t kAheadRecord = 8;
constexpr std::size_t kAheadVertex = 4;

inline void Prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// At most one grid cell for every few triangles (and never fewer than a small grid).
constexpr long long kMinCells = 1024;
constexpr long long kTrianglesPerCell = 4;
// Cells a fraction of the radius wide: most of a station's cells then lie wholly inside or
// wholly outside its circle and need no test triangle by triangle.
constexpr double kCellsPerRadius = 8;
// A cell is taken whole, or skipped whole, only this far (relative) inside or outside the
// radius, far beyond the rounding of the distances.
constexpr double kSureMargin = 1e-9;
}  // namespace

TriangleIndex::TriangleIndex(const TerrainArrays& terrain, double Promien)
    : terrain_(terrain), radius_(Promien) {
    const auto& points = terrain.points;
    const auto& triangles = terrain.triangles;
    if (!(Promien > 0) || !std::isfinite(Promien)) return;
    const long long n = static_cast<long long>(points.size());
    for (const Tmatrix3int& t : triangles) {
        for (int k : t) {
            if (k < 0 || k >= n) return;
        }
    }
    if (triangles.empty()) {
        usable_ = true;
        return;
    }
    const long long maxCells = std::max<long long>(
        kMinCells, static_cast<long long>(triangles.size()) / kTrianglesPerCell);
    // A radius whose cells underflow to 0, or first vertices spread beyond the range of a
    // double, leave no cells: the plain loop then does the work.
    const auto firstVertex = [&](std::size_t j) -> const TTripleDouble& {
        return points[static_cast<std::size_t>(triangles[j][0])];
    };
    const auto number = [](std::size_t j) { return static_cast<int>(j); };
    if (!grid_.Build(triangles.size(), firstVertex, number, Promien / kCellsPerRadius,
                     static_cast<double>(maxCells))) {
        return;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    boxes_.assign(grid_.Cells(), Box{inf, -inf, inf, -inf});
    for (std::size_t c = 0; c < grid_.Cells(); ++c) {
        Box& b = boxes_[c];
        for (const int j : grid_.In(c)) {
            for (int k : triangles[static_cast<std::size_t>(j)]) {
                const TTripleDouble& v = points[static_cast<std::size_t>(k)];
                if (std::isfinite(v.x) && std::isfinite(v.y)) {
                    b.x0 = std::min(b.x0, v.x);
                    b.x1 = std::max(b.x1, v.x);
                    b.y0 = std::min(b.y0, v.y);
                    b.y1 = std::max(b.y1, v.y);
                } else {
                    // A vertex with no place: the cell's triangles are always tested one by
                    // one.
                    b = Box{-inf, inf, -inf, inf};
                }
            }
        }
    }
    for (const Tmatrix3int& t : triangles) {
        const TTripleDouble& a = points[static_cast<std::size_t>(t[0])];
        for (int k = 1; k < 3; ++k) {
            const TTripleDouble& b = points[static_cast<std::size_t>(t[k])];
            const double d = std::hypot(b.x - a.x, b.y - a.y);
            if (std::isfinite(d)) longest_ = std::max(longest_, d);
        }
    }
    usable_ = true;
}

double TriangleIndex::CoveredArea(double xp, double yp) const {
    if (!grid_.HasCells()) return 0;
    // A triangle reaching into the disc has its first corner within the radius and its
    // longest reach from that corner.
    const double reach = radius_ + longest_ + 1e-7 * (radius_ + std::fabs(xp) + std::fabs(yp));
    CellBlock cells;
    if (!grid_.Cover(xp - reach, xp + reach, yp - reach, yp + reach, cells)) return 0;
    double area = 0;
    for (long long cy = cells.y0; cy <= cells.y1; ++cy) {
        for (long long cx = cells.x0; cx <= cells.x1; ++cx) {
            const auto cell = static_cast<std::size_t>(cy * grid_.Nx() + cx);
            const Box& b = boxes_[cell];
            const double nearX = std::max({b.x0 - xp, 0.0, xp - b.x1});
            const double nearY = std::max({b.y0 - yp, 0.0, yp - b.y1});
            if (nearX * nearX + nearY * nearY > radius_ * radius_) continue;
            for (const int j : grid_.In(cell)) {
                const Tmatrix3int& t = terrain_.triangles[static_cast<std::size_t>(j)];
                Tmatrix3 x, y;
                for (int i = 0; i < 3; ++i) {
                    const TTripleDouble& v = terrain_.points[static_cast<std::size_t>(t[i])];
                    x[i] = v.x - xp;
                    y[i] = v.y - yp;
                }
                const double a = TriangleInCircle(x, y, radius_);
                if (std::isfinite(a)) area += a;
            }
        }
    }
    return area;
}

void TriangleIndex::Used(double xp, double yp, std::vector<int>& out) const {
    out.clear();
    if (!grid_.HasCells()) return;
    // A generous margin covers the rounding of the cell arithmetic; the test below is exact.
    const double margin = 1e-7 * (radius_ + std::fabs(xp) + std::fabs(yp) + std::fabs(grid_.X0()) +
                                  std::fabs(grid_.Y0()));
    const double reach = radius_ + margin;
    CellBlock cells;
    if (!grid_.Cover(xp - reach, xp + reach, yp - reach, yp + reach, cells)) return;
    const double inner = radius_ * (1 - kSureMargin);
    const double outer = radius_ * (1 + kSureMargin);
    for (long long cy = cells.y0; cy <= cells.y1; ++cy) {
        for (long long cx = cells.x0; cx <= cells.x1; ++cx) {
            const auto cell = static_cast<std::size_t>(cy * grid_.Nx() + cx);
            const std::span<const int> in = grid_.In(cell);
            if (in.empty()) continue;
            // Every vertex of the cell's triangles lies in its box: when the whole box is
            // beyond the radius no triangle is used, when it is all within every one is.
            const Box& b = boxes_[cell];
            const double nearX = std::max({b.x0 - xp, 0.0, xp - b.x1});
            const double nearY = std::max({b.y0 - yp, 0.0, yp - b.y1});
            if (nearX * nearX + nearY * nearY > outer * outer) continue;
            const double farX = std::max(xp - b.x0, b.x1 - xp);
            const double farY = std::max(yp - b.y0, b.y1 - yp);
            if (farX * farX + farY * farY <= inner * inner) {
                out.insert(out.end(), in.begin(), in.end());
                continue;
            }
            SelectUsed(in, xp, yp, out);
        }
    }
    std::sort(out.begin(), out.end());
}

// The plain test for the triangles of one cell, appending those used.
void TriangleIndex::SelectUsed(std::span<const int> cell, double xp, double yp,
                               std::vector<int>& out) const {
    const auto& points = terrain_.points;
    const auto& triangles = terrain_.triangles;
    for (const int j : cell) {
        const Tmatrix3int& t = triangles[static_cast<std::size_t>(j)];
        bool wskaz = true;
        for (int i = 0; i < 3 && wskaz; ++i) {
            const TTripleDouble& v = points[static_cast<std::size_t>(t[i])];
            const double dx = v.x - xp;
            const double dy = v.y - yp;
            wskaz = !(Distance(dx, dy) > radius_);
        }
        if (wskaz) out.push_back(j);
    }
}

double TriangleIndex::Correction(const TDanePunktu& station, double rot,
                                 std::vector<int>& candidates, double earthRadius,
                                 double* water) const {
    const double xp = station.x;
    const double yp = station.y;
    const double zzp = station.z;
    const double zp = station.z + station.st;
    Used(xp, yp, candidates);
    double dgtot = 0, dgwater = 0;
    Tmatrix3 xx, yy, zz;
    const std::size_t n = candidates.size();
    for (std::size_t k = 0; k < n; ++k) {
        // The triangles come in list order, scattered over memory: their records and then
        // their vertices are fetched a few triangles ahead, while the kernel works.
        if (k + kAheadRecord < n)
            Prefetch(&terrain_.triangles[static_cast<std::size_t>(candidates[k + kAheadRecord])]);
        if (k + kAheadVertex < n) {
            const Tmatrix3int& ahead =
                terrain_.triangles[static_cast<std::size_t>(candidates[k + kAheadVertex])];
            for (int i : ahead)
                Prefetch(&terrain_.points[static_cast<std::size_t>(i)]);
        }
        const Tmatrix3int& t = terrain_.triangles[static_cast<std::size_t>(candidates[k])];
        for (int i = 0; i < 3; ++i) {
            const TTripleDouble& v = terrain_.points[static_cast<std::size_t>(t[i])];
            xx[i] = v.x;
            yy[i] = v.y;
            zz[i] = v.z;
            if (earthRadius > 0) {
                const double dx = v.x - xp, dy = v.y - yp;
                zz[i] = v.z - CurvatureDrop(dx, dy, earthRadius);
            }
        }
        AddTriangle(terrain_, static_cast<std::size_t>(candidates[k]), xx, yy, zz, xp, yp, zp, zzp,
                    rot, earthRadius, dgtot, dgwater, station.nr);
    }
    return Total(terrain_, dgtot, dgwater, water, station.nr);
}

}  // namespace kestrum
