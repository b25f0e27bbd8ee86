// The command line of the programs that run a correction without a window (kestrum-cli,
// kestrum-mpi): its options, the usage text, and the checks of the outputs before a run.
// Every option is one entry of the table in Options.cpp: its usage lines, what it takes and
// whether it names an input or an output, so an option is added in one place.
#pragma once

#include <optional>
#include <string>

#include "engine/RunHost.h"

namespace kestrum {

class Engine;

namespace cli {

// What differs between the programs that share the command line.
struct Program {
    std::string name;        // in messages: "kestrum-cli: ..."
    std::string invocation;  // the usage line after "Usage: "
    std::string about;       // the paragraph under it, each line ended by '\n'
};

// The options as given. Paths are opened as given and shown as typed; the numbers are
// converted by the run's default conversion, with "." as the decimal point.
struct CommandLine {
    std::optional<std::string> stations, terrain, mesh, out, saveMesh, map, csv, gpkg, regionalDem;
    std::optional<std::string> water, densityRaster;
    int mapWidth = 1600, mapHeight = 1200;
    bool mapSize = false;
    bool outerZoneSetting = false;  // --outer-radius or --tolerance given
    bool waterLevelField = false;   // --water-level-field given
    bool waterDensity = false;      // --water-density given
    bool overwrite = false;
    bool stats = false;
    bool help = false, version = false;
    int threads = 0;
    double heightTolerance = 1.0;
    // The run's numbers and switches as the options set them.
    RunInputs in;

    // The inputs of the run: the files above, no preview, the resume data written.
    RunInputs Inputs() const;
    // The engine's own settings from the options.
    void Configure(Engine& run) const;
};

// The usage text of -h and --help.
std::string Usage(const Program& program);

// Prints a usage error with the hint to --help; returns the exit status 2.
int UsageError(const Program& program, const std::string& what);

// Reads the arguments into options. Returns the exit status when the program ends here:
// 0 after --help or --version (printed on standard output), 2 after a usage error (printed
// on standard error); nothing when the run goes on.
std::optional<int> Parse(const Program& program, int argc, char** argv, CommandLine& options);

// Before hours of computing: every output can be written, none is an input or names the
// same file as another, and no table is replaced without --overwrite. Returns the exit
// status after the message when one fails.
std::optional<int> CheckOutputs(const Program& program, const CommandLine& options);

// The image format (for QImageWriter) of a map file's extension, or null.
const char* MapFormat(const std::string& path);

}  // namespace cli
}  // namespace kestrum
