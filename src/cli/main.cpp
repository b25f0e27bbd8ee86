// kestrum-cli: the correction run without a window, for scripts and repeated surveys.
#include <exception>
#include <iostream>

#include "cli/Options.h"
#include "cli/Terminal.h"
#include "engine/Engine.h"
#include "words/Words.h"

int main(int argc, char** argv) {
    using namespace kestrum;
    const cli::Program program{"kestrum-cli", WordUtf8(QT_TRID_NOOP("cli-invocation")),
                               WordUtf8(QT_TRID_NOOP("cli-about"))};
    cli::CommandLine options;
    // Parse, CheckOutputs and Unavailable can each end the program before the engine is made.
    // AfterRun is built before the run, so that its drawing application already exists when the
    // map is drawn.
    if (const auto status = cli::Parse(program, argc, argv, options)) return *status;
    if (const auto status = cli::CheckOutputs(program, options)) return *status;
    const cli::AfterRun after(program, options, argv[0]);
    if (const auto status = after.Unavailable()) return *status;

    cli::TerminalHost host(options.overwrite);
    Engine run;
    options.Configure(run);
    try {
        const RunOutcome outcome = run.Licz(options.Inputs(), host);
        // Closes the bar before anything else is printed. A run that does not complete exits 1
        // with no warnings, outputs or summary, and an exception from the run or from writing the
        // outputs prints after the program's name and also exits 1.
        host.EndBar();
        if (outcome != RunOutcome::Completed) return 1;
        host.Summary(after.Do(run));
    } catch (const std::exception& e) {
        host.EndBar();
        std::cerr << program.name << ": " << WordsUtf8(e) << '\n';
        return 1;
    }
    return 0;
}
