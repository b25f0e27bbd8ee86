// Words for the user by their catalogue id and the values they take: the layers below the
// front ends say what happened, each front end words it in its own language.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Marks a catalogue id where it is written, so that the catalogue check finds it; the words
// come from the front end.
#define KESTRUM_TRID(id) id

namespace kestrum {

struct Phrase {
    // The catalogue id; null for a text already worded elsewhere (a system's or a library's
    // own message), which is shown as it is.
    const char* id = nullptr;
    // The values the words put in (%1, %2, ...), already written out; the text itself when
    // id is null.
    std::vector<std::string> args;

    Phrase() = default;
    explicit Phrase(const char* i, std::vector<std::string> a = {}) : id(i), args(std::move(a)) {}
    // A text worded elsewhere, shown as it is.
    static Phrase Verbatim(std::string text) { return Phrase(nullptr, {std::move(text)}); }
    bool Empty() const { return id == nullptr && (args.empty() || args[0].empty()); }
};

// A line of phrases, worded one after the other.
using Detail = std::vector<Phrase>;

// An error whose words the front end gives; what() holds the ids and values, for logs only.
class PhraseError : public std::runtime_error {
  public:
    explicit PhraseError(Detail detail)
        : std::runtime_error(Raw(detail)), detail_(std::move(detail)) {}
    const Detail& Said() const { return detail_; }

    // "id(value, value) id(value)": the phrases without their words.
    static std::string Raw(const Detail& detail) {
        std::string out;
        for (const Phrase& p : detail) {
            if (!out.empty()) out += ' ';
            out += p.id != nullptr ? p.id : "";
            out += '(';
            for (std::size_t i = 0; i < p.args.size(); ++i)
                out += (i > 0 ? ", " : "") + p.args[i];
            out += ')';
        }
        return out;
    }

  private:
    Detail detail_;
};

}  // namespace kestrum
