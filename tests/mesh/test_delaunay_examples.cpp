// Small hand-checked cases of the mesher: exact terrain order, exact triangle records in
// their list order, the refusals, and the circle test with its cache.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/ListaMoja.h"
#include "data/Typy.h"
#include "mesh/Delaunay.h"
#include "test_geometry.h"

namespace kestrum {

// Reaches the private circle test and triangle slots of a mesher.
struct TDelaunayTestAccess {
    static void MakeSlots(TDelaunay& d, int count) { d.Triangle.assign(count, {}); }
    static bool InCircle(TDelaunay& d, double xp, double yp, const std::array<double, 6>& c,
                         double& xc, double& yc, double& r, int j) {
        return d.InCircle(xp, yp, c[0], c[1], c[2], c[3], c[4], c[5], xc, yc, r, j);
    }
    static int PreCalc(const TDelaunay& d, int j) { return d.Triangle[j].PreCalc; }
};

namespace {

using meshtest::RunMesh;

struct ExampleCase {
    const char* name;
    std::vector<TTripleDouble> input;
    std::vector<TTripleDouble> terrain;  // expected terrain list after Mesh
    std::vector<Tmatrix3int> triangles;  // expected triangle records, in list order
};

void ExpectPoints(const std::vector<TTripleDouble>& expected,
                  const std::vector<TTripleDouble>& actual) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << "point " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << "point " << i;
        EXPECT_EQ(actual[i].z, expected[i].z) << "point " << i;
    }
}

