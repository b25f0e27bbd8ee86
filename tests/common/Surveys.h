// The sample surveys the tests read: those beside the project when the checkout has them,
// else the small survey that comes with the repository, so that a clone alone runs every
// test. The folder used is printed once per survey, so a log says which data a test saw.
#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace kestrum::testing {

// The folder of the named survey ("small", "medium"); examples/small stands in for any of
// them when the shared surveys are not there.
inline std::filesystem::path SampleSurvey(const std::string& name) {
    const std::filesystem::path shared = std::filesystem::path(KESTRUM_SURVEYS_DIR) / name;
    std::error_code ec;
    const bool there = std::filesystem::exists(shared / "stations.txt", ec);
    const std::filesystem::path used = there ? shared : std::filesystem::path(KESTRUM_EXAMPLES_DIR);
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (told.insert(name).second) {
        std::printf("sample survey \"%s\": %s%s\n", name.c_str(), used.string().c_str(),
                    there ? "" : " (the shared surveys are not beside the project)");
        std::fflush(stdout);
    }
    return used;
}

// True when the named survey is the one asked for, not the stand-in.
inline bool IsSharedSurvey(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(
        std::filesystem::path(KESTRUM_SURVEYS_DIR) / name / "stations.txt", ec);
}

}  // namespace kestrum::testing
