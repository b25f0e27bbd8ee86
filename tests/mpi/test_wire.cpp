// Station results as bytes between ranks: every bit back as it was sent.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "mpi/Wire.h"

namespace kestrum::mpi {
namespace {

// Comparing raw bit patterns makes a NaN equal to itself and tells -0.0 from 0.0, which == on
// doubles would not do.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Values a text format or a careless conversion would not bring back bit for bit: a
// negative zero, a NaN with a payload, a subnormal, the shortest-text worst cases.
TEST(Wire, ResultsComeBackBitForBit) {
    // Built from raw bits, so its payload is fixed and any conversion that loses the payload shows
    // up in Bits.
    const double nanPayload = std::bit_cast<double>(0x7ff8000000012345ULL);
    const double values[] = {0.1 + 0.2,
                             -0.0,
                             nanPayload,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::max(),
                             5e-324 * 3,
                             1.0 / 3,
                             -123456.78901234567};
    std::vector<StationResult> sent;
    // k runs 0 to 8 over the nine values and varies every other field with each record.
    int k = 0;
    for (double v : values) {
        StationResult r;
        r.correction = v;
        // Even k gives values near the int maximum (k = 0 gives INT_MAX, k = 2 gives INT_MAX - 2);
        // odd k gives small ones.
        r.triangles = k % 2 == 0 ? std::numeric_limits<int>::max() - k : k;
        // False for k = 0, 3 and 6, so both flag values cross the wire.
        r.outerZone = k % 3 != 0;
        r.inner = -v;
        r.outer = v / 7;
        // One step toward zero from v, a neighbour that a rounding conversion could merge with v.
        r.bullardB = std::nextafter(v, 0.0);
        r.coverage = k / 8.0;
        r.water = -v / 3;
        r.density = 2.67 + k;
        // Above 2^32, so a 32-bit narrowing would lose the high part.
        r.outerElements = (1LL << 40) + k;
        r.outerSeconds = v * 3;
        sent.push_back(r);
        ++k;
    }
    const std::vector<unsigned char> bytes = Pack(1234567, sent);
    // Every record takes the same number of bytes, so the size depends only on the count of
    // results.
    EXPECT_EQ(bytes.size(), kHeaderBytes + kResultBytes * sent.size());
    const ChunkResults got = Unpack(bytes.data(), bytes.size());
    EXPECT_EQ(got.first, 1234567);
    ASSERT_EQ(got.results.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const StationResult &a = sent[i], &b = got.results[i];
        EXPECT_EQ(Bits(b.correction), Bits(a.correction));
        EXPECT_EQ(Bits(b.inner), Bits(a.inner));
        EXPECT_EQ(Bits(b.outer), Bits(a.outer));
        EXPECT_EQ(Bits(b.bullardB), Bits(a.bullardB));
        EXPECT_EQ(Bits(b.coverage), Bits(a.coverage));
        EXPECT_EQ(Bits(b.water), Bits(a.water));
        EXPECT_EQ(Bits(b.density), Bits(a.density));
        EXPECT_EQ(b.triangles, a.triangles);
        EXPECT_EQ(b.outerZone, a.outerZone);
        EXPECT_EQ(b.outerElements, a.outerElements);
        EXPECT_EQ(Bits(b.outerSeconds), Bits(a.outerSeconds));
    }
}

TEST(Wire, EmptyChunkKeepsItsFirstStation) {
    // The header alone still carries the first station when there are no results.
    const std::vector<unsigned char> bytes = Pack(42, {});
    const ChunkResults got = Unpack(bytes.data(), bytes.size());
    EXPECT_EQ(got.first, 42);
    EXPECT_TRUE(got.results.empty());
}

// Bytes that cannot be a chunk: cut short, one byte too many, a flag that is neither.
TEST(Wire, RefusesBrokenMessages) {
    StationResult r;
    r.outerZone = true;
    const std::vector<unsigned char> good = Pack(3, {r, r});
    // One byte short of two records, and one short of a single record: each must be refused, not
    // read past its end.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{3}, good.size() - 1, kHeaderBytes + kResultBytes - 1}) {
        SCOPED_TRACE(size);
        EXPECT_THROW(Unpack(good.data(), size), std::runtime_error);
    }
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    EXPECT_THROW(Unpack(longer.data(), longer.size()), std::runtime_error);
    std::vector<unsigned char> flag = good;
    // Overwrites the first record's last byte, which the test takes to be the outerZone flag, with
    // 2, neither false nor true.
    flag[kHeaderBytes + kResultBytes - 1] = 2;
    EXPECT_THROW(Unpack(flag.data(), flag.size()), std::runtime_error);
}

}  // namespace
}  // namespace kestrum::mpi
