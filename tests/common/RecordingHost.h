// A run host that records what the run shows, worded in Polish as the window words it, and
// answers its question as told.
#pragma once

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "words/Words.h"

namespace kestrum::testing {

// A run message in the Polish words of the window.
inline std::string PolishWords(const Msg& msg) {
    if (CurrentLanguage() != Language::Polish) UseLanguage(Language::Polish);
    return Words(msg).toStdString();
}

// A detail line in Polish.
inline std::string PolishWords(const Detail& detail) {
    if (CurrentLanguage() != Language::Polish) UseLanguage(Language::Polish);
    return Words(detail).toStdString();
}

// A message told in parts (the run's warnings) in the Polish words of the window.
inline std::string PolishWords(const std::vector<Msg>& parts) {
    if (CurrentLanguage() != Language::Polish) UseLanguage(Language::Polish);
    return Words(parts).toStdString();
}

class RecordingHost : public RunHost {
  public:
    struct Shown {
        MsgId id;
        std::string text, detail;
    };
    std::vector<Shown> messages;
    std::vector<std::string> questions;
    std::vector<std::string> statuses;
    std::vector<int> progress;
    int previews = 0;
    bool answer = true;
    int stopAfterProgress = -1;  // StopRequested() turns true after this many gauge steps

    void Message(const Msg& msg, const Detail& detail) override {
        messages.push_back({msg.id, PolishWords(msg), PolishWords(detail)});
    }
    bool AskYesNo(const Msg& question) override {
        questions.push_back(PolishWords(question));
        return answer;
    }
    void Status(const Msg& msg) override { statuses.push_back(PolishWords(msg)); }
    void Progress(int percent) override { progress.push_back(percent); }
    void Preview(const TListaMoja<TTripleDouble>&, const TListaMoja<Tmatrix3int>&) override {
        ++previews;
    }
    bool StopRequested() override {
        return stopAfterProgress >= 0 && static_cast<int>(progress.size()) >= stopAfterProgress;
    }
};

}  // namespace kestrum::testing
