// The pyramid's cache file: read back on the second opening with the same numbers, and
// rebuilt, never trusted, when it is damaged, of another version or another raster, or
// when the raster (or a source of a VRT) changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/Said.h"
#include "common/TempDir.h"
#include "common/TestRasters.h"
#include "outer/OuterZone.h"
#include "outer/PyramidCache.h"

namespace kestrum {
namespace {

using testing::Grid;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteRaster;

// A rough 300 x 300 grid of 30 m cells: heights that differ from cell to cell, so that a
// pyramid of other heights gives other numbers.
Grid Rough(double lift) {
    Grid g;
    g.columns = g.rows = 300;
    g.gt = {500000, 30, 0, 6000000, 0, -30};
    g.z.resize(300 * 300);
    std::uint64_t k = 12345;
    for (double& z : g.z) {
        k = k * 6364136223846793005ULL + 1442695040888963407ULL;
        z = 400 + lift + static_cast<double>(k >> 40) / (1 << 24) * 200;
    }
    return g;
}

// The outer zones of a few stations: the far blocks come from the pyramid.
std::vector<double> Zones(const RegionalDem& dem) {
    OuterZoneSettings s;
    s.innerRadius = 100;
    s.outerRadius = 6000;
    std::vector<double> out;
    for (const auto& [x, y] : {std::pair{504500.0, 5995500.0}, std::pair{501000.0, 5992000.0}})
        out.push_back(ComputeOuterZone(dem, {1, x, y, 500, 1.0}, 2.67, s).mgal);
    return out;
}

struct Opened {
    bool loaded = false;
    bool saved = false;
    std::string file;
    std::vector<double> zones;
};

Opened OpenWith(const std::string& path, const std::string& folder) {
    RegionalDem dem;
    ReadError err;
    EXPECT_TRUE(dem.Open(path, 0, &err, folder)) << kestrum::testing::Polish(err.Describe());
    return {dem.PyramidLoaded(), dem.PyramidSaved(), dem.PyramidFile(), Zones(dem)};
}

std::vector<double> WithoutCache(const std::string& path) {
    return OpenWith(path, "").zones;
}

void Overwrite(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(PyramidCache, SecondOpeningReadsTheFileAndGivesTheSameNumbers) {
    TempDir dir;
    const std::string path = WriteRaster(dir, "dem.tif", Rough(0));
    const std::string folder = dir.File("cache");
    const Opened first = OpenWith(path, folder);
    EXPECT_FALSE(first.loaded);
    EXPECT_TRUE(first.saved);
    ASSERT_TRUE(std::filesystem::exists(first.file));
    EXPECT_EQ(std::filesystem::path(first.file).parent_path(), folder);
    const Opened second = OpenWith(path, folder);
    EXPECT_TRUE(second.loaded);
    EXPECT_EQ(second.file, first.file);
    EXPECT_EQ(second.zones, first.zones);
    EXPECT_EQ(second.zones, WithoutCache(path));
    // Nothing but the cache file is left in the folder (no temporary file).
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(e.path().string(), first.file);
    }
    EXPECT_EQ(files, 1);
}

TEST(PyramidCache, DamagedOrForeignFilesAreRebuiltNeverTrusted) {
    TempDir dir;
    const std::string path = WriteRaster(dir, "dem.tif", Rough(0));
    const std::string other = WriteRaster(dir, "other.tif", Rough(50));
    const std::string folder = dir.File("cache");
    const std::vector<double> truth = WithoutCache(path);
    const std::string otherFile = OpenWith(other, folder).file;
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;
    };
    const Case cases[] = {
        {"truncated to half", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        {"checksum cut off", [](const std::string& b) { return b.substr(0, b.size() - 8); }},
        {"a byte after the checksum", [](const std::string& b) { return b + "x"; }},
        {"a payload byte changed",
         [](const std::string& b) {
             std::string d = b;
             d[d.size() - 100] = static_cast<char>(d[d.size() - 100] ^ 0x10);
             return d;
         }},
        {"another format version",
         [](const std::string& b) {
             std::string d = b;
             d[8] = static_cast<char>(d[8] + 1);
             return d;
         }},
        {"records of the earlier, smaller moment set",
         [](const std::string& b) {
             std::string d = b;
             const std::uint32_t earlier = 152;
             std::memcpy(d.data() + 16, &earlier, sizeof earlier);
             return d;
         }},
        {"the file of another raster", [&](const std::string&) { return ReadBytes(otherFile); }},
        {"empty", [](const std::string&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened built = OpenWith(path, folder);
        const std::string good = ReadBytes(built.file);
        Overwrite(built.file, c.damage(good));
        const Opened again = OpenWith(path, folder);
        EXPECT_FALSE(again.loaded);
        EXPECT_EQ(again.zones, truth);
        // Rebuilt and written anew.
        EXPECT_TRUE(again.saved);
        EXPECT_EQ(ReadBytes(built.file), good);
    }
}

// Sets a file's access and modification times back to those of before.
void RestoreTimes(const std::string& file, const struct stat& before) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(PyramidCache, ChangedRasterIsNotTakenForTheOldOneEvenWithItsOldTimes) {
    TempDir dir;
    const std::string path = WriteRaster(dir, "dem.tif", Rough(0));
    const std::string folder = dir.File("cache");
    const Opened first = OpenWith(path, folder);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Same size and layout, other heights, and its old modification time.
    WriteRaster(dir, "dem.tif", Rough(30));
    RestoreTimes(path, before);
    const Opened second = OpenWith(path, folder);
    EXPECT_FALSE(second.loaded);
    EXPECT_NE(second.zones, first.zones);
    EXPECT_EQ(second.zones, WithoutCache(path));
}

TEST(PyramidCache, ChangedSourceOfAVrtMakesItsPyramidStale) {
    TempDir dir;
    const std::string source = WriteRaster(dir, "source.tif", Rough(0));
    const std::string vrt =
        dir.Write("mosaic.vrt",
                  "<VRTDataset rasterXSize=\"300\" rasterYSize=\"300\">\n"
                  "  <GeoTransform>500000, 30, 0, 6000000, 0, -30</GeoTransform>\n"
                  "  <VRTRasterBand dataType=\"Float64\" band=\"1\">\n"
                  "    <SimpleSource>\n"
                  "      <SourceFilename relativeToVRT=\"1\">source.tif</SourceFilename>\n"
                  "      <SourceBand>1</SourceBand>\n"
                  "    </SimpleSource>\n"
                  "  </VRTRasterBand>\n"
                  "</VRTDataset>\n");
    const std::string folder = dir.File("cache");
    const Opened first = OpenWith(vrt, folder);
    EXPECT_FALSE(first.loaded);
    EXPECT_TRUE(OpenWith(vrt, folder).loaded);
    WriteRaster(dir, "source.tif", Rough(30));
    const Opened changed = OpenWith(vrt, folder);
    EXPECT_FALSE(changed.loaded);
    EXPECT_NE(changed.file, first.file);
    EXPECT_EQ(changed.zones, WithoutCache(vrt));
}

TEST(PyramidCache, UnwritableFolderLeavesTheRunWithoutACacheFile) {
    TempDir dir;
    const std::string path = WriteRaster(dir, "dem.tif", Rough(0));
    // A file where the folder would be: nothing can be written below it.
    const std::string blocked = dir.Write("blocked", "not a folder");
    const Opened opened = OpenWith(path, blocked + "/cache");
    EXPECT_FALSE(opened.loaded);
    EXPECT_FALSE(opened.saved);
    EXPECT_EQ(opened.zones, WithoutCache(path));
}

// A file of size bytes in folder whose modification time is age seconds ago.
void Aged(const std::string& file, std::size_t size, long age) {
    std::ofstream(file, std::ios::binary) << std::string(size, 'p');
    struct timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= age;
    times[0] = times[1];
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(PyramidCache, PruningDropsTheLeastRecentlyUsedBeyondTheLimits) {
    struct Case {
        const char* name;
        std::size_t files;
        std::uintmax_t bytes;
        std::string kept;  // letters of the cache files left, a newest
    };
    // Files a (newest) .. e (oldest), 100 bytes each but c with 300; the one just written,
    // "w", older than all in its times, stays whatever the limits.
    const Case cases[] = {
        {"within both limits", 8, 10000, "abcdew"},
        {"three files at most", 3, 10000, "abw"},
        {"one file at most", 1, 10000, "w"},
        {"450 bytes at most: c does not fit, and the older go with it though they would", 8, 450,
         "abw"},
        {"250 bytes at most", 8, 250, "aw"},
        {"nothing beside the one written", 0, 0, "w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.File("cache");
        std::filesystem::create_directories(folder);
        const auto name = [&](char k) { return folder + "/pyramid-" + k + ".bin"; };
        long age = 100;
        for (char k : std::string("abcde"))
            Aged(name(k), k == 'c' ? 300 : 100, age += 100);
        Aged(name('w'), 100, 100000);
        // Not the cache's: left alone at any age; a writer's temporary file only once stale.
        Aged(folder + "/notes.txt", 5000, 100000);
        Aged(folder + "/pyramid-f.bin.tmp.1.0", 100, 60);
        Aged(folder + "/pyramid-g.bin.tmp.2.0", 100, 2 * 86400);
        outer::PrunePyramidCache(folder, name('w'), c.files, c.bytes);
        std::string left;
        for (char k : std::string("abcdew"))
            if (std::filesystem::exists(name(k))) left += k;
        EXPECT_EQ(left, c.kept);
        EXPECT_TRUE(std::filesystem::exists(folder + "/notes.txt"));
        EXPECT_TRUE(std::filesystem::exists(folder + "/pyramid-f.bin.tmp.1.0"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/pyramid-g.bin.tmp.2.0"));
    }
}

TEST(PyramidCache, ReadingAFileMakesItTheLastToBePruned) {
    TempDir dir;
    const std::string folder = dir.File("cache");
    const std::string a = WriteRaster(dir, "a.tif", Rough(0));
    const std::string b = WriteRaster(dir, "b.tif", Rough(10));
    const std::string c = WriteRaster(dir, "c.tif", Rough(20));
    const Opened first = OpenWith(a, folder);
    ASSERT_TRUE(first.saved);
    // a's file made old, then read: used most recently of the two before c's comes.
    struct timespec old[2] = {};
    old[0].tv_sec = old[1].tv_sec = 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, first.file.c_str(), old, 0), 0);
    const Opened second = OpenWith(b, folder);
    ASSERT_TRUE(second.saved);
    ASSERT_EQ(::utimensat(AT_FDCWD, second.file.c_str(), old, 0), 0);
    old[0].tv_sec = old[1].tv_sec = 1000000100;  // b's newer than a's
    ASSERT_EQ(::utimensat(AT_FDCWD, second.file.c_str(), old, 0), 0);
    EXPECT_TRUE(OpenWith(a, folder).loaded);
    // Two files at most: c's written, a's read last, b's goes.
    outer::PrunePyramidCache(folder, OpenWith(c, folder).file, 2);
    EXPECT_TRUE(std::filesystem::exists(first.file));
    EXPECT_FALSE(std::filesystem::exists(second.file));
}

TEST(PyramidCache, DefaultFolderFollowsXdgCacheHomeThenHome) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* folder;
    };
    const Case cases[] = {{"/x/cache", "/home/u", "/x/cache/kestrum"},
                          {nullptr, "/home/u", "/home/u/.cache/kestrum"},
                          {"relative", "/home/u", "/home/u/.cache/kestrum"},
                          {nullptr, nullptr, ""}};
    for (const Case& c : cases) {
        c.xdg ? ::setenv("XDG_CACHE_HOME", c.xdg, 1) : ::unsetenv("XDG_CACHE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(outer::DefaultPyramidCacheFolder(), c.folder) << (c.xdg ? c.xdg : "(unset)");
    }
    xdg ? ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace kestrum
