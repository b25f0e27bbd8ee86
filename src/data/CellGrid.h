// A uniform grid of square cells over points in the plane, holding one entry per point,
// grouped by cell. The cells only narrow down where to look; the callers decide with their
// own exact tests, so where the cell borders fall never changes a result.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace kestrum {

// The cells a box touches: columns x0..x1 and rows y0..y1, inclusive.
struct CellBlock {
    long long x0, x1, y0, y1;
    long long Count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

template <class Entry>
class CellGrid {
  public:
    // Cells of the given size over the bounding box of the n points, the size doubled until
    // there are at most maxCells cells. point(k) gives point k (anything with x and y);
    // entry(k) is placed in its cell, and within a cell the entries keep the order of k.
    // False, leaving no cells, when there are no points, the box is not finite or no
    // positive finite size fits.
    template <class PointOf, class EntryOf>
    bool Build(std::size_t n, PointOf point, EntryOf entry, double size, double maxCells) {
        *this = CellGrid();
        if (n == 0 || !(size > 0)) return false;
        double xmin = point(0).x, xmax = xmin;
        double ymin = point(0).y, ymax = ymin;
        for (std::size_t k = 0; k < n; ++k) {
            const auto& p = point(k);
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
        const double w = xmax - xmin, h = ymax - ymin;
        if (!std::isfinite(w) || !std::isfinite(h)) return false;
        for (;;) {
            const double fx = std::floor(w / size) + 1;
            const double fy = std::floor(h / size) + 1;
            if (fx * fy <= maxCells) {
                nx_ = static_cast<long long>(fx);
                ny_ = static_cast<long long>(fy);
                break;
            }
            size *= 2;
            if (!std::isfinite(size)) return false;
        }
        x0_ = xmin;
        y0_ = ymin;
        size_ = size;
        // Counting sort by cell: the cells' entries one after the other, each in k order.
        start_.assign(Cells() + 1, 0);
        for (std::size_t k = 0; k < n; ++k) {
            const auto& p = point(k);
            ++start_[CellOf(p.x, p.y) + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        std::vector<int> next(start_.begin(), start_.end() - 1);
        entries_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const auto& p = point(k);
            entries_[static_cast<std::size_t>(next[CellOf(p.x, p.y)]++)] = entry(k);
        }
        return true;
    }

    bool HasCells() const { return nx_ > 0; }
    double X0() const { return x0_; }
    double Y0() const { return y0_; }
    double Size() const { return size_; }
    long long Nx() const { return nx_; }
    long long Ny() const { return ny_; }
    std::size_t Cells() const { return static_cast<std::size_t>(nx_ * ny_); }

    // The cell of (x, y), numbered row by row from the grid's lower left corner.
    std::size_t CellOf(double x, double y) const {
        return static_cast<std::size_t>(Index(y, y0_, ny_) * nx_ + Index(x, x0_, nx_));
    }

    // The cells the box [xlo, xhi] x [ylo, yhi] touches, as far as they lie in the grid;
    // false when none does.
    bool Cover(double xlo, double xhi, double ylo, double yhi, CellBlock& b) const {
        return Range(xlo, xhi, x0_, nx_, b.x0, b.x1) && Range(ylo, yhi, y0_, ny_, b.y0, b.y1);
    }

    // The entries of one cell.
    std::span<const Entry> In(std::size_t cell) const { return Between(cell, cell + 1); }

    // The entries of the cells x0..x1 of row y, which lie one after the other.
    std::span<const Entry> InRow(long long y, long long x0, long long x1) const {
        const auto row = static_cast<std::size_t>(y * nx_);
        return Between(row + static_cast<std::size_t>(x0), row + static_cast<std::size_t>(x1) + 1);
    }

  private:
    // floor((v - origin) / size) within 0..count-1; a coordinate with no place (NaN) falls
    // in the first cell.
    long long Index(double v, double origin, long long count) const {
        const double f = std::floor((v - origin) / size_);
        if (!(f > 0)) return 0;
        if (f >= static_cast<double>(count - 1)) return count - 1;
        return static_cast<long long>(f);
    }

    // The cells a..b of one axis that [lo, hi] touches; false when it misses the axis.
    bool Range(double lo, double hi, double origin, long long count, long long& a,
               long long& b) const {
        const double fa = std::floor((lo - origin) / size_);
        const double fb = std::floor((hi - origin) / size_);
        if (!(fb >= 0) || !(fa <= static_cast<double>(count - 1))) return false;
        a = fa < 0 ? 0 : static_cast<long long>(fa);
        b = fb > static_cast<double>(count - 1) ? count - 1 : static_cast<long long>(fb);
        return true;
    }

    std::span<const Entry> Between(std::size_t first, std::size_t last) const {
        return {entries_.data() + start_[first], entries_.data() + start_[last]};
    }

    double x0_ = 0, y0_ = 0, size_ = 1;
    long long nx_ = 0, ny_ = 0;
    std::vector<int> start_;      // cell c holds entries_[start_[c] .. start_[c + 1])
    std::vector<Entry> entries_;  // grouped by cell, row by row
};

}  // namespace kestrum
