// The words of every front end: one catalogue per language (Qt Linguist, compiled into the
// program), and the wording of the run's messages. Polish unless English is asked for.
#pragma once

#include <QString>
#include <exception>
#include <string>
#include <vector>

#include "engine/RunHost.h"

namespace kestrum {

enum class Language { Polish, English };

// The language the environment asks for, the gettext way: the first of LANGUAGE (a list),
// LC_ALL, LC_MESSAGES and LANG that names Polish or English; Polish when none does.
Language LanguageOf(const char* language, const char* lcAll, const char* lcMessages,
                    const char* lang);
Language LanguageFromEnvironment();

// Switches every later Word to the catalogue of this language; false if it cannot be read.
bool UseLanguage(Language language);
Language CurrentLanguage();

// The words of a catalogue entry, in the language in use (the environment's until
// UseLanguage). An id the catalogue lacks comes back as itself, which the catalogue test
// looks for.
QString Word(const char* id);
std::string WordUtf8(const char* id);

// The words for a count: the catalogue's form for n (Polish has three), with n for %n.
QString WordN(const char* id, int n);

// The words with the values put in for %1, %2, ...
QString Fill(const char* id, const std::vector<std::string>& args);

// The same with the words' form for the count n (%n).
QString FillN(const char* id, int n, const std::vector<std::string>& args);

// The catalogue id of a run message's words.
const char* WordId(MsgId id);

// A run message as the window shows it: its words, and its subject right after them.
QString Words(const Msg& msg);

// A message told in parts (a warning and the stations it names), their words one after the
// other.
QString Words(const std::vector<Msg>& parts);

// A detail line in the language in use: its phrases' words one after the other.
QString Words(const Detail& detail);
std::string WordsUtf8(const Detail& detail);

// What a failure says: the words of its phrases when it carries them, else its own text.
std::string WordsUtf8(const std::exception& e);

}  // namespace kestrum
