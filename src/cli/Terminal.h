// The terminal side of a run from the command line: the host that prints the run's
// messages and draws its progress, and what is done once the run has completed.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "cli/Options.h"
#include "engine/RunHost.h"

namespace kestrum {

class Engine;

namespace cli {

// A run's message in the command line's words: the numbers come from options, not the
// window's edits, and a file named follows the words after a space.
std::string CommandLineWords(const Msg& msg);

// The stations' progress as plain lines, for a log that no bar can be drawn in: one when
// every seconds have passed since the last (checked as stations end and while the run
// waits), and a summary at the end; without out, only the estimate of the time left. The
// clock gives seconds from any fixed instant.
class ProgressLines {
  public:
    using Clock = std::function<double()>;
    ProgressLines(std::ostream* out, Clock clock, double every = 10);

    void StationsDone(int done, int total);
    // Writes the line when it is due.
    void Tick();
    // Seconds left at the pace of the stations computed so far; none before the first.
    std::optional<double> Left() const;
    // The summary: stations written, the time since the first count, the warnings.
    void Summary(int warnings);
    bool Started() const { return total_ >= 0; }

  private:
    void Line();
    std::ostream* out_;
    Clock clock_;
    double every_;
    double start_ = 0, last_ = 0;
    int first_ = 0, done_ = 0, total_ = -1;
};

// Minutes and seconds ("4:05"), hours when there are ("1:02:03").
std::string Duration(double seconds);

// The run's messages on standard error, in the options' words; the progress as a bar when
// standard error is a terminal, else as plain lines.
class TerminalHost : public RunHost {
  public:
    explicit TerminalHost(bool overwrite);

    void Message(const Msg& msg, const Detail& detail) override;
    // Without --overwrite, a refusal naming it: a terminal asks nothing.
    bool AskYesNo(const Msg& question) override;
    void Status(const Msg& msg) override;
    void Progress(int percent) override;
    void StationsDone(int done, int total) override;
    void Idle() override;
    void Preview(const TListaMoja<TTripleDouble>&, const TListaMoja<Tmatrix3int>&) override {}

    // Ends the bar's line, so that what is printed next starts a line of its own.
    void EndBar();
    // Without a terminal, the summary line of the stations (none when none were counted).
    void Summary(int warnings);

  private:
    void Draw();

    bool overwrite_;
    bool tty_;
    bool drawn_ = false;
    int percent_ = 0;
    std::string status_;
    ProgressLines lines_;
};

// What the options ask for once the run has completed: the warnings, the saved mesh, the
// map and the statistics. Made before the run: the map needs its drawing application.
class AfterRun {
  public:
    AfterRun(const Program& program, const CommandLine& options, char* argv0);
    ~AfterRun();
    AfterRun(const AfterRun&) = delete;
    AfterRun& operator=(const AfterRun&) = delete;

    // The exit status of a usage error, after its message, when this build cannot do what
    // was asked.
    std::optional<int> Unavailable() const;
    // Raises what writing the mesh or the map raises. Returns the warnings printed.
    int Do(const Engine& run) const;

  private:
    struct Drawing;
    const Program& program_;
    const CommandLine& options_;
    std::unique_ptr<Drawing> drawing_;
};

// The time of each stage, the prisms evaluated and the peak memory, on standard error.
void PrintStats(const Engine& run);

}  // namespace cli
}  // namespace kestrum
