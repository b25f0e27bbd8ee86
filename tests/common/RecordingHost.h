// A run host that records what the run shows and answers its question as told.
#pragma once

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace kestrum::testing {

class RecordingHost : public RunHost {
  public:
    struct Shown {
        std::string text, detail;
    };
    std::vector<Shown> messages;
    std::vector<std::string> questions;
    std::vector<std::string> statuses;
    std::vector<int> progress;
    int previews = 0;
    bool answer = true;
    int stopAfterProgress = -1;  // StopRequested() turns true after this many gauge steps

    void Message(const std::string& text, const std::string& detail) override {
        messages.push_back({text, detail});
    }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void Status(const std::string& text) override { statuses.push_back(text); }
    void Progress(int percent) override { progress.push_back(percent); }
    void Preview(const TListaMoja<TTripleDouble>&, const TListaMoja<Tmatrix3int>&) override {
        ++previews;
    }
    bool StopRequested() override {
        return stopAfterProgress >= 0 && static_cast<int>(progress.size()) >= stopAfterProgress;
    }
};

}  // namespace kestrum::testing
