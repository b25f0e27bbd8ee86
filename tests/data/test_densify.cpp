/*
 * Checks DodajPunktyDodatkowe against Oracle, a direct loop over every station and every point,
 * across many seeded scenarios, and requires the two results to match bit for bit. The flattening
 * drops every terrain point lying strictly less than R from some station in the plane, whatever
 * its height. It keeps the survivors in their order and then appends eight ring points per
 * station, at distance R along the TabDelta rows and at the station's z. Further tests pin down
 * the strict boundary, overlapping stations, the layout after DodajPunktyZPomiaru appends the
 * stations themselves, and the rounded radius text from AddingPointsRadius.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/Lists.h"
#include "data/Densify.h"

namespace kestrum {
namespace {

using Bits = std::array<std::uint64_t, 3>;

// Exact contents of the terrain list, bit for bit.
std::vector<Bits> Contents(const TListaMoja<TTripleDouble>& l) {
    // Bit patterns are compared instead of double values, so -0.0 against 0.0, or differing NaNs,
    // would count as a mismatch.
    std::vector<Bits> out;
    for (int i = 0; i < l.Count(); ++i) {
        out.push_back({std::bit_cast<std::uint64_t>(l[i].x), std::bit_cast<std::uint64_t>(l[i].y),
                       std::bit_cast<std::uint64_t>(l[i].z)});
    }
    return out;
}

using testing::Points;

// The flattening done the plain way: every station against every point, removed entries
// emptied in place, the survivors gathered in order, then the rings.
void Oracle(const TListaMoja<TDanePunktu>& stations, TListaMoja<TTripleDouble>& terrain, double R) {
    // Both entries tested here are null-checked, so a point freed by an earlier station, or
    // emptied before the call, is skipped by every later station and is also left out of the
    // survivors.
    for (int s = 0; s < stations.Count(); ++s) {
        const double ax = stations[s].x, ay = stations[s].y;
        for (int i = 0; i < terrain.Count(); ++i) {
            const TTripleDouble* p = terrain.Items(i);
            if (p == nullptr) continue;
            // The distance is taken as the sqrt of the sum of squares and compared strictly with
            // <. Points at the boundary therefore pass or fail by this exact rounding, and the
            // fast pass must agree with it.
            const double r = std::sqrt((p->x - ax) * (p->x - ax) + (p->y - ay) * (p->y - ay));
            if (r < R) terrain.FreeItem(i);
        }
    }
    TListaMoja<TTripleDouble> survivors;
    for (int i = 0; i < terrain.Count(); ++i) {
        if (terrain.Items(i) != nullptr) survivors.Add(terrain[i]);
    }
    // Move-assigning drops the list that still holds null slots and keeps only the compacted
    // survivors.
    terrain = std::move(survivors);
    for (int s = 0; s < stations.Count(); ++s) {
        for (int k = 0; k < 8; ++k) {
            // The rings follow the survivors, station by station, in TabDelta order. Each ring
            // point takes the station's z, not its z plus the fifth field.
            terrain.Add(TTripleDouble{stations[s].x + R * TabDelta[k].first,
                                      stations[s].y + R * TabDelta[k].second, stations[s].z});
        }
    }
}

struct Input {
    std::vector<TDanePunktu> stations;
    std::vector<TTripleDouble> terrain;
    // These indexes refer to positions in terrain. Load frees them only after the whole terrain
    // has been added.
    std::vector<int> emptied;  // terrain entries left null before the call
};

// Both lists in a test are loaded from the same Input, so the fast pass and the oracle start from
// identical copies, nulls included.
void Load(const Input& in, TListaMoja<TDanePunktu>& s, TListaMoja<TTripleDouble>& t) {
    for (const auto& d : in.stations)
        s.Add(d);
    for (const auto& p : in.terrain)
        t.Add(p);
    for (int i : in.emptied)
        t.FreeItem(i);
}

struct Scenario {
    const char* name;
    double R;
    // The generator is passed in, so one seed always yields the same Input for both runs.
    std::function<Input(std::mt19937_64&)> make;
};

// Points exactly on the circle and one step of a double either side of it.
void AddAround(std::vector<TTripleDouble>& t, double ax, double ay, double R) {
    for (const TDelta& d : TabDelta) {
        const double x = ax + R * d.first, y = ay + R * d.second;
        t.push_back({x, y, 1});
        t.push_back({std::nextafter(x, ax), std::nextafter(y, ay), 2});
        t.push_back({std::nextafter(x, 2 * x - ax), std::nextafter(y, 2 * y - ay), 3});
    }
    t.push_back({ax + 0.6 * R, ay + 0.8 * R, 4});
    t.push_back({ax - 0.8 * R, ay - 0.6 * R, 5});
    t.push_back({ax, ay, 6});
}

std::vector<Scenario> Scenarios() {
    using U = std::uniform_real_distribution<double>;
    // Each scenario stresses one part of the removal: large survey coordinates, stations on
    // terrain points, points at the boundary, stations on cell edges and repeated, many stations
    // within one radius, null entries, and radii near the limits of double precision.
    return {
        {"survey coordinates, scattered", 25.0,
         [](std::mt19937_64& g) {
             Input in;
             U x(487000, 489000), y(5823000, 5825000), z(100, 200);
             for (int i = 0; i < 10000; ++i)
                 in.terrain.push_back({x(g), y(g), z(g)});
             for (int i = 0; i < 150; ++i)
                 in.stations.push_back({i, x(g), y(g), z(g), 1.2});
             return in;
         }},
        {"grid terrain, stations on grid points", 10.0,
         [](std::mt19937_64& g) {
             Input in;
             for (int i = 0; i < 120; ++i)
                 for (int j = 0; j < 120; ++j)
                     in.terrain.push_back({487310.5 + 10 * i, 5823906.25 + 10 * j, 1.0 * i});
             std::uniform_int_distribution<int> k(0, 119);
             for (int i = 0; i < 100; ++i)
                 in.stations.push_back({i, 487310.5 + 10 * k(g), 5823906.25 + 10 * k(g), 50, 1});
             return in;
         }},
        {"points on and beside the circle", 7.3,
         [](std::mt19937_64& g) {
             Input in;
             U x(-500, 500), y(-500, 500);
             for (int i = 0; i < 300; ++i) {
                 const double ax = x(g), ay = y(g);
                 in.stations.push_back({i, ax, ay, 0, 0});
                 AddAround(in.terrain, ax, ay, 7.3);
             }
             std::shuffle(in.terrain.begin(), in.terrain.end(), g);
             return in;
         }},
        {"stations on cell edges and doubled", 4.0,
         [](std::mt19937_64& g) {
             Input in;
             U u(0, 200);
             for (int i = 0; i < 20; ++i)
                 for (int j = 0; j < 20; ++j)
                     in.stations.push_back({i, 4.0 * i, 4.0 * j, 0, 0});
             // Repeating station 37 makes that removal run twice, and its ring is appended twice.
             in.stations.push_back(in.stations[37]);
             for (int i = 0; i < 8000; ++i)
                 in.terrain.push_back({u(g) - 50, u(g) - 50, 0});
             for (int i = 0; i < 80; ++i)
                 AddAround(in.terrain, 4.0 * (i % 20), 4.0 * (i / 20), 4.0);
             return in;
         }},
        {"clustered stations, radius covering many", 300.0,
         [](std::mt19937_64& g) {
             Input in;
             std::normal_distribution<double> near(0, 40);
             U x(-2000, 2000);
             for (int i = 0; i < 400; ++i)
                 in.stations.push_back({i, near(g) + 700, near(g) - 300, 10, 1});
             for (int i = 0; i < 8000; ++i)
                 in.terrain.push_back({x(g), x(g), x(g)});
             return in;
         }},
        {"null entries and points on stations", 3.0,
         [](std::mt19937_64& g) {
             Input in;
             U x(0, 100);
             for (int i = 0; i < 50; ++i)
                 in.stations.push_back({i, x(g), x(g), 1, 1});
             for (int i = 0; i < 3000; ++i)
                 in.terrain.push_back({x(g), x(g), 0});
             // These points sit exactly on the stations, at distance 0, so they are always
             // removed.
             for (const auto& s : in.stations)
                 in.terrain.push_back({s.x, s.y, 9});
             // Every 97th entry from 0 to 2910 is emptied, 31 in all. Both passes must drop these
             // nulls.
             for (int i = 0; i < 3000; i += 97)
                 in.emptied.push_back(i);
             return in;
         }},
        {"radius far below the coordinates' precision", 1e-6,
         [](std::mt19937_64& g) {
             Input in;
             // Near 1e12 one step of a double is about 1.2e-4, far above R. A point one step from
             // a station is therefore kept, while a point at the station's own place is removed.
             U x(1e12, 1e12 + 1000);
             for (int i = 0; i < 40; ++i)
                 in.stations.push_back({i, x(g), x(g), 0, 0});
             for (int i = 0; i < 2000; ++i)
                 in.terrain.push_back({x(g), x(g), 0});
             for (const auto& s : in.stations) {
                 in.terrain.push_back({s.x, s.y, 1});
                 in.terrain.push_back({std::nextafter(s.x, 0.0), s.y, 2});
             }
             return in;
         }},
        {"tiny radius", 1e-120,
         [](std::mt19937_64& g) {
             Input in;
             U x(-1e-118, 1e-118);
             for (int i = 0; i < 30; ++i)
                 in.stations.push_back({i, x(g), x(g), 0, 0});
             for (int i = 0; i < 500; ++i)
                 in.terrain.push_back({x(g), x(g), 0});
             for (const auto& s : in.stations)
                 in.terrain.push_back({s.x + 5e-121, s.y, 1});
             return in;
         }},
        {"huge radius", 1e150,
         [](std::mt19937_64& g) {
             Input in;
             // Coordinate differences reach 2e152, so the summed squares stay near 8e304, below
             // the largest double, and the distances stay finite.
             U x(-1e152, 1e152);
             for (int i = 0; i < 10; ++i)
                 in.stations.push_back({i, x(g), x(g), 0, 0});
             for (int i = 0; i < 500; ++i)
                 in.terrain.push_back({x(g), x(g), 0});
             return in;
         }},
        {"no stations", 5.0,
         [](std::mt19937_64& g) {
             Input in;
             U x(0, 10);
             for (int i = 0; i < 100; ++i)
                 in.terrain.push_back({x(g), x(g), 0});
             return in;
         }},
        {"no terrain", 5.0,
         [](std::mt19937_64&) {
             Input in;
             in.stations.push_back({1, 0, 0, 0, 0});
             return in;
         }},
    };
}

TEST(DensifyTest, RemovalMatchesThePlainPassPointForPoint) {
    for (const Scenario& sc : Scenarios()) {
        // Three seeds per scenario. The count is asserted first so that the bitwise comparison
        // only runs on lists of equal length.
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(sc.name) + ", seed " + std::to_string(seed));
            std::mt19937_64 g(seed);
            const Input in = sc.make(g);
            TListaMoja<TDanePunktu> s1, s2;
            TListaMoja<TTripleDouble> fast, plain;
            Load(in, s1, fast);
            Load(in, s2, plain);
            DodajPunktyDodatkowe(s1, fast, sc.R);
            Oracle(s2, plain, sc.R);
            ASSERT_EQ(fast.Count(), plain.Count());
            EXPECT_TRUE(Contents(fast) == Contents(plain));
            // The stations list must keep its length.
            EXPECT_EQ(s1.Count(), static_cast<int>(in.stations.size()));  // stations untouched
        }
    }
}

// The comparison would prove little if nothing were removed or everything were.
TEST(DensifyTest, ScenariosRemoveSomeAndKeepSome) {
    for (const Scenario& sc : Scenarios()) {
        SCOPED_TRACE(sc.name);
        std::mt19937_64 g(1);
        const Input in = sc.make(g);
        if (in.stations.empty() || in.terrain.empty() || sc.R > 1e100) continue;
        TListaMoja<TDanePunktu> s;
        TListaMoja<TTripleDouble> t;
        Load(in, s, t);
        // Only live entries count as the starting terrain. Null entries are neither kept nor
        // removed.
        const int before = t.Count() - static_cast<int>(in.emptied.size());
        DodajPunktyDodatkowe(s, t, sc.R);
        // Eight ring points per station, a repeated station included, are subtracted to leave the
        // surviving terrain.
        const int kept = t.Count() - 8 * s.Count();
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, before);
    }
}

TEST(DensifyTest, RemovalIsStrictAndIgnoresHeight) {
    TListaMoja<TDanePunktu> s;
    s.Add(TDanePunktu{1, 100, 200, 50, 1.5});
    TListaMoja<TTripleDouble> t;
    const std::vector<std::array<double, 3>> kept = {
        {105, 200, 0}, {100, 195, 999}, {103, 204, -5}, {96, 197, 50}};  // all exactly 5 away
    const std::vector<std::array<double, 3>> removed = {
        {104.999999, 200, 0}, {100, 200, 1e6}, {103, 203.9999, 50}, {100, 200, -1e6}};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Removed and kept points alternate, so the compaction must keep the original order of the
        // survivors.
        t.Add(TTripleDouble{removed[i][0], removed[i][1], removed[i][2]});
        t.Add(TTripleDouble{kept[i][0], kept[i][1], kept[i][2]});
    }
    DodajPunktyDodatkowe(s, t, 5.0);
    ASSERT_EQ(t.Count(), 4 + 8);
    auto p = Points(t);
    // Truncating to the survivors leaves the eight ring points out of the comparison.
    p.resize(4);
    EXPECT_EQ(p, kept);
}

TEST(DensifyTest, OverlappingStationsAndRings) {
    // Stations 6 apart with a radius of 5: the point between them lies within both radii,
    // and each station's ring reaches 1 past the other station.
    TListaMoja<TDanePunktu> s;
    s.Add(TDanePunktu{1, 0, 0, 10, 1});
    s.Add(TDanePunktu{2, 6, 0, 20, 1});
    TListaMoja<TTripleDouble> t;
    t.Add(TTripleDouble{-20, 0, 1});
    t.Add(TTripleDouble{3, 0, 2});    // within both
    t.Add(TTripleDouble{3, 3.9, 3});  // 4.92 from both
    t.Add(TTripleDouble{3, 4.9, 4});  // 5.75 from both
    t.Add(TTripleDouble{30, 0, 5});
    DodajPunktyDodatkowe(s, t, 5.0);
    const auto p = Points(t);
    // The survivors are the far points and the one 5.75 away, followed by 16 ring points for the
    // two stations.
    ASSERT_EQ(p.size(), 3u + 16u);
    EXPECT_EQ(p[0], (std::array<double, 3>{-20, 0, 1}));
    EXPECT_EQ(p[1], (std::array<double, 3>{3, 4.9, 4}));
    EXPECT_EQ(p[2], (std::array<double, 3>{30, 0, 5}));
    // Ring point 3 of station 1 is (5, 0), 1 from station 2, and still there.
    EXPECT_EQ(p[3 + 2], (std::array<double, 3>{5, 0, 10}));
    // The ring of station 2 at row 6 is (1, 0) with z 20, one unit from station 1. Rings are
    // appended after the removal pass, so no station removes another station's ring point.
    EXPECT_EQ(p[3 + 8 + 6], (std::array<double, 3>{1, 0, 20}));
}

TEST(DensifyTest, ListEndsWithRingsThenStations) {
    TListaMoja<TDanePunktu> s;
    s.Add(TDanePunktu{7, 1000.5, 2000.25, 120.0, 1.2});
    s.Add(TDanePunktu{8, -3, 4, -7.5, 1.0});
    s.Add(TDanePunktu{9, 1000.5, 2000.25, 99.0, 0.5});  // same place as the first
    TListaMoja<TTripleDouble> t;
    std::vector<std::array<double, 3>> far;
    for (int i = 0; i < 50; ++i) {
        far.push_back({i * 100.0, i * 50.0, i * 1.0});
        t.Add(TTripleDouble{i * 100.0, i * 50.0, i * 1.0});
        // The point (-2, 5) lies at sqrt 2 from (-3, 4), which is under R = 2.6, so it is removed
        // and the 50 far points are left.
        if (i == 20) t.Add(TTripleDouble{-2, 5, 0});  // 1.41 from the second station
    }
    const double R = 2.6;
    DodajPunktyDodatkowe(s, t, R);
    DodajPunktyZPomiaru(s, t);
    // The layout is 50 survivors, then 3 rings of 8, then the 3 station points in station order.
    // Stations sharing a place still each get their own ring and point.
    ASSERT_EQ(t.Count(), 50 + 8 * 3 + 3);
    auto p = Points(t);
    p.resize(50);
    EXPECT_EQ(p, far);
    const int rings = 50;
    for (int k = 0; k < 3; ++k) {
        for (int d = 0; d < 8; ++d) {
            const TTripleDouble& v = t[rings + 8 * k + d];
            EXPECT_EQ(v.x, s[k].x + R * TabDelta[d].first) << k << " " << d;
            EXPECT_EQ(v.y, s[k].y + R * TabDelta[d].second) << k << " " << d;
            EXPECT_EQ(v.z, s[k].z) << "height is z, not z + st";
        }
        const TTripleDouble& st = t[rings + 24 + k];
        EXPECT_EQ(st.x, s[k].x);
        EXPECT_EQ(st.y, s[k].y);
        EXPECT_EQ(st.z, s[k].z) << "height is z, not z + st";
    }
    // Ring order round the circle: +y first, then clockwise.
    EXPECT_EQ(t[rings].x, 1000.5);
    EXPECT_EQ(t[rings].y, 2000.25 + 2.6);
    EXPECT_EQ(t[rings + 2].x, 1000.5 + 2.6);
    EXPECT_EQ(t[rings + 2].y, 2000.25);
}

TEST(DensifyTest, EmptiedTerrainHoldsOnlyRings) {
    TListaMoja<TDanePunktu> s;
    s.Add(TDanePunktu{1, 0, 0, 5, 1});
    TListaMoja<TTripleDouble> t;
    for (int i = 0; i < 10; ++i)
        t.Add(TTripleDouble{0.1 * i, -0.1 * i, 0});
    // All ten points lie within about 1.27 of the station, inside R = 2, so only the eight ring
    // points remain.
    DodajPunktyDodatkowe(s, t, 2.0);
    EXPECT_EQ(t.Count(), 8);
}

TEST(DensifyTest, WithoutStationsTheTerrainStays) {
    TListaMoja<TDanePunktu> s;
    TListaMoja<TTripleDouble> t;
    t.Add(TTripleDouble{1, 2, 3});
    t.Add(TTripleDouble{4, 5, 6});
    // With no stations, neither call changes the terrain or its order.
    DodajPunktyDodatkowe(s, t, 10.0);
    DodajPunktyZPomiaru(s, t);
    EXPECT_EQ(Points(t), (std::vector<std::array<double, 3>>{{1, 2, 3}, {4, 5, 6}}));
}

// A flattening radius of 0 means the run skips the flattening and only appends stations.
TEST(DensifyTest, StationsAppendedAfterTheTerrain) {
    TListaMoja<TDanePunktu> s;
    s.Add(TDanePunktu{1, 10, 20, 30, 1.5});
    s.Add(TDanePunktu{2, 1, 2, 3, 0.5});
    TListaMoja<TTripleDouble> t;
    t.Add(TTripleDouble{10, 20, 31});  // same place as the first station: kept, not merged
    // Each station is appended at its own x, y and z, after the terrain and in station order.
    DodajPunktyZPomiaru(s, t);
    EXPECT_EQ(Points(t),
              (std::vector<std::array<double, 3>>{{10, 20, 31}, {10, 20, 30}, {1, 2, 3}}));
}

TEST(DensifyTest, StatusTextRoundsTheRadius) {
    struct Case {
        double radius;
        const char* text;
    };
    for (const Case& c : {Case{2.6, "3"}, Case{10, "10"}, Case{0.4, "0"},
                          Case{1234567.8, "1234568"}, Case{99.49, "99"}}) {
        // The radius is rounded to the nearest whole number: 2.6 gives "3", 99.49 gives "99" and
        // 0.4 gives "0".
        EXPECT_EQ(AddingPointsRadius(c.radius), c.text) << c.radius;
    }
}

}  // namespace
}  // namespace kestrum
