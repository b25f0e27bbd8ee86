// The run's water and densities as the outer zone reads them: the layers, looked up at the
// centroid of each regional piece, and what each block of the pyramid may hold. Blocks of
// plain rock of the run's density are modelled by their moments as without water; blocks
// wholly under the sea (every corner below it, no lake near, one density) by their moments
// and those of the sea's surface, whose water is the column between the two; every other
// block that may hold water or another density is opened down to pieces and summed exactly.
#pragma once

#include <vector>

#include "data/WaterLayers.h"
#include "outer/BlockMoments.h"
#include "outer/RegionalDem.h"

namespace kestrum {

class OuterMedia {
  public:
    // Marks the blocks of dem's pyramid that may hold water or rock of another density than
    // media.density. The layers media points to must outlive this.
    OuterMedia(const RegionalDem& dem, const Media& media);

    const Media& Layers() const { return media_; }
    enum class Kind : unsigned char {
        Rock,   // each triangle dry and of the run's density
        Mixed,  // may hold water or another density: never modelled
        Sea,    // each triangle of the run's density and wet from its bottom to the sea's level
        Empty,  // no terrain
    };
    // What the block of the level (1 and up) holds.
    Kind KindOf(int level, int I, int J) const;
    bool Marked(int level, int I, int J) const {
        const Kind k = KindOf(level, I, J);
        return k == Kind::Mixed || k == Kind::Sea;
    }
    // The moments of the sea's level over a whole block of the level, as the pyramid's would
    // be for terrain lying at it.
    const outer::Moments& SeaSurface(int level) const {
        return sea_[static_cast<std::size_t>(level)];
    }
    // Blocks of the lowest level the kinds are kept for: all that hold terrain, those
    // marked, and of those the ones under the sea.
    long long BaseBlocks() const { return baseBlocks_; }
    long long MarkedBaseBlocks() const { return markedBase_; }
    long long SeaBaseBlocks() const { return seaBase_; }

  private:
    Media media_;
    int base_ = 1;
    std::vector<int> lnx_;
    std::vector<std::vector<Kind>> kinds_;  // levels base_ and up
    std::vector<outer::Moments> sea_;       // by level; none without the sea
    long long baseBlocks_ = 0, markedBase_ = 0, seaBase_ = 0;
};

}  // namespace kestrum
