/*
 * Sorts each block of the regional pyramid into one of the kinds Rock, Mixed, Sea or Empty, from
 * the run's density and water layers. Kinds are set at level base_ from each block's box, its
 * lowest and highest corners, and the layers. They are then merged upward so that a parent keeps a
 * kind only where all its children with terrain share it. KindOf answers for any level, mapping
 * finer levels to their ancestor at base_. With a sea level, the constructor also builds, for each
 * level, the moments of a flat terrain lying at the sea's level over a whole block.
 */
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
    // kinds_[L - base_] holds level L, for base_ through top.
    kinds_.resize(static_cast<std::size_t>(s.top - base_ + 1));
    const int side = 1 << base_;
    const int nx = s.lnx[static_cast<std::size_t>(base_)];
    const int ny = s.lny[static_cast<std::size_t>(base_)];
    std::vector<Kind>& base = kinds_[0];
    // Blocks without squares stay Empty.
    base.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), Kind::Empty);
    for (int J = 0; J < ny; ++J) {
        for (int I = 0; I < nx; ++I) {
            const outer::Moments& m = s.Pyramid(base_, I, J);
            if (m.squares == 0) continue;
            ++baseBlocks_;
            Kind& kind = base[static_cast<std::size_t>(J) * static_cast<std::size_t>(nx) +
                              static_cast<std::size_t>(I)];
            // The block's squares span the cell centres from its first to one past its last.
            const double xa = s.x0 + I * side * s.dx, xb = s.x0 + (I + 1) * side * s.dx;
            const double ya = s.y0 + J * side * s.dy, yb = s.y0 + (J + 1) * side * s.dy;
            // Min and max keep the box ordered when dx or dy is negative.
            const double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
            const double y0 = std::min(ya, yb), y1 = std::max(ya, yb);
            kind = Kind::Rock;
            if (media_.densities != nullptr) {
                // A layer that gives no range for the box leaves the block as Rock.
                const auto range = media_.densities->RangeIn(x0, x1, y0, y1);
                if (range && (range->lo != media_.density || range->hi != media_.density))
                    kind = Kind::Mixed;
            }
            if (kind == Kind::Rock && media_.HasWater()) {
                // A surface no higher than every corner leaves each triangle dry, lowered or
                // not; one above every corner fills each from its bottom. The margin covers
                // the rounding of the moments' level.
                const double lowest = m.zmin + s.zref, highest = m.zmax + s.zref;
                const double margin = 1e-9 * (1 + std::fabs(lowest) + std::fabs(highest));
                const std::optional<double> lakes = media_.water != nullptr
                                                        ? media_.water->HighestIn(x0, x1, y0, y1)
                                                        : std::nullopt;
                // A lake above the lowest corner makes the block Mixed. Otherwise the sea gives
                // Sea only with no lake and every corner below it. With corners from 2 to 8, a sea
                // at 10 gives Sea, and a sea at 5 gives Mixed.
                if (lakes && *lakes > lowest - margin) {
                    kind = Kind::Mixed;
                } else if (media_.seaLevel && *media_.seaLevel > lowest - margin) {
                    // A lake near keeps the sea out of part of the block.
                    kind = !lakes && highest < *media_.seaLevel - margin ? Kind::Sea : Kind::Mixed;
                }
            }
            // Sea counts among the marked blocks as well.
            if (kind != Kind::Rock) ++markedBase_;
            if (kind == Kind::Sea) ++seaBase_;
        }
    }
    // A parent holds what all its children with terrain hold, or is mixed.
    for (int L = base_ + 1; L <= s.top; ++L) {
        const auto l = static_cast<std::size_t>(L);
        const std::vector<Kind>& below = kinds_[l - 1 - static_cast<std::size_t>(base_)];
        std::vector<Kind>& here = kinds_[l - static_cast<std::size_t>(base_)];
        here.assign(static_cast<std::size_t>(s.lnx[l]) * static_cast<std::size_t>(s.lny[l]),
                    Kind::Empty);
        const int cx = s.lnx[l - 1], cy = s.lny[l - 1];
        for (int J = 0; J < cy; ++J) {
            for (int I = 0; I < cx; ++I) {
                const Kind child =
                    below[static_cast<std::size_t>(J) * static_cast<std::size_t>(cx) +
                          static_cast<std::size_t>(I)];
                Kind& parent =
                    here[static_cast<std::size_t>(J / 2) * static_cast<std::size_t>(s.lnx[l]) +
                         static_cast<std::size_t>(I / 2)];
                // Children Rock, Empty and Sea give Rock from the first, Empty passed over, then
                // Mixed; a Mixed child always leaves the parent Mixed.
                if (child == Kind::Empty || parent == child) continue;
                parent = parent == Kind::Empty ? child : Kind::Mixed;
            }
        }
    }
    // Without a sea level, sea_ stays empty and SeaSurface must not be called.
    if (!media_.seaLevel) return;
    // The sea's level as a terrain of whole blocks, built as the pyramid builds its own.
    const double c = *media_.seaLevel - s.zref;
    // sea_[0] stays as zero moments; level 1 is built from four squares centred half a cell off
    // the block's centre.
    sea_.assign(static_cast<std::size_t>(s.top) + 1, outer::Moments{});
    for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a)
            outer::AddSquare(sea_[1], c, c, c, c, (a - 0.5) * s.dx, (b - 0.5) * s.dy, s.dx, s.dy);
    for (int l = 2; l <= s.top; ++l) {
        // The children's centres lie half a child block from the parent's: at level 2 the child
        // blocks are 2 dx wide, so hx is dx.
        const double hx = std::ldexp(s.dx, l - 2), hy = std::ldexp(s.dy, l - 2);
        for (int b = 0; b < 2; ++b)
            for (int a = 0; a < 2; ++a)
                outer::AddShifted(sea_[static_cast<std::size_t>(l)],
                                  sea_[static_cast<std::size_t>(l - 1)], (2 * a - 1) * hx,
                                  (2 * b - 1) * hy);
    }
}

OuterMedia::Kind OuterMedia::KindOf(int level, int I, int J) const {
    if (level < base_) {
        // A block two levels below base_ at I = 13 lies in base block 13 >> 2 = 3.
        I >>= base_ - level;
        J >>= base_ - level;
        level = base_;
    }
    const auto l = static_cast<std::size_t>(level);
    return kinds_[l - static_cast<std::size_t>(base_)]
                 [static_cast<std::size_t>(J) * static_cast<std::size_t>(lnx_[l]) +
                  static_cast<std::size_t>(I)];
}

}  // namespace kestrum
