// The indexed, parallel station loop against the plain one: same triangles, same sums,
// byte-identical result files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/RecordingHost.h"
#include "common/Surveys.h"
#include "common/TempDir.h"
#include "engine/Engine.h"
#include "engine/StationLoop.h"

namespace kestrum {
namespace {

using testing::ReadBytes;
using testing::RecordingHost;
using testing::TempDir;

// A terrain of random triangles over points; the index must not care how they were made.
struct Corpus {
    // Passed to SCOPED_TRACE, so a failure names the terrain case it came from.
    const char* name;
    TerrainArrays terrain;
    // Built by Stations() from this terrain's own points, 60 per case.
    std::vector<TDanePunktu> stations;
    // One radius shared by the index, the brute-force triangle test and StationCorrection.
    double radius;
};

// Points fall in [x0, x0+size) × [y0, y0+size) with heights in [100, 200). With clustered set,
// every point whose index is not a multiple of 4 is moved to a normal spread of size/20 around
// (size/2, size/3), so three of four points crowd one spot and may leave the square.
TerrainArrays RandomTerrain(std::mt19937_64& rng, int npoints, int ntri, double x0, double y0,
                            double size, bool clustered) {
    TerrainArrays t;
    std::uniform_real_distribution<double> u(0, size), h(100, 200), small(-0.05, 0.05);
    std::normal_distribution<double> cl(0, size / 20);
    for (int i = 0; i < npoints; ++i) {
        double x = u(rng), y = u(rng);
        // Points at indices 0, 4, 8, … keep their uniform position, so the cluster still has
        // sparse surroundings.
        if (clustered && i % 4 != 0) {
            x = size / 2 + cl(rng);
            y = size / 3 + cl(rng);
        }
        t.points.push_back({x0 + x, y0 + y, h(rng)});
    }
    // Triangles from nearby points (by index in a sorted-by-x copy would be nicer; random
    // corners within a small window of indices keep most triangles small).
    std::uniform_int_distribution<int> pick(0, npoints - 1), near(-30, 30);
    // Corner a is uniform; the other two lie within 30 indices of it, clamped to [0, npoints-1].
    // Clamping can repeat a corner (a = 0 with an offset of -12 gives 0 again), so degenerate
    // triangles are part of the data too.
    for (int j = 0; j < ntri; ++j) {
        const int a = pick(rng);
        auto clampi = [&](int k) { return std::min(npoints - 1, std::max(0, k)); };
        t.triangles.push_back({a, clampi(a + near(rng)), clampi(a + near(rng))});
    }
    return t;
}

// Each station copies a randomly drawn terrain point and is placed by i % 4, so every case mixes
// stations on the terrain, near the radius edge and far away; nr is simply i.
std::vector<TDanePunktu> Stations(std::mt19937_64& rng, const TerrainArrays& t, int n,
                                  double radius) {
    std::vector<TDanePunktu> s;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(t.points.size()) - 1);
    for (int i = 0; i < n; ++i) {
        const TTripleDouble& v = t.points[static_cast<std::size_t>(pick(rng))];
        switch (i % 4) {
            case 0:  // on a terrain point
                s.push_back({i, v.x, v.y, v.z, 1.2});
                break;
            case 1:  // a terrain point exactly at the reading radius
                // Moved west by the radius, so the vertex v sits at the radius' distance, up to
                // rounding, testing the boundary of the inside test.
                s.push_back({i, v.x - radius, v.y, v.z - 3, 1.0});
                break;
            case 2:
                // For radius 50, v lies about sqrt(0.37² + 25²) ≈ 25.003 from the station, well
                // inside.
                s.push_back({i, v.x + 0.37, v.y - radius * 0.5, v.z + 2, 1.0});
                break;
            default:  // far outside the terrain
                // 1e5 away is beyond every case's terrain and beyond every radius used (the
                // largest is 1e4), so such stations should find no triangle.
                s.push_back({i, v.x + 1e5, v.y, v.z, 1.0});
        }
    }
    return s;
}

// An (n+1)×(n+1) lattice of nodes, row by row, each cell split along the diagonal from node a to
// a+n+2. For n = 2 node (i, j) is j*3+i, and cell (0, 0) gives {0, 1, 4} and {0, 4, 3}.
TerrainArrays Grid(int n, double spacing, double x0, double y0) {
    TerrainArrays g;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            g.points.push_back({x0 + spacing * i, y0 + spacing * j, 0.1 * ((i * j) % 7)});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            g.triangles.push_back({a, a + 1, a + n + 2});
            g.triangles.push_back({a, a + n + 2, a + n + 1});
        }
    return g;
}

