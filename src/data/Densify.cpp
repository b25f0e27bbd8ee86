#include "data/Densify.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/CellGrid.h"

namespace kestrum {

namespace {

// The comparison with the flattening radius must see exactly this double.
double Distance(double x, double y, double ax, double ay) {
    return std::sqrt((x - ax) * (x - ax) + (y - ay) * (y - ay));
}

// Stations bucketed in square cells at least as wide as the flattening radius, so that a
// terrain point is compared only with the stations of the cells around it. The cells only
// pick candidates; the decision is always Distance(...) < PromienPlaski, so the result is
// the same as comparing every point with every station.
class StationGrid {
  public:
    StationGrid(const TListaMoja<TDanePunktu>& stations, double radius) : r_(radius) {
        for (int i = 0; i < stations.Count(); ++i) {
            const TDanePunktu& s = stations[i];
            // A station with an infinite or undefined coordinate is never within reach.
            if (std::isfinite(s.x) && std::isfinite(s.y)) stations_.push_back({s.x, s.y});
        }
        // Outside these bounds the cell arithmetic loses its guarantees (squares underflow,
        // spans overflow); every point is then compared with every station instead, as it
        // is when the stations' extent overflows.
        if (stations_.empty() || !(r_ >= 1e-100 && r_ <= 1e100)) return;
        // Widened cells keep the table near the number of stations when they lie far apart.
        const double limit = std::min(4.0 * static_cast<double>(stations_.size()) + 16.0, 1e7);
        const auto station = [&](std::size_t k) { return stations_[k]; };
        grid_.Build(stations_.size(), station, station, r_, limit);
    }

    // True when some station lies closer than the radius to (x, y).
    bool Near(double x, double y) const {
        if (stations_.empty()) return false;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;  // its distance is never finite
        if (!grid_.HasCells()) return AnyNear(x, y);
        // A station with Distance < r differs from the point by less than r in each axis;
        // the margin adds room for the rounding of x +- reach. The cell number never
        // decreases as its argument grows, so the cells below hold every such station.
        const double reachX = Reach(x), reachY = Reach(y);
        CellBlock b;
        if (!grid_.Cover(x - reachX, x + reachX, y - reachY, y + reachY, b)) return false;
        if (b.Count() > 16) return AnyNear(x, y);  // coordinates dwarf r
        for (long long cy = b.y0; cy <= b.y1; ++cy) {
            for (const Point& s : grid_.InRow(cy, b.x0, b.x1)) {
                if (Distance(x, y, s.x, s.y) < r_) return true;
            }
        }
        return false;
    }

  private:
    struct Point {
        double x, y;
    };

    double Reach(double v) const { return r_ + (r_ + std::fabs(v)) * 1e-12; }

    bool AnyNear(double x, double y) const {
        for (const Point& s : stations_) {
            if (Distance(x, y, s.x, s.y) < r_) return true;
        }
        return false;
    }

    double r_;
    std::vector<Point> stations_;  // in list order
    CellGrid<Point> grid_;
};

}  // namespace

std::string AddingPointsRadius(double PromienPlaski) {
    double v = PromienPlaski;
    if (std::isfinite(v) && std::fabs(v) >= 1e10) {
        // At most ten significant digits, then whole units.
        char e[32];
        const auto r = std::to_chars(e, e + sizeof e, v, std::chars_format::scientific, 9);
        std::from_chars(e, r.ptr, v);
    }
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
    std::string number(buf, r.ptr);
    if (number == "-0") number = "0";
    return number;
}

void DodajPunktyDodatkowe(const TListaMoja<TDanePunktu>& ListaPunktow,
                          TListaMoja<TTripleDouble>& ListaPunktowTeren, double PromienPlaski) {
    const int n = ListaPunktowTeren.Count();
    // Every removal is decided before the first ring is added, so the rings never remove
    // each other; a point near two stations is dropped once.
    std::vector<bool> keep(static_cast<std::size_t>(n), false);
    int kept = 0;
    bool hasNull = false;  // null entries met; they go in the compaction as well
    {
        const StationGrid grid(ListaPunktow, PromienPlaski);
        const bool removing = PromienPlaski > 0.0;  // no distance is less than 0 or NaN
        for (int i = 0; i < n; ++i) {
            const TTripleDouble* p = ListaPunktowTeren.Items(i);
            hasNull = hasNull || p == nullptr;
            if (p == nullptr || (removing && grid.Near(p->x, p->y))) continue;
            keep[static_cast<std::size_t>(i)] = true;
            ++kept;
        }
    }
    const int rings = 8 * ListaPunktow.Count();
    if (kept < n && !hasNull) {
        // Survivors' values slide forward into the records in front and the tail records are
        // freed from the end: one pass, no allocation, where deleting entry by entry would
        // shift the whole list for every removed point.
        int j = 0;
        for (int i = 0; i < n; ++i) {
            if (!keep[static_cast<std::size_t>(i)]) continue;
            if (j != i) *ListaPunktowTeren.Items(j) = *ListaPunktowTeren.Items(i);
            ++j;
        }
        while (ListaPunktowTeren.Count() > kept)
            ListaPunktowTeren.Delete(ListaPunktowTeren.Count() - 1);
    } else if (kept < n) {
        // A null entry has no record to take a value, so the survivors are copied anew.
        TListaMoja<TTripleDouble> survivors;
        survivors.Reserve(kept + rings);
        for (int i = 0; i < n; ++i) {
            if (keep[static_cast<std::size_t>(i)]) survivors.Add(*ListaPunktowTeren.Items(i));
        }
        ListaPunktowTeren = std::move(survivors);
    }
    ListaPunktowTeren.Reserve(kept + rings);
    for (int i = 0; i < ListaPunktow.Count(); ++i) {
        const TDanePunktu& s = ListaPunktow[i];
        for (const TDelta& d : TabDelta) {
            ListaPunktowTeren.Add(
                TTripleDouble{s.x + PromienPlaski * d.first, s.y + PromienPlaski * d.second, s.z});
        }
    }
}

void DodajPunktyZPomiaru(const TListaMoja<TDanePunktu>& ListaPunktow,
                         TListaMoja<TTripleDouble>& ListaPunktowTeren) {
    ListaPunktowTeren.Reserve(ListaPunktowTeren.Count() + ListaPunktow.Count());
    for (int i = 0; i < ListaPunktow.Count(); ++i) {
        const TDanePunktu& s = ListaPunktow[i];
        ListaPunktowTeren.Add(TTripleDouble{s.x, s.y, s.z});
    }
}

}  // namespace kestrum
