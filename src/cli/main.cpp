// kestrum-cli: the correction run without a window, for scripts and repeated surveys.
#include <exception>
#include <iostream>

#include "cli/Options.h"
#include "cli/Terminal.h"
#include "engine/Engine.h"

int main(int argc, char** argv) {
    using namespace kestrum;
    const cli::Program program{
        "kestrum-cli",
        "kestrum-cli --stations FILE (--terrain FILE | --mesh FILE) --out FILE [options]",
        "Computes the terrain correction of every gravity station and writes the result file:\n"
        "one line per station with its number, x, y, the height of the measuring point (z + st)\n"
        "and the correction in mGal.\n"};
    cli::CommandLine options;
    if (const auto status = cli::Parse(program, argc, argv, options)) return *status;
    if (const auto status = cli::CheckOutputs(program, options)) return *status;
    const cli::AfterRun after(program, options, argv[0]);
    if (const auto status = after.Unavailable()) return *status;

    cli::TerminalHost host(options.overwrite);
    Engine run;
    options.Configure(run);
    try {
        const RunOutcome outcome = run.Licz(options.Inputs(), host);
        host.EndBar();
        if (outcome != RunOutcome::Completed) return 1;
        host.Summary(after.Do(run));
    } catch (const std::exception& e) {
        host.EndBar();
        std::cerr << program.name << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
