// A chunk's station results as bytes, for the message from the rank that computed them to
// the rank that writes them. Every double travels as its own eight bytes, so the writer
// holds exactly what the computing rank held: the files cannot differ from a run on one
// rank. The ranks share one byte order and one double format (one cluster, one build).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/StationResult.h"

namespace kestrum::mpi {

// The results of stations first, first + 1, ... as they come from Unpack.
struct ChunkResults {
    int first = 0;
    std::vector<StationResult> results;
};

// The bytes of one station's result, and of the chunk's header (its first station).
inline constexpr std::size_t kResultBytes = 9 * sizeof(double) + 4 + 1 + 8;
inline constexpr std::size_t kHeaderBytes = 4;

std::vector<unsigned char> Pack(int first, const std::vector<StationResult>& results);

// Raises std::runtime_error when the bytes cannot be a packed chunk.
ChunkResults Unpack(const unsigned char* bytes, std::size_t size);

}  // namespace kestrum::mpi
