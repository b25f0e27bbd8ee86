// The run's water and densities as the outer zone reads them: the layers, looked up at the
// centroid of each regional piece, and which blocks of the pyramid may hold any of them. Only
// blocks of plain rock of the run's density are modelled by their moments (whose bound is
// for one density and no water); the marked ones are opened down to pieces and summed exactly.
#pragma once

#include <vector>

#include "data/WaterLayers.h"
#include "outer/RegionalDem.h"

namespace kestrum {

class OuterMedia {
  public:
    // Marks the blocks of dem's pyramid that may hold water or rock of another density than
    // media.density. The layers media points to must outlive this.
    OuterMedia(const RegionalDem& dem, const Media& media);

    const Media& Layers() const { return media_; }
    // The block of the level (1 and up) may hold water or another density. One not marked
    // holds neither: each of its triangles is dry and of the run's density.
    bool Marked(int level, int I, int J) const;
    // Blocks of the lowest level the marks are kept for: all that hold terrain, and marked.
    long long BaseBlocks() const { return baseBlocks_; }
    long long MarkedBaseBlocks() const { return markedBase_; }

  private:
    Media media_;
    int base_ = 1;
    std::vector<int> lnx_;
    std::vector<std::vector<unsigned char>> marks_;  // levels base_ and up
    long long baseBlocks_ = 0, markedBase_ = 0;
};

}  // namespace kestrum
