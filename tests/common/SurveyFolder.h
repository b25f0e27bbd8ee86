// A survey in a folder of its own, with the run's inputs pointing into it under the window's
// default names (the files themselves are the test's to write).
#pragma once

#include <string>

#include "common/TempDir.h"
#include "engine/RunHost.h"

namespace kestrum::testing {

struct SurveyFolder {
    TempDir dir;
    RunInputs in;

    SurveyFolder() {
        in.stations = File("Pomiary");
        in.terrain = File("Wysokosci.txt");
        in.mesh = File("Triangulacja.txt");
        in.result = File("Kestrum_Wynik.txt");
        in.preview = false;
    }
    // A file of the folder, shown by its name as the window would show it.
    RunFile File(const std::string& name) const { return {dir.File(name), name}; }
    std::string Result() const { return in.result.path; }
};

}  // namespace kestrum::testing
