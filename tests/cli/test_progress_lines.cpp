// The progress lines written when standard error is not a terminal, on a clock the test
// turns by hand.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/Terminal.h"

namespace kestrum::cli {
namespace {

struct LoggedRun {
    double now = 0;
    std::ostringstream out;
    // The clock reads the field now, so each test moves time just by assigning r.now before a
    // call.
    ProgressLines lines{&out, [this] { return now; }};

    // The lines written since the last call.
    std::string Take() {
        std::string s = out.str();
        // Emptying the stream means each Take returns only the text written after the previous
        // Take.
        out.str("");
        return s;
    }
};

TEST(ProgressLines, ALineEveryTenSecondsAndASummary) {
    LoggedRun r;
    // The first count writes nothing and sets the start for elapsed time: at 10 s with 25 of 100
    // done, 75 remain at 2.5 a second, so about 0:30.
    r.lines.StationsDone(0, 100);
    EXPECT_EQ(r.Take(), "");
    struct Step {
        double at;
        int done;  // -1: the run only waits
        const char* line;
    };
    const Step steps[] = {
        {4, 10, ""},
        {10, 25, "postęp: 25 z 100 stacji (25%), upłynęło 0:10, pozostało ok. 0:30\n"},
        {15, -1, ""},
        // No station has ended for ten seconds: the line comes while the run waits.
        {20, -1, "postęp: 25 z 100 stacji (25%), upłynęło 0:20, pozostało ok. 1:00\n"},
        {29, 90, ""},
        {30, 99, "postęp: 99 z 100 stacji (99%), upłynęło 0:30, pozostało ok. 0:00\n"},
        {30.5, 100, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        r.now = s.at;
        if (s.done >= 0) {
            r.lines.StationsDone(s.done, 100);
        } else {
            // Tick lets a line come out with no new count: at 20 s, 75 remain at 25/20 a second,
            // so about 1:00.
            r.lines.Tick();
        }
        EXPECT_EQ(r.Take(), s.line);
    }
    r.now = 100;
    r.lines.Summary(2);
    EXPECT_EQ(r.Take(), "koniec: 100 z 100 stacji w 1:40, ostrzeżeń: 2\n");
}

TEST(ProgressLines, ResumedRunCountsOnlyItsOwnStationsForThePace) {
    LoggedRun r;
    r.now = 1000;
    // Only the stations after this first count set the pace: 10 in 10 s leaves 50 at one a second,
    // so 50 s.
    r.lines.StationsDone(40, 100);
    EXPECT_FALSE(r.lines.Left());
    r.now = 1010;
    r.lines.StationsDone(50, 100);
    ASSERT_TRUE(r.lines.Left());
    EXPECT_DOUBLE_EQ(*r.lines.Left(), 50.0);
    EXPECT_EQ(r.Take(), "postęp: 50 z 100 stacji (50%), upłynęło 0:10, pozostało ok. 0:50\n");
}

TEST(ProgressLines, WithoutAStreamOnlyTheEstimate) {
    double now = 0;
    ProgressLines lines(nullptr, [&] { return now; });
    lines.StationsDone(0, 10);
    now = 20;
    // Even with no stream the estimate is kept: 6 left at 4/20 a second gives 30 s.
    lines.StationsDone(4, 10);
    lines.Tick();
    lines.Summary(0);
    ASSERT_TRUE(lines.Left());
    EXPECT_DOUBLE_EQ(*lines.Left(), 30.0);
}

TEST(ProgressLines, NoSummaryWhenNoStationWasCounted) {
    LoggedRun r;
    r.now = 50;
    r.lines.Tick();
    r.lines.Summary(1);
    EXPECT_EQ(r.Take(), "");
}

TEST(ProgressLines, DurationsInMinutesAndHours) {
    const std::pair<double, const char*> cases[] = {{0, "0:00"},       {59.4, "0:59"},
                                                    {61, "1:01"},      {3599.6, "1:00:00"},
                                                    {3725, "1:02:05"}, {-3, "0:00"}};
    // Seconds are rounded, so 3599.6 becomes a full hour, and a negative value shows as 0:00.
    for (const auto& [s, text] : cases)
        EXPECT_EQ(Duration(s), text) << s;
}

}  // namespace
}  // namespace kestrum::cli
