#include "data/Densify.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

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
        if (stations_.empty()) return;
        double x1 = stations_.front().x, y1 = stations_.front().y;
        x0_ = x1;
        y0_ = y1;
        for (const Point& s : stations_) {
            x0_ = std::min(x0_, s.x);
            y0_ = std::min(y0_, s.y);
            x1 = std::max(x1, s.x);
            y1 = std::max(y1, s.y);
        }
        const double w = x1 - x0_, h = y1 - y0_;
        // Outside these bounds the cell arithmetic loses its guarantees (squares underflow,
        // spans overflow); every point is then compared with every station instead.
        gridded_ = r_ >= 1e-100 && r_ <= 1e100 && std::isfinite(w) && std::isfinite(h);
        if (!gridded_) return;
        // Widened cells keep the table near the number of stations when they lie far apart.
        const double limit = std::min(4.0 * static_cast<double>(stations_.size()) + 16.0, 1e7);
        cell_ = r_;
        while ((std::floor(w / cell_) + 1) * (std::floor(h / cell_) + 1) > limit)
            cell_ *= 2;
        nx_ = static_cast<int>(std::floor(w / cell_)) + 1;
        ny_ = static_cast<int>(std::floor(h / cell_)) + 1;
        std::vector<int> cellOf(stations_.size());
        start_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_) + 1, 0);
        for (std::size_t i = 0; i < stations_.size(); ++i) {
            cellOf[i] = static_cast<int>(Cell(stations_[i].x, x0_)) +
                        nx_ * static_cast<int>(Cell(stations_[i].y, y0_));
            ++start_[static_cast<std::size_t>(cellOf[i]) + 1];
        }
        for (std::size_t k = 1; k < start_.size(); ++k)
            start_[k] += start_[k - 1];
        std::vector<int> next(start_.begin(), start_.end() - 1);
        byCell_.resize(stations_.size());
        for (std::size_t i = 0; i < stations_.size(); ++i)
            byCell_[static_cast<std::size_t>(next[static_cast<std::size_t>(cellOf[i])]++)] =
                stations_[i];
    }

    // True when some station lies closer than the radius to (x, y).
    bool Near(double x, double y) const {
        if (stations_.empty()) return false;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;  // its distance is never finite
        if (!gridded_) return AnyNear(x, y);
        // A station with Distance < r differs from the point by less than r in each axis;
        // the margin adds room for the rounding of x +- reach. The cell number never
        // decreases as its argument grows, so the range below holds every such station.
        const double reachX = Reach(x), reachY = Reach(y);
        const double cx0 = std::max(Cell(x - reachX, x0_), 0.0);
        const double cx1 = std::min(Cell(x + reachX, x0_), static_cast<double>(nx_ - 1));
        const double cy0 = std::max(Cell(y - reachY, y0_), 0.0);
        const double cy1 = std::min(Cell(y + reachY, y0_), static_cast<double>(ny_ - 1));
        if (cx0 > cx1 || cy0 > cy1) return false;
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 16) return AnyNear(x, y);  // coordinates dwarf r
        for (int cy = static_cast<int>(cy0); cy <= static_cast<int>(cy1); ++cy) {
            const std::size_t row = static_cast<std::size_t>(cy) * static_cast<std::size_t>(nx_);
            const int a = start_[row + static_cast<std::size_t>(cx0)];
            const int b = start_[row + static_cast<std::size_t>(cx1) + 1];
            for (int k = a; k < b; ++k) {
                const Point& s = byCell_[static_cast<std::size_t>(k)];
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

    double Cell(double v, double v0) const { return std::floor((v - v0) / cell_); }

    bool AnyNear(double x, double y) const {
        for (const Point& s : stations_) {
            if (Distance(x, y, s.x, s.y) < r_) return true;
        }
        return false;
    }

    double r_;
    bool gridded_ = false;
    double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0;
    int nx_ = 0, ny_ = 0;
    std::vector<Point> stations_;  // in list order
    std::vector<Point> byCell_;    // grouped by cell, row by row
    std::vector<int> start_;       // cell k holds byCell_[start_[k] .. start_[k + 1])
};

}  // namespace

std::string AddingPointsStatus(double PromienPlaski) {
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
    return "Dodaję punkty w promieniu" + number;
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
