// The dealing of stations among the ranks and the results taken back in station order.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "mpi/Chunks.h"

namespace kestrum::mpi {
namespace {

struct DealCase {
    int first, end, ranks, threads;
};

// Every station once, in ascending contiguous chunks that never outgrow the one before,
// each within its bounds, until an empty chunk says there is no more.
TEST(Dealer, DealsEveryStationOnceInShrinkingChunks) {
    const DealCase cases[] = {
        {0, 1, 1, 1}, {0, 20, 3, 1},    {17, 1000, 2, 4},     {0, 100000, 8, 1},
        {0, 5, 4, 8}, {99, 100, 16, 2}, {0, 1000000, 64, 32},
    };
    for (const DealCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << ".." << c.end << ", " << c.ranks
                                          << " ranks, " << c.threads << " threads");
        Dealer dealer(c.first, c.end, c.ranks);
        int next = c.first, before = c.end - c.first;
        while (!dealer.Done()) {
            const Chunk chunk = dealer.Next(c.threads);
            const int remaining = c.end - next;
            ASSERT_EQ(chunk.first, next);
            ASSERT_GE(chunk.count, std::min(remaining, c.threads));
            ASSERT_LE(chunk.count, std::min(remaining, Dealer::kMostPerThread * c.threads));
            ASSERT_LE(chunk.count, before);
            before = chunk.count;
            next += chunk.count;
        }
        EXPECT_EQ(next, c.end);
        EXPECT_EQ(dealer.Next(c.threads).count, 0);
        EXPECT_EQ(dealer.Next(1).count, 0);
    }
}

// Nothing to deal: a resumed run whose files are complete, or a range given backwards.
TEST(Dealer, EmptyRangeDealsNothing) {
    for (const auto& [first, end] : {std::pair{5, 5}, std::pair{7, 3}}) {
        Dealer dealer(first, end, 3);
        EXPECT_TRUE(dealer.Done());
        EXPECT_EQ(dealer.Next(4).count, 0);
    }
}

// Ranks that ask when they are free, one of them ten times slower: dealt on demand, the run
// ends close to the time of a perfect share, where equal shares given up front would wait
// for the slow rank several times over.
TEST(Dealer, SlowRankDoesNotHoldTheOthersUp) {
    const int stations = 20000;
    const std::vector<double> speed = {1, 1, 1, 0.1};  // stations per time unit
    const double ideal = stations / std::accumulate(speed.begin(), speed.end(), 0.0);
    Dealer dealer(0, stations, static_cast<int>(speed.size()));
    std::vector<double> free(speed.size(), 0);
    int dealt = 0;
    while (!dealer.Done()) {
        const auto r =
            static_cast<std::size_t>(std::min_element(free.begin(), free.end()) - free.begin());
        const Chunk chunk = dealer.Next(1);
        free[r] += chunk.count / speed[r];
        dealt += chunk.count;
    }
    EXPECT_EQ(dealt, stations);
    const double end = *std::max_element(free.begin(), free.end());
    const double upFront = stations / static_cast<double>(speed.size()) / speed.back();
    EXPECT_LT(end, 1.1 * ideal) << "a perfect share ends at " << ideal;
    EXPECT_GT(upFront, 5 * ideal);
}

StationResult Result(int n) {
    StationResult r;
    r.correction = n + 0.5;
    r.triangles = n;
    return r;
}

std::vector<StationResult> Results(int first, int count) {
    std::vector<StationResult> out;
    for (int n = first; n < first + count; ++n)
        out.push_back(Result(n));
    return out;
}

// Chunks arriving in any order come out in station order, each station as soon as every
// one before it is there, and not before.
TEST(InOrder, TakesStationsInOrderAsSoonAsTheGapCloses) {
    std::vector<Chunk> chunks;
    for (int first = 40; first < 1000;) {
        const int count = 1 + first % 37;
        chunks.push_back({first, std::min(count, 1000 - first)});
        first += chunks.back().count;
    }
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(chunks.begin(), chunks.end(), random);
        InOrder inOrder(40);
        std::vector<bool> added(1000, false);
        std::vector<int> taken;
        std::size_t held = 0;
        for (const Chunk& c : chunks) {
            inOrder.Add(c.first, Results(c.first, c.count));
            for (int n = c.first; n < c.first + c.count; ++n)
                added[static_cast<std::size_t>(n)] = true;
            held += static_cast<std::size_t>(c.count);
            held -= static_cast<std::size_t>(inOrder.Take([&](int n, const StationResult& r) {
                ASSERT_EQ(r.triangles, n);
                taken.push_back(n);
            }));
            // What stays back waits for the first station not there yet.
            EXPECT_EQ(inOrder.Waiting(), held);
            if (inOrder.Next() < 1000) {
                EXPECT_FALSE(added[static_cast<std::size_t>(inOrder.Next())]);
            }
        }
        ASSERT_EQ(taken.size(), 960u);
        for (std::size_t k = 0; k < taken.size(); ++k)
            ASSERT_EQ(taken[k], 40 + static_cast<int>(k));
        EXPECT_EQ(inOrder.Next(), 1000);
        EXPECT_EQ(inOrder.Waiting(), 0u);
    }
}

// A chunk given twice, overlapping another, or reaching into the stations already taken is
// a fault of the dealing: refused, and nothing held is disturbed.
TEST(InOrder, RefusesChunksThatCameTwiceOrOverlap) {
    InOrder inOrder(10);
    inOrder.Add(20, Results(20, 5));  // 20..24
    inOrder.Add(10, Results(10, 3));  // 10..12
    EXPECT_EQ(inOrder.Take([](int, const StationResult&) {}), 3);
    const struct {
        int first, count;
    } refused[] = {{20, 5}, {18, 3}, {24, 2}, {21, 1}, {8, 3}, {12, 2}, {30, 0}};
    for (const auto& c : refused) {
        SCOPED_TRACE(::testing::Message() << c.first << " + " << c.count);
        EXPECT_THROW(inOrder.Add(c.first, Results(c.first, c.count)), std::logic_error);
    }
    EXPECT_EQ(inOrder.Waiting(), 5u);
    inOrder.Add(13, Results(13, 7));  // 13..19 closes the gap exactly
    std::vector<int> taken;
    inOrder.Take([&](int n, const StationResult&) { taken.push_back(n); });
    EXPECT_EQ(taken.front(), 13);
    EXPECT_EQ(taken.back(), 24);
    EXPECT_EQ(taken.size(), 12u);
}

}  // namespace
}  // namespace kestrum::mpi