TEST(DelaunayExamples, TerrainOrderAndTrianglesAreExact) {
    const std::vector<ExampleCase> cases = {
        {"three points",
         {{0, 0, 1}, {10, 0, 2}, {5, 8, 3}},
         {{0, 0, 1}, {5, 8, 3}, {10, 0, 2}},
         {{0, 1, 2}}},
        // All four corners lie on one circle; a point on a circle counts as inside, which
        // picks the diagonal from (0, 10) to (10, 0). Equal x come out in exchange order.
        {"square",
         {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {10, 10, 4}},
         {{0, 10, 3}, {0, 0, 1}, {10, 10, 4}, {10, 0, 2}},
         {{0, 2, 3}, {1, 0, 3}}},
        // Extent below one unit: the enclosing triangle around the truncated midpoint
        // misses points, and no triangle is made; the points are still rewritten.
        {"small extent",
         {{0.2, 0.2, 1}, {0.4, 0.25, 2}, {0.3, 0.4, 3}},
         {{0.2, 0.2, 1}, {0.3, 0.4, 3}, {0.4, 0.25, 2}},
         {}},
        {"level line", {{10, 0, 1}, {0, 0, 2}, {5, 0, 3}}, {{0, 0, 2}, {5, 0, 3}, {10, 0, 1}}, {}},
        {"sloping line",
         {{6, 2, 1}, {0, 0, 2}, {9, 3, 3}, {3, 1, 4}},
         {{0, 0, 2}, {3, 1, 4}, {6, 2, 1}, {9, 3, 3}},
         {}},
        {"vertical line",
         {{5, 0, 1}, {5, 10, 2}, {5, 3, 3}},
         {{5, 3, 3}, {5, 10, 2}, {5, 0, 1}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunMesh(c.input);
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.howMany, static_cast<int>(c.triangles.size()));
        ExpectPoints(c.terrain, run.points);
        EXPECT_EQ(run.triangles, c.triangles);
    }
}

// Cases recorded from an independent implementation of the same sweep. They guard the
// slot order, the corner order, the tolerance branches for almost level edges and the rule
// that only an edge and its reverse cancel: in the last two cases circles that miss their
// corners (almost level edges, points outside the enclosing triangle) leave the same
// directed edge twice in one hole.
TEST(DelaunayExamples, RecordedSweepsAreReproduced) {
    const std::vector<ExampleCase> cases = {
        {"equal x and almost level edges",
         {{12.0, 7.0, 1},
          {3.0, 4.0, 2},
          {12.0, 1.5, 3},
          {7.5, 9.25, 4},
          {3.0, 11.0, 5},
          {15.5, 4.003, 6},
          {9.0, 4.0, 7},
          {0.5, 0.5, 8},
          {18.0, 10.0, 9},
          {7.5, 0.002, 10},
          {14.25, 12.0, 11},
          {1.0, 8.0, 12}},
         {{0.5, 0.5, 8.0},
          {1.0, 8.0, 12.0},
          {3.0, 11.0, 5.0},
          {3.0, 4.0, 2.0},
          {7.5, 0.002, 10.0},
          {7.5, 9.25, 4.0},
          {9.0, 4.0, 7.0},
          {12.0, 1.5, 3.0},
          {12.0, 7.0, 1.0},
          {14.25, 12.0, 11.0},
          {15.5, 4.003, 6.0},
          {18.0, 10.0, 9.0}},
         {{0, 3, 4},
          {10, 8, 11},
          {8, 9, 11},
          {7, 8, 10},
          {8, 5, 9},
          {0, 1, 3},
          {5, 2, 9},
          {1, 2, 5},
          {3, 1, 5},
          {7, 6, 8},
          {4, 6, 7},
          {4, 3, 6},
          {3, 5, 6},
          {6, 5, 8}}},
        {"almost level rows",
         {{4.0, 5.004, 1.0},
          {13.0, 5.004, 2.0},
          {7.5, 5.001, 3.0},
          {12.25, 10.003, 4.0},
          {11.0, 10.005, 5.0},
          {11.75, 10.004, 6.0},
          {19.25, 0.003, 7.0},
          {2.5, 5.0, 8.0},
          {2.5, 5.004, 9.0},
          {5.25, 0.002, 10.0}},
         {{2.5, 5.0, 8.0},
          {2.5, 5.004, 9.0},
          {4.0, 5.004, 1.0},
          {5.25, 0.002, 10.0},
          {7.5, 5.001, 3.0},
          {11.0, 10.005, 5.0},
          {11.75, 10.004, 6.0},
          {12.25, 10.003, 4.0},
          {13.0, 5.004, 2.0},
          {19.25, 0.003, 7.0}},
         {{3, 2, 4},
          {8, 7, 9},
          {3, 8, 9},
          {6, 7, 8},
          {0, 1, 3},
          {5, 6, 8},
          {1, 2, 3},
          {4, 5, 8},
          {3, 4, 8},
          {2, 1, 5},
          {4, 2, 5}}},
        {"extent below one unit",
         {{0.7, 0.8, 1.0},
          {0.4, 0.45, 2.0},
          {0.85, 0.25, 3.0},
          {0.85, 0.9, 4.0},
          {0.8, 0.25, 5.0},
          {0.15, 0.25, 6.0},
          {0.6, 0.4, 7.0},
          {0.05, 0.85, 8.0},
          {0.35, 0.5, 9.0},
          {0.85, 0.3, 10.0},
          {0.25, 0.1, 11.0},
          {0.45, 0.9, 12.0}},
         {{0.05, 0.85, 8.0},
          {0.15, 0.25, 6.0},
          {0.25, 0.1, 11.0},
          {0.35, 0.5, 9.0},
          {0.4, 0.45, 2.0},
          {0.45, 0.9, 12.0},
          {0.6, 0.4, 7.0},
          {0.7, 0.8, 1.0},
          {0.8, 0.25, 5.0},
          {0.85, 0.25, 3.0},
          {0.85, 0.9, 4.0},
          {0.85, 0.3, 10.0}},
         {{6, 7, 11},
          {7, 8, 11},
          {8, 10, 11},
          {9, 8, 11},
          {1, 0, 3},
          {1, 3, 4},
          {2, 1, 4},
          {2, 4, 6},
          {8, 6, 11},
          {3, 0, 5},
          {6, 4, 7},
          {4, 3, 7},
          {7, 5, 10},
          {3, 5, 7},
          {2, 6, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunMesh(c.input);
        ASSERT_TRUE(run.result);
        ExpectPoints(c.terrain, run.points);
        EXPECT_EQ(run.triangles, c.triangles);
        EXPECT_EQ(run.howMany, static_cast<int>(c.triangles.size()));
    }
}

TEST(DelaunayExamples, FewerThanThreePointsLeaveBothListsUntouched) {
    const std::vector<TTripleDouble> all = {{10, 5, 1}, {0, 0, 2}};
    for (std::size_t n = 0; n <= all.size(); ++n) {
        SCOPED_TRACE(n);
        TListaMoja<TTripleDouble> LP;
        TListaMoja<Tmatrix3int> LT;
        for (std::size_t i = 0; i < n; ++i)
            LP.Add(all[i]);
        LT.Add(Tmatrix3int{4, 5, 6});
        std::vector<const TTripleDouble*> records;
        for (int i = 0; i < LP.Count(); ++i)
            records.push_back(LP.Items(i));
        const Tmatrix3int* leftover = LT.Items(0);

        TDelaunay mesher(LP, LT);
        EXPECT_FALSE(mesher.Mesh());
        EXPECT_EQ(mesher.HowMany, 0);

        // Same records in the same (unsorted) order, and the triangle list as it was.
        ASSERT_EQ(LP.Count(), static_cast<int>(n));
        for (int i = 0; i < LP.Count(); ++i)
            EXPECT_EQ(LP.Items(i), records[i]);
        ASSERT_EQ(LT.Count(), 1);
        EXPECT_EQ(LT.Items(0), leftover);
        EXPECT_EQ(LT[0], (Tmatrix3int{4, 5, 6}));
    }
}

TEST(DelaunayExamples, TrianglesAreAppendedToALeftoverList) {
    const auto run = RunMesh({{0, 0, 1}, {10, 0, 2}, {5, 8, 3}}, {{7, 8, 9}, {1, 1, 1}});
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.howMany, 1);
    EXPECT_EQ(run.triangles, (std::vector<Tmatrix3int>{{7, 8, 9}, {1, 1, 1}, {0, 1, 2}}));
}

// The vertex slots also hold the three corners of the enclosing triangle, so at most
// MaxVertices - 3 points fit. Null entries keep the lists cheap: the count is refused
// before any record is read, while at the limit the copy starts and meets the null entry.
TEST(DelaunayExamples, RefusesMorePointsThanTheVertexSlotsHold) {
    TListaMoja<Tmatrix3int> LT;
    TListaMoja<TTripleDouble> LP;
    LP.Reserve(TDelaunay::MaxVertices - 2);
    for (int i = 0; i < TDelaunay::MaxVertices - 3; ++i)
        LP.Add(std::unique_ptr<TTripleDouble>());

    EXPECT_THROW(TDelaunay(LP, LT), EListError);  // at the limit: accepted, copy begins

    LP.Add(std::unique_ptr<TTripleDouble>());
    try {
        TDelaunay mesher(LP, LT);
        ADD_FAILURE() << "4999998 points were accepted";
    } catch (const std::length_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("4999998"), std::string::npos) << what;
        EXPECT_NE(what.find("4999997"), std::string::npos) << what;
    }
}

// ---- Sorting --------------------------------------------------------------------------

struct SortCase {
    const char* name;
    std::vector<double> x;           // keys in slots 1.., slot 0 unused
    std::vector<int> expectedOrder;  // original slot of each sorted entry (its y)
};

// Traced by hand through the exchanges: equal keys end in exchange order, not input order.
TEST(DelaunayQuickSort, EqualKeysEndInExchangeOrder) {
    const std::vector<SortCase> cases = {
        {"two equal then smaller", {2, 2, 1}, {3, 2, 1}},
        {"mixed", {3, 1, 3, 2, 1}, {2, 5, 4, 1, 3}},
        {"all equal", {5, 5, 5, 5}, {3, 4, 1, 2}},
        {"square corners", {0, 10, 0, 10}, {3, 1, 4, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TTripleDouble> a(1);
        for (std::size_t i = 0; i < c.x.size(); ++i)
            a.push_back({c.x[i], static_cast<double>(i + 1), -static_cast<double>(i + 1)});
        TDelaunay::QuickSort(a, 1, static_cast<int>(c.x.size()));
        std::vector<int> order;
        for (std::size_t i = 1; i < a.size(); ++i) {
            order.push_back(static_cast<int>(a[i].y));
            EXPECT_EQ(a[i].z, -a[i].y) << "entries must move whole";
        }
        EXPECT_EQ(order, c.expectedOrder);
    }
}

TEST(DelaunayQuickSort, SortsOnlyTheGivenRange) {
    std::vector<TTripleDouble> a = {{9, 0, 0}, {3, 1, 0}, {2, 2, 0}, {1, 3, 0}, {0, 4, 0}};
    TDelaunay::QuickSort(a, 1, 3);
    const std::vector<double> x = {a[0].x, a[1].x, a[2].x, a[3].x, a[4].x};
    EXPECT_EQ(x, (std::vector<double>{9, 1, 2, 3, 0}));
}

// Inputs of shapes that stress a middle pivot: the result is ascending and a permutation
// of the input. Rising-then-falling keys make this pivot quadratic, so that shape stays small.
TEST(DelaunayQuickSort, InputsOfAwkwardShapes) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> few(0, 9);
    struct Shape {
        const char* name;
        int n;
        std::function<double(int, int)> key;
    };
    const std::vector<Shape> shapes = {
        {"ascending", 50000, [](int i, int) { return i; }},
        {"descending", 50000, [](int i, int n) { return n - i; }},
        {"all equal", 50000, [](int, int) { return 42.0; }},
        {"ten keys", 50000, [&](int, int) { return few(rng); }},
        {"rows of a grid", 50000, [](int i, int) { return i % 61; }},
        {"organ pipe", 6000, [](int i, int n) { return i < n / 2 ? i : n - i; }},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        std::vector<TTripleDouble> a(1);
        for (int i = 0; i < s.n; ++i)
            a.push_back({s.key(i, s.n), static_cast<double>(i), 0});
        std::vector<TTripleDouble> expected(a.begin() + 1, a.end());
        TDelaunay::QuickSort(a, 1, s.n);
        std::vector<TTripleDouble> got(a.begin() + 1, a.end());
        EXPECT_TRUE(meshtest::SamePointsAscendingX(expected, got));
    }
}

// ---- Circle test ----------------------------------------------------------------------

// Corners (-2, 3), (2, 3), (-2, -3): centre (0, 0) exactly and rsqr = 13, while
// sqrt(13)^2 is 12.999999999999998. The second corner lies exactly on the circle.
TEST(DelaunayInCircle, OnTheCircleIsInsideUntilTheCachedRadiusIsSquared) {
    TListaMoja<TTripleDouble> LP;
    TListaMoja<Tmatrix3int> LT;
    TDelaunay d(LP, LT);
    TDelaunayTestAccess::MakeSlots(d, 2);
    const std::array<double, 6> corners = {-2, 3, 2, 3, -2, -3};
    ASSERT_LT(std::sqrt(13.0) * std::sqrt(13.0), 13.0);

    double xc = 1, yc = 1, r = 0;
    EXPECT_TRUE(TDelaunayTestAccess::InCircle(d, 2, 3, corners, xc, yc, r, 1));
    EXPECT_EQ(xc, 0.0);
    EXPECT_EQ(yc, 0.0);
    EXPECT_EQ(r, std::sqrt(13.0));
    EXPECT_EQ(TDelaunayTestAccess::PreCalc(d, 1), 1);

    // From the cache: the same point is now outside r * r.
    xc = yc = r = -1;
    EXPECT_FALSE(TDelaunayTestAccess::InCircle(d, 2, 3, corners, xc, yc, r, 1));
    EXPECT_EQ(xc, 0.0);
    EXPECT_EQ(r, std::sqrt(13.0));
    // The cache is used even when different corners are passed.
    EXPECT_TRUE(TDelaunayTestAccess::InCircle(d, 1, 1, {100, 0, 50, 50, 0, 0}, xc, yc, r, 1));
    EXPECT_EQ(r, std::sqrt(13.0));
}

TEST(DelaunayInCircle, AlmostLevelEdgesTakeAVerticalBisector) {
    struct Case {
        const char* name;
        std::array<double, 6> corners;
        double xc;  // the midpoint of the almost level edge
    };
    const std::vector<Case> cases = {
        {"first edge", {0, 0, 10, 0.005, 4, 7}, 5.0},
        {"second edge", {4, 7, 0, 0, 10, -0.005}, 5.0},
        {"first edge exactly level", {1, 2, 7, 2, 3, 9}, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TListaMoja<TTripleDouble> LP;
        TListaMoja<Tmatrix3int> LT;
        TDelaunay d(LP, LT);
        TDelaunayTestAccess::MakeSlots(d, 2);
        double xc = 0, yc = 0, r = 0;
        TDelaunayTestAccess::InCircle(d, 1000, 1000, c.corners, xc, yc, r, 1);
        EXPECT_EQ(xc, c.xc);
        EXPECT_EQ(TDelaunayTestAccess::PreCalc(d, 1), 1);
        // The circle passes through the second corner by construction.
        EXPECT_NEAR(std::hypot(c.corners[2] - xc, c.corners[3] - yc), r, 1e-12);
    }
}

TEST(DelaunayInCircle, AlmostLevelTriangleGetsNoCircle) {
    TListaMoja<TTripleDouble> LP;
    TListaMoja<Tmatrix3int> LT;
    TDelaunay d(LP, LT);
    TDelaunayTestAccess::MakeSlots(d, 2);
    double xc = 7, yc = 8, r = 9;
    // The point sits right between the corners, inside any circle through them.
    EXPECT_FALSE(
        TDelaunayTestAccess::InCircle(d, 5, 0.002, {0, 0, 10, 0.004, 20, -0.001}, xc, yc, r, 1));
    EXPECT_EQ(TDelaunayTestAccess::PreCalc(d, 1), 0);
    EXPECT_EQ(xc, 7);
    EXPECT_EQ(yc, 8);
    EXPECT_EQ(r, 9);
}

}  // namespace
}  // namespace kestrum