// All cases draw from one seeded generator in the order listed, so the data repeat on every run;
// inserting or reordering a case changes the random data of every case after it.
std::vector<Corpus> MakeCorpus() {
    std::vector<Corpus> c;
    std::mt19937_64 rng(20261216);
    auto add = [&](const char* name, TerrainArrays t, double radius) {
        auto st = Stations(rng, t, 60, radius);
        c.push_back({name, std::move(t), std::move(st), radius});
    };
    add("uniform", RandomTerrain(rng, 3000, 6000, 0, 0, 500, false), 50);
    add("clustered", RandomTerrain(rng, 3000, 6000, 0, 0, 500, true), 30);
    add("map coordinates", RandomTerrain(rng, 3000, 6000, 500000, 5800000, 400, false), 50);
    // A 1e4 radius over a 40-wide terrain puts every vertex within reach of a station on the
    // terrain.
    add("radius larger than the terrain", RandomTerrain(rng, 500, 900, -20, -20, 40, false), 1e4);
    // Regular grids split along one diagonal: many vertices exactly at whole distances
    // from stations on grid nodes.
    add("grid", Grid(60, 1.0, 0, 0), 10);
    add("tiny radius on a fine grid", Grid(60, 0.1, 0, 0), 0.35);
    add("grid at map coordinates", Grid(80, 2.5, 487310.5, 5823906.25), 50);
    return c;
}

// Compares bit patterns, so -0.0 differs from 0.0 and a NaN matches an identical NaN, where ==
// would say the opposite in both cases.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// For each case and station the index must list exactly the triangles whose three corners all lie
// within the radius, in ascending order, and its correction must equal StationCorrection bit for
// bit for both values of the last argument.
TEST(StationIndexTest, FindsTheSameTrianglesAndGivesTheSameBits) {
    for (const Corpus& c : MakeCorpus()) {
        SCOPED_TRACE(c.name);
        TriangleIndex index(c.terrain, c.radius);
        ASSERT_TRUE(index.Usable());
        std::vector<int> used, scratch;
        int stationsWithTriangles = 0;
        for (const TDanePunktu& s : c.stations) {
            // The plain test, triangle by triangle.
            std::vector<int> expected;
            for (std::size_t j = 0; j < c.terrain.triangles.size(); ++j) {
                bool in = true;
                for (int k : c.terrain.triangles[j]) {
                    const TTripleDouble& v = c.terrain.points[static_cast<std::size_t>(k)];
                    in = in && !(std::sqrt((v.x - s.x) * (v.x - s.x) + (v.y - s.y) * (v.y - s.y)) >
                                 c.radius);
                }
                if (in) expected.push_back(static_cast<int>(j));
            }
            index.Used(s.x, s.y, used);
            ASSERT_EQ(used, expected) << "station " << s.nr;
            // Counts stations that found any triangle; the later check (more than 10) keeps a case
            // whose stations all miss the terrain, where empty lists agree trivially, from
            // passing.
            stationsWithTriangles += !expected.empty();
            for (double rot : {2.67, -1.0}) {
                const double plain = StationCorrection(s, c.terrain, c.radius, rot);
                const double fast = index.Correction(s, rot, scratch);
                EXPECT_TRUE(SameBits(plain, fast))
                    << "station " << s.nr << ": " << plain << " vs " << fast;
            }
        }
        EXPECT_GT(stationsWithTriangles, 10);
    }
}

