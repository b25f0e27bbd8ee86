/*
 * Dealer cuts a station range into consecutive chunks sized by how much remains. InOrder holds
 * result chunks keyed by their first station and rejects any chunk that overlaps a held chunk or
 * the stations already taken.
 */
#include "mpi/Chunks.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kestrum::mpi {

Dealer::Dealer(int first, int end, int ranks)
    : next_(first), end_(std::max(first, end)), ranks_(std::max(ranks, 1)) {}

Chunk Dealer::Next(int threads) {
    if (Done()) return {end_, 0};
    const long long remaining = end_ - next_;
    const long long t = std::max(threads, 1);
    // This is the ceiling of remaining over kShares * ranks_. With 1000 left, two ranks and four
    // threads, share is 125. With 10 left it is 2, which the clamp raises to 4.
    const long long share = (remaining + kShares * ranks_ - 1) / (kShares * ranks_);
    const long long size = std::min(remaining, std::clamp(share, t, kMostPerThread * t));
    const Chunk chunk{next_, static_cast<int>(size)};
    next_ += chunk.count;
    return chunk;
}

void InOrder::Add(int first, std::vector<StationResult> results) {
    const int end = first + static_cast<int>(results.size());
    // The neighbours in the map must not reach into this chunk, nor it into them.
    const auto after = chunks_.lower_bound(first);
    const bool overlaps =
        first < next_ || (after != chunks_.end() && after->first < end) ||
        (after != chunks_.begin() &&
         std::prev(after)->first + static_cast<int>(std::prev(after)->second.size()) > first);
    if (overlaps || results.empty()) {
        throw std::logic_error("the results of stations " + std::to_string(first) + ".." +
                               std::to_string(end - 1) + " came twice or out of range");
    }
    chunks_.emplace(first, std::move(results));
}

std::size_t InOrder::Waiting() const {
    std::size_t n = 0;
    for (const auto& [first, results] : chunks_)
        n += results.size();
    return n;
}

}  // namespace kestrum::mpi
