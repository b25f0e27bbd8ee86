// What a refusal says, in the Polish words the user reads.
#pragma once

#include <string>

#include "data/Phrase.h"
#include "words/Words.h"

namespace kestrum::testing {

inline std::string Polish(const Detail& detail) {
    if (CurrentLanguage() != Language::Polish) UseLanguage(Language::Polish);
    return Words(detail).toStdString();
}

inline std::string Polish(const Phrase& phrase) {
    return Polish(Detail{phrase});
}

}  // namespace kestrum::testing
