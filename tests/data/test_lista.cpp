/*
 * Checks that TListaMoja owns its records. Clear, Delete, FreeItem, destruction and
 * move-assignment release records, and the live count of Tracked shows exactly which ones.
 * FreeItem leaves a null slot that only Delete removes. An index outside the list throws
 * EListError carrying that index, and record addresses stay fixed while the list grows. ToVector
 * copies the records in order and throws at a null slot. A last test checks that the TabDelta rows
 * are unit vectors turning clockwise from +y.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Typy.h"

namespace kestrum {
namespace {

// Counts live records, so the tests see which records a list has freed.
struct Tracked {
    // SetUp resets this counter, so each test counts from zero.
    static inline int alive = 0;
    int id;
    explicit Tracked(int i) : id(i) { ++alive; }
    // Copies count as live too, so records copied in by Add or out by ToVector show up in alive.
    Tracked(const Tracked& other) : id(other.id) { ++alive; }  // the list keeps its own copy
    ~Tracked() { --alive; }
};

class ListaMojaTest : public ::testing::Test {
  protected:
    void SetUp() override { Tracked::alive = 0; }
    static void Fill(TListaMoja<Tracked>& l, int n) {
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(l.Add(std::make_unique<Tracked>(i)), i);
    }
};

TEST_F(ListaMojaTest, ClearFreesEveryRecordAndIsHarmlessWhenEmpty) {
    TListaMoja<Tracked> l;
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    Fill(l, 4);
    EXPECT_EQ(Tracked::alive, 4);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(ListaMojaTest, DeleteFreesOneRecordAndShiftsTheRest) {
    TListaMoja<Tracked> l;
    Fill(l, 4);
    l.Delete(1);
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(Tracked::alive, 3);
    EXPECT_EQ(l[0].id, 0);
    EXPECT_EQ(l[1].id, 2);
    EXPECT_EQ(l[2].id, 3);
}

TEST_F(ListaMojaTest, FreedEntryStaysNullUntilDeletedAndDeleteFreesNothingMore) {
    TListaMoja<Tracked> l;
    Fill(l, 3);
    // FreeItem destroys the record but keeps its slot. Items then returns null, operator[] throws,
    // and a later Delete removes the slot without freeing anything again.
    l.FreeItem(1);
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Items(1), nullptr);
    EXPECT_THROW(l[1], EListError);  // a null entry is not a record
    l.Delete(1);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(l[1].id, 2);
}

TEST_F(ListaMojaTest, DestroyingAListFreesItsRecords) {
    {
        TListaMoja<Tracked> l;
        Fill(l, 5);
        EXPECT_EQ(Tracked::alive, 5);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(ListaMojaTest, IndexOutsideTheListRaisesTheListError) {
    TListaMoja<Tracked> l;
    Fill(l, 2);
    // Writing -2147483647 - 1 gives the lowest int without negating a literal that is too large
    // for int.
    for (int bad : {-1, 2, 5, -2147483647 - 1}) {
        EXPECT_THROW(l.Items(bad), EListError) << bad;
        EXPECT_THROW(l.Delete(bad), EListError) << bad;
        EXPECT_THROW(l.FreeItem(bad), EListError) << bad;
    }
    try {
        l.Items(10);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Index(), 10);
        EXPECT_STREQ(e.what(), "List index out of bounds (10)");
    }
    // The throws freed no records.
    EXPECT_EQ(Tracked::alive, 2);
}

TEST_F(ListaMojaTest, RecordsKeepTheirAddressesAndMovingHandsThemOver) {
    TListaMoja<Tracked> l;
    Fill(l, 3);
    const Tracked* first = l.Items(0);
    const Tracked* third = l.Items(2);
    for (int i = 3; i < 300000; ++i)  // well past the largest storage block
        l.Add(Tracked(i));
    // The early records keep their addresses after the list grows, so pointers into the list stay
    // valid as it grows.
    EXPECT_EQ(l.Items(0), first);
    EXPECT_EQ(l.Items(2), third);
    EXPECT_EQ(l[299999].id, 299999);
    EXPECT_EQ(Tracked::alive, 300000);

    // Moving hands over the same records, as the unchanged address shows, and leaves the source
    // empty but able to take new records.
    TListaMoja<Tracked> taken(std::move(l));
    EXPECT_EQ(taken.Items(0), first);
    EXPECT_EQ(taken.Count(), 300000);
    EXPECT_EQ(l.Count(), 0);  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    l.Add(Tracked(7));        // and usable, without touching the records it handed over
    EXPECT_EQ(l[0].id, 7);
    EXPECT_EQ(taken[0].id, 0);

    l = std::move(taken);
    // Move-assignment freed the one record l held, Tracked(7), and took over the 300000 from
    // taken.
    EXPECT_EQ(Tracked::alive, 300000);  // the record l held was freed
    EXPECT_EQ(l[2].id, 2);
    l.Clear();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(ListaMojaTest, ToVectorCopiesTheRecordsInOrderAndRaisesAtANullEntry) {
    TListaMoja<Tracked> l;
    EXPECT_TRUE(ToVector(l).empty());
    Fill(l, 4);
    l.Delete(1);
    std::vector<Tracked> v = ToVector(l);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].id, 0);
    EXPECT_EQ(v[1].id, 2);
    EXPECT_EQ(v[2].id, 3);
    // The three copies in v plus the three records in the list make six live records.
    EXPECT_EQ(Tracked::alive, 6);  // copies: the list keeps its records
    v[0].id = 99;
    EXPECT_EQ(l[0].id, 0);
    v.clear();

    l.FreeItem(1);
    // Freeing slot 1 leaves records 0 and 3 in the list. ToVector must throw with index 1 and
    // destroy the copy it had already made.
    try {
        ToVector(l);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Index(), 1);
    }
    EXPECT_EQ(Tracked::alive, 2);  // the copies made before the null entry are gone again
}

TEST(TabDeltaTest, RowsTurnClockwiseFromPlusYAndAreUnitVectors) {
    EXPECT_EQ(TabDelta[0].first, 0.0);
    EXPECT_EQ(TabDelta[0].second, 1.0);
    EXPECT_EQ(TabDelta[2].first, 1.0);
    EXPECT_EQ(TabDelta[2].second, 0.0);
    for (int k = 0; k < 8; ++k) {
        const double len = std::hypot(TabDelta[k].first, TabDelta[k].second);
        EXPECT_NEAR(len, 1.0, 1e-15) << "row " << k + 1;
        // Each row is the previous one turned 45 degrees clockwise.
        const double a = std::atan2(TabDelta[k].second, TabDelta[k].first);
        const double next = std::atan2(TabDelta[(k + 1) % 8].second, TabDelta[(k + 1) % 8].first);
        // remainder folds the angle difference into minus pi to pi, so the step from row 7 back to
        // row 0 also measures pi/4.
        EXPECT_NEAR(std::remainder(a - next, 2 * M_PI), M_PI / 4, 1e-15) << "row " << k + 1;
    }
}

}  // namespace
}  // namespace kestrum
