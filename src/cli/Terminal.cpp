/*
 * Prints a command-line run's messages and progress on standard error, and does what the options
 * ask for once the run has completed. TerminalHost puts each run message into the command line's
 * words through CommandLineWords. On a terminal, Status and Progress redraw one bar line in place,
 * and EndBar closes that line before any other text. Elsewhere, ProgressLines writes timed plain
 * lines; its estimate of the time left also feeds the bar. AfterRun is built before the run,
 * because with a map it starts an offscreen Qt application, and Do then uses it.
 */
#include "cli/Terminal.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "data/MeshExport.h"
#include "engine/Engine.h"
#include "words/Words.h"

#ifdef KESTRUM_MAP
#include <QGuiApplication>
#include <QImageWriter>

#include "map/CorrectionMap.h"
#endif

namespace kestrum::cli {

namespace {

#ifdef KESTRUM_MAP
// The map is titled with the stations file's name without its directory. A null image or a failed
// write throws a PhraseError; a failed write also carries the writer's own error text, verbatim.
void SaveMap(const std::string& path, int width, int height, const Engine& run,
             const std::string& stations) {
    const QString name =
        QString::fromStdString(std::filesystem::path(stations).filename().string());
    const CorrectionMap map(MapDataOf(run, name));
    const QImage image = map.Image(QSize(width, height));
    if (image.isNull()) throw PhraseError({Phrase(QT_TRID_NOOP("cli-map-not-drawn"))});
    QImageWriter writer(QString::fromStdString(path), MapFormat(path));
    if (!writer.write(image)) {
        throw PhraseError({Phrase(QT_TRID_NOOP("cli-map-not-written"), {path}),
                           Phrase::Verbatim(writer.errorString().toStdString())});
    }
}
#endif

}  // namespace

// Starts from the message's usual word id and swaps in the command line's wording for the three
// conversion messages and the overwrite refusal only; every other id keeps its usual words. A
// subject is appended after one space only when it is not empty.
std::string CommandLineWords(const Msg& msg) {
    const char* id = WordId(msg.id);
    switch (msg.id) {
        case MsgId::DensityConversion:
            id = QT_TRID_NOOP("cli-density-conversion");
            break;
        case MsgId::RadiusConversion:
            id = QT_TRID_NOOP("cli-radius-conversion");
            break;
        case MsgId::FlatRadiusConversion:
            id = QT_TRID_NOOP("cli-flat-radius-conversion");
            break;
        case MsgId::Overwrite:
            id = QT_TRID_NOOP("cli-overwrite-refused");
            break;
        default:
            break;
    }
    std::string words = Fill(id, msg.args).toStdString();
    if (!msg.subject.empty()) words += ' ' + msg.subject;
    return words;
}

ProgressLines::ProgressLines(std::ostream* out, Clock clock, double every)
    : out_(out), clock_(std::move(clock)), every_(every) {}

void ProgressLines::StationsDone(int done, int total) {
    const double now = clock_();
    // The first call (total_ still -1) fixes the start time and the stations already done, so that
    // the pace leaves them out. For example, a first count of 40 of 200 sets first_ to 40.
    if (total_ < 0) {
        start_ = last_ = now;
        first_ = done;
    }
    done_ = done;
    total_ = total;
    Tick();
}

void ProgressLines::Tick() {
    // Does nothing until every_ seconds have passed since the last line or the first count: with
    // every = 10, a call at 9.5 s writes nothing. Without a stream, nothing is ever written.
    if (out_ == nullptr || total_ < 0 || clock_() - last_ < every_) return;
    Line();
}

std::optional<double> ProgressLines::Left() const {
    if (total_ < 0 || done_ <= first_) return std::nullopt;
    // The seconds per station since the first count, times the stations left. With first_ 40,
    // done_ 100, total_ 200 and 30 s elapsed: 30 / 60 * 100 = 50 s.
    return (clock_() - start_) / (done_ - first_) * (total_ - done_);
}

void ProgressLines::Line() {
    last_ = clock_();
    // The product is taken in long long so that large counts don't overflow int; 3 of 7 gives 42,
    // and a total of 0 shows 100.
    const int percent = total_ > 0 ? static_cast<int>(100LL * done_ / total_) : 100;
    *out_ << Fill(QT_TRID_NOOP("cli-progress-line"),
                  {std::to_string(done_), std::to_string(total_), std::to_string(percent),
                   Duration(last_ - start_)})
                 .toStdString();
    if (const auto left = Left())
        *out_ << Fill(QT_TRID_NOOP("cli-progress-left"), {Duration(*left)}).toStdString();
    *out_ << '\n' << std::flush;
}

void ProgressLines::Summary(int warnings) {
    if (out_ == nullptr || total_ < 0) return;
    *out_ << Fill(QT_TRID_NOOP("cli-progress-summary"),
                  {std::to_string(done_), std::to_string(total_), Duration(clock_() - start_),
                   std::to_string(warnings)})
                 .toStdString()
          << '\n'
          << std::flush;
}

std::string Duration(double seconds) {
    // Negative times show as 0:00 and the rest round to the nearest second: 245 gives "4:05",
    // 3723.4 gives "1:02:03".
    const long long s = std::llround(std::max(seconds, 0.0));
    char buf[32];
    if (s >= 3600) {
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    }
    return buf;
}

// On a terminal the lines get no stream and serve only Left() for the bar; otherwise they go to
// standard error. The clock counts steady_clock seconds, so a change of the wall clock does not
// bend the estimate.
TerminalHost::TerminalHost(bool overwrite)
    : overwrite_(overwrite), tty_(::isatty(2) != 0), lines_(tty_ ? nullptr : &std::cerr, [] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

void TerminalHost::Message(const Msg& msg, const Detail& detail) {
    // Closes a drawn bar first, so that the message starts a line of its own. The detail follows
    // indented by two spaces, and only when it has words.
    EndBar();
    std::cerr << CommandLineWords(msg) << '\n';
    if (const std::string words = WordsUtf8(detail); !words.empty())
        std::cerr << "  " << words << '\n';
}

bool TerminalHost::AskYesNo(const Msg& question) {
    // With --overwrite every question is answered yes without being printed. Otherwise its words
    // are printed as the refusal and the answer is no, since no input is read.
    if (overwrite_) return true;
    EndBar();
    std::cerr << CommandLineWords(question) << '\n';
    return false;
}

void TerminalHost::Status(const Msg& msg) {
    // The status is kept even without a terminal, but it is drawn only on one.
    status_ = CommandLineWords(msg);
    if (tty_) Draw();
}

void TerminalHost::Progress(int percent) {
    percent_ = percent;
    if (tty_) Draw();
}

void TerminalHost::StationsDone(int done, int total) {
    lines_.StationsDone(done, total);
}

void TerminalHost::Idle() {
    lines_.Tick();
}

void TerminalHost::Summary(int warnings) {
    lines_.Summary(warnings);
}

void TerminalHost::EndBar() {
    if (drawn_) std::cerr << '\n';
    drawn_ = false;
}

void TerminalHost::Draw() {
    constexpr int kWidth = 30;
    // Integer scaling to 30 columns: 50 percent fills 15 of them.
    const int filled = percent_ * kWidth / 100;
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] ";
    char pct[8];
    std::snprintf(pct, sizeof pct, "%3d%%", percent_);
    std::cerr << pct;
    if (const auto left = lines_.Left())
        std::cerr << Fill(QT_TRID_NOOP("cli-bar-left"), {Duration(*left)}).toStdString();
    // The leading "\r" returns to the start of the line, and "\033[K" erases what remains of an
    // earlier, longer status.
    std::cerr << "  " << status_ << "\033[K" << std::flush;
    drawn_ = true;
}

// Text and images need a GUI application, but never a screen: the offscreen platform
// works in a terminal, over ssh and in a cron job alike. The application keeps argc and
// argv, so they live here beside it.
struct AfterRun::Drawing {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
#ifdef KESTRUM_MAP
    std::optional<QGuiApplication> app;
#endif
};

AfterRun::AfterRun(const Program& program, const CommandLine& options, char* argv0)
    : program_(program), options_(options), drawing_(std::make_unique<Drawing>()) {
    drawing_->argv[0] = argv0;
#ifdef KESTRUM_MAP
    if (options_.map) {
        // A platform set in the environment is kept; only an unset or empty one becomes offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        drawing_->app.emplace(drawing_->argc, drawing_->argv);
    }
#endif
}

AfterRun::~AfterRun() = default;

std::optional<int> AfterRun::Unavailable() const {
#ifndef KESTRUM_MAP
    // In a build without the map, asking for one is a usage error before the run starts.
    if (options_.map) {
        return UsageError(program_,
                          Fill(QT_TRID_NOOP("cli-without-map"), {program_.name}).toStdString());
    }
#endif
    return std::nullopt;
}

int AfterRun::Do(const Engine& run) const {
    int warnings = 0;
    // Each check returns its messages; a warning counts once however many messages it holds.
    for (const std::vector<Msg>& warning :
         {NoTrianglesWarning(run), TerrainCoverageWarning(run), HeightWarning(run),
          CoverageWarning(run), RegionalHeightWarning(run)}) {
        if (!warning.empty()) {
            std::cerr << Words(warning).toStdString() << '\n';
            ++warnings;
        }
    }
    // The mesh is written before the map, so a failing map throws after the mesh is saved, and a
    // failing mesh leaves both the map and the statistics undone.
    if (options_.saveMesh) WriteMesh(*options_.saveMesh, run.ListaPunktowTeren, run.ListaTrojkatow);
#ifdef KESTRUM_MAP
    if (options_.map) {
        SaveMap(*options_.map, options_.mapWidth, options_.mapHeight, run, *options_.stations);
    }
#endif
    if (options_.stats) PrintStats(run);
    return warnings;
}

namespace {

// A number of the table as it is aligned under the others.
std::string Column(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Counts are padded to ten characters, the width of the "%10.3f" seconds, so that both kinds of
// number line up.
std::string Column(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%10lld", value);
    return text;
}

void StatsLine(const char* id, const std::vector<std::string>& values) {
    std::cerr << Fill(id, values).toStdString() << '\n';
}

}  // namespace

void PrintStats(const Engine& run) {
    const auto& s = run.Report.Stats;
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Each catalogue pads its labels to one width, so that the numbers stand in a column.
    StatsLine(QT_TRID_NOOP("cli-stats-reading"), {Column("%10.3f", s.reading)});
    StatsLine(QT_TRID_NOOP("cli-stats-densifying"), {Column("%10.3f", s.densifying)});
    StatsLine(QT_TRID_NOOP("cli-stats-triangulating"),
              {Column("%10.3f", s.triangulating), std::to_string(run.ListaPunktowTeren.Count()),
               std::to_string(run.ListaTrojkatow.Count())});
    StatsLine(QT_TRID_NOOP("cli-stats-correction"),
              {Column("%10.3f", s.correction), std::to_string(run.ListaPunktow.Count()),
               std::to_string(s.prisms), std::to_string(s.threads)});
    StatsLine(QT_TRID_NOOP("cli-stats-memory"),
              {Column("%10.1f", static_cast<double>(usage.ru_maxrss) / 1024.0)});
    // Without a pyramid, the pyramid, outer and tile lines are left out.
    if (s.pyramid == RunStats::Pyramid::None) return;
    const char* pyramid =
        s.pyramid == RunStats::Pyramid::Loaded  ? QT_TRID_NOOP("cli-stats-pyramid-loaded")
        : s.pyramid == RunStats::Pyramid::Built ? QT_TRID_NOOP("cli-stats-pyramid-built")
                                                : QT_TRID_NOOP("cli-stats-pyramid-kept");
    StatsLine(pyramid, {Column("%10.3f", s.pyramidSeconds)});
    const double mean =
        s.outerStations > 0 ? static_cast<double>(s.outerElements) / s.outerStations : 0.0;
    StatsLine(QT_TRID_NOOP("cli-stats-outer"),
              {Column("%10.3f", s.outerSeconds), Column("%.0f", mean),
               std::to_string(s.outerElementsMost)});
    StatsLine(QT_TRID_NOOP("cli-stats-tiles"), {Column(s.tilesRead), std::to_string(s.tileHits)});
}

}  // namespace kestrum::cli
