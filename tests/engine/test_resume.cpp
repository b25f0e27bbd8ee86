// A run stopped at any point continues from the stations already in its files, after
// checking that they belong to the same inputs and settings, and ends with the very files
// an uninterrupted run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "common/RecordingHost.h"
#include "common/SurveyFolder.h"
#include "common/TestRasters.h"
#include "engine/Engine.h"
#include "engine/RunOutputs.h"

namespace kestrum {
namespace {

using testing::ReadBytes;
using testing::RecordingHost;

std::string Terrain() {
    std::ostringstream s;
    s.precision(17);
    for (int j = 0; j <= 30; ++j)
        for (int i = 0; i <= 30; ++i)
            s << 10.0 * i + 0.01 * ((i * 7 + j * 3) % 5) << ' ' << 10.0 * j << ' '
              << 100 + 0.3 * i + 4 * std::sin(0.4 * i) * std::cos(0.3 * j) << '\n';
    return s.str();
}

std::string Stations(int count) {
    std::ostringstream s;
    for (int k = 0; k < count; ++k)
        s << 100 + k << ' ' << 20 + 8.3 * k << ' ' << 40 + 5.1 * k << ' ' << 105 + 0.2 * k
          << " 1.2\n";
    return s.str();
}

struct Survey : testing::SurveyFolder {
    Survey() {
        dir.Write("Wysokosci.txt", Terrain());
        dir.Write("Pomiary", Stations(30));
        in.csv = dir.File("stacje.csv");
        in.gpkg = dir.File("stacje.gpkg");
        in.resumeData = true;
        in.radius = "40";
        in.flatRadius = "2";
    }
    RunOutcome Run(RecordingHost& host) {
        Engine run;
        run.Threads = 2;
        return run.Licz(in, host);
    }
    std::string Files() const {
        return ReadBytes(in.result.path) + "|" + ReadBytes(in.csv) + "|" +
               std::to_string(GpkgRows());
    }
    // The GeoPackage's stations, counted by the table reader of a run continued.
    std::size_t GpkgRows() const {
        std::unique_ptr<TableStream> g = OpenGpkgStream(in.gpkg, StationColumns(), 1, 2, "", true);
        const std::size_t rows = g->Rows();
        g->Close();
        return rows;
    }
};

std::string CutToLines(const std::string& text, int lines, const std::string& tail) {
    std::size_t at = 0;
    for (int k = 0; k < lines; ++k)
        at = text.find("\r\n", at) + 2;
    return text.substr(0, at) + tail;
}

TEST(ResumeTest, AStoppedRunContinuesToTheFilesOfAnUninterruptedOne) {
    Survey whole;
    RecordingHost first;
    ASSERT_EQ(whole.Run(first), RunOutcome::Completed);
    const std::string result = ReadBytes(whole.in.result.path);
    const std::string csv = ReadBytes(whole.in.csv);
    ASSERT_TRUE(std::filesystem::exists(ResumeDataPath(whole.in.result.path)));

    struct Case {
        const char* name;
        int resultLines, csvRows;
        const char* partial;  // bytes of a line cut short by the stop
    };
    for (const Case& c :
         {Case{"nothing written yet", 0, 0, ""},
          Case{"a line cut short", 11, 11, "     111\t    1"},
          Case{"the table behind the result", 17, 9, ""}, Case{"everything written", 30, 30, ""}}) {
        SCOPED_TRACE(c.name);
        Survey s;
        // The stop: a run stopped after a few stations, its files then cut back further.
        RecordingHost stopped;
        stopped.stopAfterProgress = 20;
        ASSERT_EQ(s.Run(stopped), RunOutcome::Cancelled);
        s.dir.Write("Kestrum_Wynik.txt", CutToLines(result, c.resultLines, c.partial));
        s.dir.Write("stacje.csv", CutToLines(csv, c.csvRows + 1, ""));
        const std::size_t kept = std::min({static_cast<std::size_t>(c.resultLines),
                                           static_cast<std::size_t>(c.csvRows), s.GpkgRows()});

        s.in.resume = true;
        RecordingHost resumed;
        ASSERT_EQ(s.Run(resumed), RunOutcome::Completed);
        EXPECT_TRUE(resumed.questions.empty());
        EXPECT_EQ(ReadBytes(s.in.result.path), result);
        EXPECT_EQ(ReadBytes(s.in.csv), csv);
        EXPECT_EQ(s.GpkgRows(), 30u);
        // Only what some file was missing was computed.
        EXPECT_EQ(resumed.progress.size(), 30u - kept);
    }
}

TEST(ResumeTest, OtherInputsOrSettingsAreRefusedAndNothingIsTouched) {
    struct Case {
        const char* name;
        std::function<void(Survey&)> change;
        const char* named;  // part of the reason
    };
    const std::vector<Case> cases = {
        {"density", [](Survey& s) { s.in.density = "2.5"; }, "density"},
        {"radius", [](Survey& s) { s.in.radius = "45"; }, "radius"},
        {"terrain edited", [](Survey& s) { s.dir.Write("Wysokosci.txt", Terrain() + "1 1 1\n"); },
         "terrain"},
        {"stations edited", [](Survey& s) { s.dir.Write("Pomiary", Stations(31)); }, "stations"},
        {"merge switch", [](Survey& s) { s.in.mergeStations = false; }, "merge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Survey s;
        RecordingHost stopped;
        stopped.stopAfterProgress = 10;
        ASSERT_EQ(s.Run(stopped), RunOutcome::Cancelled);
        const std::string before = s.Files();
        c.change(s);
        s.in.resume = true;
        RecordingHost host;
        EXPECT_EQ(s.Run(host), RunOutcome::Stopped);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].id, MsgId::CannotResume);
        EXPECT_NE(host.messages[0].detail.find(c.named), std::string::npos)
            << host.messages[0].detail;
        EXPECT_EQ(s.Files(), before);
    }

