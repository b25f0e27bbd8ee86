// How the stations of a run are shared among the ranks: dealt in chunks on demand, in
// station order, and gathered back in station order for writing.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "engine/StationResult.h"

namespace kestrum::mpi {

// Stations first .. first + count - 1.
struct Chunk {
    int first = 0;
    int count = 0;
};

// Deals the stations [first, end) in ascending chunks. A chunk is a share of what remains,
// so chunks shrink towards the end and no rank is left with a long one while the others
// wait; never fewer stations than the asking rank has threads, nor more than a bound that
// keeps the lines flowing to the writer.
class Dealer {
  public:
    Dealer(int first, int end, int ranks);

    // The next chunk for a rank computing with that many threads; empty once every station
    // has been dealt.
    Chunk Next(int threads);
    bool Done() const { return next_ >= end_; }

    // Chunks per rank that what remains is cut into, and the most stations a chunk holds
    // per thread.
    static constexpr int kShares = 4;
    static constexpr int kMostPerThread = 64;

  private:
    int next_, end_, ranks_;
};

// Results arriving by chunks in any order, taken out in station order.
class InOrder {
  public:
    explicit InOrder(int first) : next_(first) {}

    // A chunk's results, one per station from first on. A chunk already given, or one
    // overlapping the stations taken, raises std::logic_error.
    void Add(int first, std::vector<StationResult> results);

    // Hands each station that follows the ones taken, while its result is there, to
    // write(n, result), in order; returns how many.
    template <class Write>
    int Take(Write&& write) {
        int taken = 0;
        for (auto it = chunks_.find(next_); it != chunks_.end(); it = chunks_.find(next_)) {
            const std::vector<StationResult> results = std::move(it->second);
            chunks_.erase(it);
            for (const StationResult& r : results) {
                write(next_, r);
                ++next_;
                ++taken;
            }
        }
        return taken;
    }

    // The first station not taken yet.
    int Next() const { return next_; }
    // Stations held back, waiting for one before them.
    std::size_t Waiting() const;

  private:
    int next_;
    std::map<int, std::vector<StationResult>> chunks_;
};

}  // namespace kestrum::mpi
