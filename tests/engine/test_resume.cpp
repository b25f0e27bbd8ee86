// A run stopped at any point continues from the stations already in its files, after
// checking that they belong to the same inputs and settings, and ends with the very files
// an uninterrupted run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "common/RecordingHost.h"
#include "common/SurveyFolder.h"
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
        EXPECT_EQ(host.messages[0].text, texts::CannotResume);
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

}  // namespace
}  // namespace kestrum