    // No resume data beside the result: nothing to continue from.
    Survey s;
    s.dir.Write("Kestrum_Wynik.txt", "     100\t1\t2\t3\t4\r\n");
    s.in.resume = true;
    RecordingHost host;
    EXPECT_EQ(s.Run(host), RunOutcome::Stopped);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].detail.find("brak danych do wznowienia"), std::string::npos);

    // No result file yet: the run starts from its first station.
    Survey fresh;
    fresh.in.resume = true;
    RecordingHost freshHost;
    EXPECT_EQ(fresh.Run(freshHost), RunOutcome::Completed);
    EXPECT_EQ(freshHost.progress.size(), 30u);
}

// ---- Every setting the resume data records ---------------------------------------------------

// A run with everything the resume data can record: a raster terrain of two bands, merged
// stations, a flattening radius, an outer zone from a regional raster of two bands, both
// tables. Or the same stations on a mesh.
struct FullSurvey : testing::SurveyFolder {
    static testing::Grid Raster(double cell, double half, double bump) {
        const int n = static_cast<int>(2 * half / cell);
        testing::Grid g = testing::PlaneGrid(n, n, {-half, cell, 0, half, 0, -cell});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                g.At(i, j) += 3 * std::sin(0.3 * i) * std::cos(0.2 * j);
        g.At(n / 3, n / 2) += bump;  // one height: the same file size, other contents
        g.bands = 2;
        return g;
    }
    static std::string Mesh(double shift) {
        std::ostringstream s;
        s << "OFF\n" << 21 * 21 << ' ' << 2 * 20 * 20 << " 0\n";
        for (int j = 0; j <= 20; ++j)
            for (int i = 0; i <= 20; ++i)
                s << -200 + 20 * i << ' ' << -200 + 20 * j << ' '
                  << 100 + 0.2 * i + 2 * std::sin(0.5 * j) + (i == 7 && j == 9 ? shift : 0) << '\n';
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i) {
                const int a = j * 21 + i;
                s << "3 " << a << ' ' << a + 1 << ' ' << a + 22 << "\n3 " << a << ' ' << a + 22
                  << ' ' << a + 21 << '\n';
            }
        return s.str();
    }
    static std::string StationLines(double dx) {
        std::ostringstream s;
        s.precision(17);
        for (int k = 0; k < 12; ++k)
            s << 200 + k << ' ' << -90 + 15.5 * k + (k == 5 ? dx : 0) << ' ' << 60 - 11.0 * k << ' '
              << 95 + 0.5 * k << " 1.1\n";
        return s.str();
    }

    explicit FullSurvey(bool mesh = false) {
        testing::WriteRaster(dir, "teren.tif", Raster(5, 250, 0));
        testing::WriteRaster(dir, "region.tif", Raster(50, 3000, 0));
        dir.Write("siatka.off", Mesh(0));
        dir.Write("Pomiary", StationLines(0));
        in.terrain = File("teren.tif");
        in.band = 1;
        in.mesh = File("siatka.off");
        in.meshFile = mesh;
        in.regionalDem = dir.File("region.tif");
        in.regionalBand = 1;
        in.outerRadius = 2000;
        in.csv = dir.File("stacje.csv");
        in.gpkg = dir.File("stacje.gpkg");
        in.resumeData = true;
        in.density = "2.67";
        in.radius = "60";
        in.flatRadius = "2";
    }
    RunOutcome Run(RecordingHost& host) {
        Engine run;
        run.Threads = 2;
        return run.Licz(in, host);
    }
    // Every file of the folder: its bytes and its stamp (size, times, inode).
    std::map<std::string, std::pair<std::string, Engine::FileStamp>> Snapshot() const {
        std::map<std::string, std::pair<std::string, Engine::FileStamp>> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
            const std::string p = e.path().string();
            files[e.path().filename().string()] = {ReadBytes(p), Engine::Stamp(p)};
        }
        return files;
    }
};