// One valid triangle over three points; only the radius changes, then a bad corner.
TEST(StationIndexTest, UnusableTerrainFallsBackToThePlainLoop) {
    TerrainArrays t;
    t.points = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    t.triangles = {{0, 1, 2}};
    EXPECT_TRUE(TriangleIndex(t, 5).Usable());
    EXPECT_FALSE(TriangleIndex(t, 0).Usable());
    EXPECT_FALSE(TriangleIndex(t, -3).Usable());
    EXPECT_FALSE(TriangleIndex(t, INFINITY).Usable());
    EXPECT_FALSE(TriangleIndex(t, 1e-323).Usable());  // cells of 0
    // The smallest radius here that still gives an index Usable reports as usable.
    EXPECT_TRUE(TriangleIndex(t, 1e-320).Usable());
    // Corner 3 names a point that does not exist among the three, which alone makes the index
    // unusable.
    t.triangles.push_back({0, 1, 3});
    EXPECT_FALSE(TriangleIndex(t, 5).Usable());
}

// Whole runs on the sample surveys: plain loop, indexed loop on one thread and on two.
TEST(StationLoopTest, ResultFilesAreByteIdenticalOnTheSampleSurveys) {
    // All strings as RunInputs takes them; mesh selects the mesh reader for the .off terrain.
    struct Run {
        const char* survey;
        const char* terrain;
        bool mesh;
        const char* radius;
        const char* flat;
    };
    const std::vector<Run> runs = {
        {"small", "terrain.txt", false, "50", "0"},
        {"small", "terrain_scattered.txt", false, "80", "3"},
        {"small", "terrain_grid.off", true, "50", "0"},
        {"medium", "terrain_grid.off", true, "50", "0"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(std::string(r.survey) + "/" + r.terrain);
        const std::filesystem::path dir = testing::SampleSurvey(r.survey);
        TempDir out;
        std::vector<std::string> results;
        // Mode 0 is the plain loop, mode 1 the indexed loop on one thread, mode 2 on two threads;
        // each writes its own wynik<mode>.txt in the same TempDir so the three files can be
        // compared afterwards.
        for (int mode = 0; mode < 3; ++mode) {
            RunInputs in =
                RunInputs::ForFiles((dir / "stations.txt").string(), (dir / r.terrain).string(),
                                    r.mesh, out.File("wynik" + std::to_string(mode) + ".txt"));
            in.density = "2.67";
            in.radius = r.radius;
            in.flatRadius = r.flat;
            Engine run;
            run.PlainLoop = mode == 0;
            run.Threads = mode == 1 ? 1 : 2;
            RecordingHost host;
            ASSERT_EQ(run.Licz(in, host), RunOutcome::Completed);
            results.push_back(ReadBytes(in.result.path));
            // One progress report per station in ListaPunktow, whichever loop ran.
            EXPECT_EQ(host.progress.size(), static_cast<std::size_t>(run.ListaPunktow.Count()));
        }
        // Keeps three equal but empty files from passing.
        EXPECT_FALSE(results[0].empty());
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(results[2], results[0]);
    }
}

// A 30×30 terrain whose odd rows are shifted by 0.013, and 40 identical stations at (145, 145);
// the host asks to stop after its tenth progress report, the run must end Cancelled, and the
// result file must hold exactly 9 complete lines.
TEST(StationLoopTest, ParallelLoopKeepsLinesBeforeAFailureAndStopsOnRequest) {
    TempDir dir;
    std::string terrain, stations;
    for (int j = 0; j < 30; ++j)
        for (int i = 0; i < 30; ++i)
            terrain += std::to_string(10 * i + (j % 2) * 0.013) + " " + std::to_string(10 * j) +
                       " " + std::to_string(5 + (i * j) % 3) + "\n";
    for (int n = 0; n < 40; ++n)
        stations += std::to_string(n) + " 145 145 5 1\n";
    dir.Write("t.txt", terrain);
    dir.Write("s.txt", stations);
    RunInputs in =
        RunInputs::ForFiles(dir.File("s.txt"), dir.File("t.txt"), false, dir.File("w.txt"));
    Engine run;
    run.Threads = 2;
    RecordingHost host;
    host.stopAfterProgress = 10;
    EXPECT_EQ(run.Licz(in, host), RunOutcome::Cancelled);
    const std::string partial = ReadBytes(dir.File("w.txt"));
    EXPECT_EQ(std::count(partial.begin(), partial.end(), '\n'), 9);
}

}  // namespace
}  // namespace kestrum
