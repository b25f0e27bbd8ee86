/*
 * Turns a chunk of station results into a flat byte buffer and reads it back: a four-byte first
 * station, then one fixed-size record per result. Pack and Unpack must write and read the fields
 * in the same order. The static_assert ties the struct's size to the fields carried. Unpack checks
 * only the total length and the one flag byte.
 */
#include "mpi/Wire.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kestrum::mpi {

// A field added to StationResult must be carried here too; this stops the build until it is.
static_assert(sizeof(StationResult) == 9 * sizeof(double) + 8 + sizeof(long long),
              "StationResult changed: carry every field in Pack and Unpack");

namespace {

// Put and Get copy through memcpy, so a value may sit at any offset. Each returns the position
// just past the value.
template <class T>
unsigned char* Put(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template <class T>
const unsigned char* Get(const unsigned char* at, T& value) {
    std::memcpy(&value, at, sizeof value);
    return at + sizeof value;
}

}  // namespace

std::vector<unsigned char> Pack(int first, const std::vector<StationResult>& results) {
    std::vector<unsigned char> bytes(kHeaderBytes + kResultBytes * results.size());
    unsigned char* at = Put(bytes.data(), static_cast<std::int32_t>(first));
    for (const StationResult& r : results) {
        at = Put(at, r.correction);
        at = Put(at, r.inner);
        at = Put(at, r.outer);
        at = Put(at, r.bullardB);
        at = Put(at, r.coverage);
        at = Put(at, r.innerCoverage);
        at = Put(at, r.water);
        at = Put(at, r.density);
        at = Put(at, static_cast<std::int32_t>(r.triangles));
        at = Put(at, static_cast<std::int64_t>(r.outerElements));
        at = Put(at, r.outerSeconds);
        at = Put(at, static_cast<std::uint8_t>(r.outerZone ? 1 : 0));
    }
    return bytes;
}

ChunkResults Unpack(const unsigned char* bytes, std::size_t size) {
    // The size must be the header plus a whole number of records. A message holding only the
    // header passes this check; InOrder::Add later rejects its empty results.
    if (size < kHeaderBytes || (size - kHeaderBytes) % kResultBytes != 0) {
        throw std::runtime_error("a message of " + std::to_string(size) +
                                 " bytes is no chunk of station results");
    }
    ChunkResults chunk;
    std::int32_t first = 0;
    const unsigned char* at = Get(bytes, first);
    chunk.first = first;
    chunk.results.resize((size - kHeaderBytes) / kResultBytes);
    for (StationResult& r : chunk.results) {
        std::int32_t triangles = 0;
        std::uint8_t outerZone = 0;
        at = Get(at, r.correction);
        at = Get(at, r.inner);
        at = Get(at, r.outer);
        at = Get(at, r.bullardB);
        at = Get(at, r.coverage);
        at = Get(at, r.innerCoverage);
        at = Get(at, r.water);
        at = Get(at, r.density);
        at = Get(at, triangles);
        std::int64_t elements = 0;
        at = Get(at, elements);
        at = Get(at, r.outerSeconds);
        at = Get(at, outerZone);
        r.outerElements = elements;
        // Any byte other than 0 or 1 means the bytes are not a packed result.
        if (outerZone > 1) throw std::runtime_error("a station result with a broken flag");
        r.triangles = triangles;
        r.outerZone = outerZone == 1;
    }
    return chunk;
}

}  // namespace kestrum::mpi