// Writes new contents and gives the file its old modification time back, so that only its
// contents tell the change.
void Rewrite(const std::string& path, const std::function<void()>& write) {
    const auto time = std::filesystem::last_write_time(path);
    write();
    std::filesystem::last_write_time(path, time);
}

TEST(ResumeTest, EverySettingTheResumeDataRecordsRefusesTheRunAndTouchesNothing) {
    struct Case {
        const char* name;
        bool mesh;  // the stopped run read the mesh, not the terrain raster
        std::function<void(FullSurvey&)> change;
        const char* named;  // the first line of the resume data that differs, as it is now
    };
    using testing::WriteRaster;
    const std::vector<Case> cases = {
        {"stations edited, its time kept", false,
         [](FullSurvey& s) {
             Rewrite(s.in.stations.path,
                     [&] { s.dir.Write("Pomiary", FullSurvey::StationLines(-1)); });
         },
         "stations"},
        {"terrain raster edited, its time kept", false,
         [](FullSurvey& s) {
             Rewrite(s.in.terrain.path,
                     [&] { WriteRaster(s.dir, "teren.tif", FullSurvey::Raster(5, 250, 0.25)); });
         },
         "terrain"},
        {"terrain band", false, [](FullSurvey& s) { s.in.band = 2; }, "band"},
        {"merge switch", false, [](FullSurvey& s) { s.in.mergeStations = false; }, "merge"},
        {"mesh instead of the terrain", false, [](FullSurvey& s) { s.in.meshFile = true; }, "mesh"},
        {"mesh edited, its time kept", true,
         [](FullSurvey& s) {
             Rewrite(s.in.mesh.path, [&] { s.dir.Write("siatka.off", FullSurvey::Mesh(0.5)); });
         },
         "mesh"},
        {"density", false, [](FullSurvey& s) { s.in.density = "2.5"; }, "density"},
        {"reading radius", false, [](FullSurvey& s) { s.in.radius = "70"; }, "radius"},
        {"flattening radius", false, [](FullSurvey& s) { s.in.flatRadius = "3"; }, "flat_radius"},
        {"curvature turned off", false, [](FullSurvey& s) { s.in.curvature = false; }, "curvature"},
        {"regional raster edited, its time kept", false,
         [](FullSurvey& s) {
             Rewrite(s.in.regionalDem,
                     [&] { WriteRaster(s.dir, "region.tif", FullSurvey::Raster(50, 3000, 7)); });
         },
         "regional_dem"},
        {"regional band", false, [](FullSurvey& s) { s.in.regionalBand = 2; }, "regional_band"},
        {"no outer zone", false, [](FullSurvey& s) { s.in.regionalDem.clear(); }, "curvature"},
        {"outer radius", false, [](FullSurvey& s) { s.in.outerRadius = 2100; }, "outer_radius"},
        {"tolerance", false, [](FullSurvey& s) { s.in.tolerance = 0.0005; }, "tolerance"},
        {"CSV no longer asked for", false, [](FullSurvey& s) { s.in.csv.clear(); }, "csv"},
        {"GeoPackage no longer asked for", false, [](FullSurvey& s) { s.in.gpkg.clear(); }, "gpkg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullSurvey s(c.mesh);
        RecordingHost stopped;
        stopped.stopAfterProgress = 5;
        ASSERT_EQ(s.Run(stopped), RunOutcome::Cancelled);
        ASSERT_TRUE(stopped.messages.empty()) << stopped.messages[0].text;
        c.change(s);
        const auto before = s.Snapshot();
        ASSERT_EQ(before.count("stacje.gpkg"), 1u);
        s.in.resume = true;
        RecordingHost host;
        EXPECT_EQ(s.Run(host), RunOutcome::Stopped);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].id, MsgId::CannotResume);
        const std::string& why = host.messages[0].detail;
        EXPECT_NE(why.find(std::string("jest: ") + c.named + " "), std::string::npos) << why;
        // Nothing written, renamed, truncated or created: every file's bytes and times.
        EXPECT_TRUE(s.Snapshot() == before);
        EXPECT_TRUE(host.progress.empty());
    }

    // The resume data names files by their contents: written again with the same bytes, the
    // terrain and the regional raster still belong to the run.
    FullSurvey s;
    RecordingHost stopped;
    stopped.stopAfterProgress = 5;
    ASSERT_EQ(s.Run(stopped), RunOutcome::Cancelled);
    for (const std::string& path : {s.in.terrain.path, s.in.regionalDem}) {
        const std::string bytes = ReadBytes(path);
        std::filesystem::remove(path);
        s.dir.Write(std::filesystem::path(path).filename().string(), bytes);
    }
    s.in.resume = true;
    RecordingHost host;
    EXPECT_EQ(s.Run(host), RunOutcome::Completed);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace kestrum
