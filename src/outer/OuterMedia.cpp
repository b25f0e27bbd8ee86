#include "outer/OuterMedia.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "outer/RegionalDemState.h"

namespace kestrum {

OuterMedia::OuterMedia(const RegionalDem& dem, const Media& media) : media_(media) {
    const RegionalDem::State& s = *dem.s_;
    base_ = outer::kBase;
    lnx_ = s.lnx;
    marks_.resize(static_cast<std::size_t>(s.top - base_ + 1));
    const int side = 1 << base_;
    const int nx = s.lnx[static_cast<std::size_t>(base_)];
    const int ny = s.lny[static_cast<std::size_t>(base_)];
    std::vector<unsigned char>& base = marks_[0];
    base.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0);
    for (int J = 0; J < ny; ++J) {
        for (int I = 0; I < nx; ++I) {
            const outer::Moments& m = s.Pyramid(base_, I, J);
            if (m.squares == 0) continue;
            ++baseBlocks_;
            // The block's squares span the cell centres from its first to one past its last.
            const double xa = s.x0 + I * side * s.dx, xb = s.x0 + (I + 1) * side * s.dx;
            const double ya = s.y0 + J * side * s.dy, yb = s.y0 + (J + 1) * side * s.dy;
            const double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
            const double y0 = std::min(ya, yb), y1 = std::max(ya, yb);
            bool marked = false;
            if (media_.densities != nullptr) {
                const auto range = media_.densities->RangeIn(x0, x1, y0, y1);
                marked = range && (range->lo != media_.density || range->hi != media_.density);
            }
            if (!marked && media_.HasWater()) {
                // A surface no higher than every corner leaves each triangle dry, lowered or
                // not; the margin covers the rounding of the moments' level.
                const double lowest = m.zmin + s.zref;
                const double margin = 1e-9 * (1 + std::fabs(lowest));
                std::optional<double> high = media_.water != nullptr
                                                 ? media_.water->HighestIn(x0, x1, y0, y1)
                                                 : std::nullopt;
                if (media_.seaLevel)
                    high = std::max(high.value_or(*media_.seaLevel), *media_.seaLevel);
                marked = high && *high > lowest - margin;
            }
            if (marked) {
                base[static_cast<std::size_t>(J) * static_cast<std::size_t>(nx) +
                     static_cast<std::size_t>(I)] = 1;
                ++markedBase_;
            }
        }
    }
    for (int L = base_ + 1; L <= s.top; ++L) {
        const auto l = static_cast<std::size_t>(L);
        const std::vector<unsigned char>& below = marks_[l - 1 - static_cast<std::size_t>(base_)];
        std::vector<unsigned char>& here = marks_[l - static_cast<std::size_t>(base_)];
        here.assign(static_cast<std::size_t>(s.lnx[l]) * static_cast<std::size_t>(s.lny[l]), 0);
        const int cx = s.lnx[l - 1], cy = s.lny[l - 1];
        for (int J = 0; J < cy; ++J)
            for (int I = 0; I < cx; ++I)
                if (below[static_cast<std::size_t>(J) * static_cast<std::size_t>(cx) +
                          static_cast<std::size_t>(I)])
                    here[static_cast<std::size_t>(J / 2) * static_cast<std::size_t>(s.lnx[l]) +
                         static_cast<std::size_t>(I / 2)] = 1;
    }
}

bool OuterMedia::Marked(int level, int I, int J) const {
    if (level < base_) {
        I >>= base_ - level;
        J >>= base_ - level;
        level = base_;
    }
    const auto l = static_cast<std::size_t>(level);
    return marks_[l - static_cast<std::size_t>(base_)]
                 [static_cast<std::size_t>(J) * static_cast<std::size_t>(lnx_[l]) +
                  static_cast<std::size_t>(I)] != 0;
}

}  // namespace kestrum
