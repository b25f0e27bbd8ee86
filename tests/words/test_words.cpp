// The catalogues: every message of the run has its words in both languages, the Polish ones
// are the window's fixed texts, and the language is chosen the way the system chooses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words/Words.h"

namespace kestrum {
namespace {

// Renders one message in whatever language UseLanguage last set, as UTF-8 bytes, so EXPECT_EQ can
// compare it with the plain string literals below.
std::string Said(const Msg& msg) {
    return Words(msg).toStdString();
}

// Casts each integer from 0 to kMsgIds - 1 to a MsgId, so it reaches every id only if the ids run
// without gaps from zero and kMsgIds is their count.
std::vector<MsgId> EveryId() {
    std::vector<MsgId> ids;
    for (int i = 0; i < kMsgIds; ++i)
        ids.push_back(static_cast<MsgId>(i));
    return ids;
}

// Checks every id in both languages: a key must exist, and its lookup must give text that is
// neither empty nor the key itself.
TEST(WordsTest, EveryRunMessageHasWordsInBothLanguages) {
    for (Language language : {Language::Polish, Language::English}) {
        // ASSERT rather than EXPECT, because if the switch fails, every later lookup would be
        // checked against the wrong catalogue.
        ASSERT_TRUE(UseLanguage(language));
        for (MsgId id : EveryId()) {
            const char* key = WordId(id);
            SCOPED_TRACE(key);
            // An empty key would make the following lookup checks meaningless, so it fails here
            // first.
            ASSERT_NE(std::string(key), "");
            const QString words = Word(key);
            EXPECT_FALSE(words.isEmpty());
            // A lookup that returns the key unchanged is treated as an entry missing from the
            // catalogue.
            EXPECT_NE(words, QString::fromUtf8(key)) << "missing from the catalogue";
        }
    }
    // The two catalogues are not one: a message in the wrong file would show up here.
    for (MsgId id : EveryId()) {
        // "%1: %2" and "; " in every language.
        if (id == MsgId::RunFailed || id == MsgId::WarnAlso) continue;
        // The return values go unchecked here, since the first loop has already asserted that both
        // switches succeed.
        UseLanguage(Language::Polish);
        const QString polish = Word(WordId(id));
        UseLanguage(Language::English);
        // Identical text in both languages means the entry was most likely placed in the wrong
        // catalogue; the ids skipped just above are the ones the comment above them names as the
        // same in every language.
        EXPECT_NE(Word(WordId(id)), polish) << WordId(id);
    }
    // The chosen language is state that outlives this test, so Polish is put back for whatever
    // runs next.
    UseLanguage(Language::Polish);
}

// The window's texts, byte for byte, typos included.
TEST(WordsTest, PolishIsTheWindowsOwnText) {
    ASSERT_TRUE(UseLanguage(Language::Polish));
    // Each case pairs a message, built from its id alone or with values, with the exact UTF-8
    // bytes expected; for example, NotFound with "T.txt" must give "Nie znaleziono pliku:T.txt",
    // with no space after the colon.
    const struct {
        Msg msg;
        const char* text;
    } cases[] = {
        {{MsgId::NotFound, {}, "T.txt"}, "Nie znaleziono pliku:T.txt"},
        {{MsgId::Overwrite, {"wynik.txt"}},
         "Plik wynikowy o tej nazwie istnieje\n\r         Czy nadpisać?"},
        {MsgId::DensityConversion, "Błąd konwersji gęstości podanej w oknie na liczbę"},
        {MsgId::RadiusConversion, "Błąd konwersji promienia podanego w oknie na liczbę"},
        {MsgId::FlatRadiusConversion,
         "Błąd konwersji promienia do wypłaszczenia podanego w oknie na liczbę"},
        {MsgId::RadiiOrder, "Promierń pominięcia większy od promienia sczytywania"},
        {MsgId::RadiusNotPositive, "Promień sczytywania poprawki musi być większy od zera"},
        {MsgId::FlatRadiusNegative, "Promień do wypłaszczenia nie może być ujemny"},
        {{MsgId::ResultIsInput, {}, "Pomiary"},
         "Plik wynikowy jest jednym z plików wejściowych:Pomiary"},
        {MsgId::StationFileError, "Błąd w pliku pomiarowym"},
        {MsgId::TerrainFileError, "Błąd w pliku terenowym"},
        {MsgId::MeshFileRejected, "Błąd w pliku z trójkatami"},
        {{MsgId::AddingPoints, {"12"}}, "Dodaję punkty w promieniu12"},
        {MsgId::Triangulating, "Liczę triangulację"},
        {MsgId::TriangulationDone, "Triangulacja zakończona"},
        {MsgId::ComputingCorrection, "Liczę poprawkę"},
        {MsgId::Finished, "Obliczenia zakończone"},
        {MsgId::CannotResume, "Nie można wznowić obliczeń"},
        {MsgId::RegionalDemError, "Błąd w regionalnym modelu terenu"},
        {MsgId::OuterRadiusTooSmall,
         "Promień strefy zewnętrznej musi być większy od promienia sczytywania"},
        {MsgId::ComputingWithOuterZone, "Liczę poprawkę ze strefą zewnętrzną"},
        {{MsgId::RunFailed, {"kestrum-mpi", "brak pamięci"}}, "kestrum-mpi: brak pamięci"},
    };
    // WordId is printed on a failure, because the text alone does not say which entry is wrong.
    for (const auto& c : cases)
        EXPECT_EQ(Said(c.msg), c.text) << WordId(c.msg.id);
}

// The warnings as the run has always written them, in each of Polish's three forms.
TEST(WordsTest, PolishWarningsTakeTheCountsForm) {
    ASSERT_TRUE(UseLanguage(Language::Polish));
    // Each case is a list of messages that Words renders together into one line; the counted parts
    // choose a Polish form from their count: 1 gives "stacja", 22 gives "stacje … mają", and 12
    // and 14 give "stacji", matching the Polish rule that 12–14 take the "many" form.
    const struct {
        std::vector<Msg> parts;
        const char* text;
    } cases[] = {
        {{MsgId::Warning, Msg::Counted(MsgId::WarnNoTriangles, 1, {"3", "77"})},
         "Uwaga: 1 stacja z 3 bez trójkąta w promieniu sczytywania (poprawka 0): 77"},
        {{MsgId::Warning,
          Msg::Counted(MsgId::WarnNoTrianglesOuter, 12, {"40", "a, b"}),
          {MsgId::WarnAndOthers, {"10"}}},
         "Uwaga: 12 stacji z 40 bez trójkąta w promieniu sczytywania (poprawka tylko ze strefy "
         "zewnętrznej): a, b i 10 innych"},
        {{MsgId::Warning, Msg::Counted(MsgId::WarnHeightOff, 1, {"9", "0.5", "7 (+1.00 m)"})},
         "Uwaga: 1 stacja z 9 ma wysokość różną od wysokości terenu o więcej niż 0.5 m: "
         "7 (+1.00 m)"},
        {{MsgId::Warning, Msg::Counted(MsgId::WarnHeightOff, 22, {"90", "1", "x"})},
         "Uwaga: 22 stacje z 90 mają wysokość różną od wysokości terenu o więcej niż 1 m: x"},
        {{MsgId::Warning, Msg::Counted(MsgId::WarnHeightOff, 14, {"90", "1", "x"})},
         "Uwaga: 14 stacji z 90 ma wysokość różną od wysokości terenu o więcej niż 1 m: x"},
        {{MsgId::Warning,
          {MsgId::WarnTerrainPartly, {"2", "5", "a (71.5%), b (72.0%)"}},
          MsgId::WarnTerrainRestLost,
          MsgId::WarnAlso,
          {MsgId::WarnTerrainUnknown, {"1", "5", "c"}},
          MsgId::WarnUnknownGapsOuter},
         "Uwaga: teren pokrywa mniej niż 99% koła sczytywania 2 z 5 stacji (pokryta część): "
         "a (71.5%), b (72.0%); reszty koła nie policzono; nie wiadomo, jaką część koła "
         "sczytywania pokrywa teren 1 z 5 stacji (terenu nie dało się zindeksować): c; strefa "
         "zewnętrzna zaczyna się u nich od promienia sczytywania, luk terenu w kole nie "
         "policzono"},
        {{MsgId::Warning,
          {MsgId::WarnRegionalMedian, {"12.50", "3.00"}},
          Msg::Counted(MsgId::WarnRegionalFar, 3, {"8", "p (-40.00 m)"})},
         "Uwaga: regionalny model terenu odbiega od wysokości stacji: mediana |dz| 12.50 m "
         "(oczekiwana do 3.00 m); 3 stacje z 8 daleko od niego: p (-40.00 m)"},
        {{MsgId::Warning, {MsgId::WarnOuterPartly, {"1", "2", "q (50.0%)"}}},
         "Uwaga: regionalny model terenu nie pokrywa całej strefy zewnętrznej 1 z 2 stacji "
         "(pokryta część): q (50.0%)"},
    };
    // This uses the list overload of Words, not Said, because each case holds several messages.
    for (const auto& c : cases)
        EXPECT_EQ(Words(c.parts).toStdString(), c.text);
}

// No id, in no form of its count, falls back to Polish in the English catalogue.
TEST(WordsTest, EnglishHasNoPolishLetters) {
    ASSERT_TRUE(UseLanguage(Language::English));
    // Lists every Polish diacritic letter in both cases; any of them in English output means
    // Polish text leaked into it.
    const QString polish = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    for (MsgId id : EveryId()) {
        // Counts 1, 2 and 5 fall into the three different Polish plural forms, so any counted
        // entry missing an English form would show up; -1 is tried alongside them.
        for (int n : {-1, 1, 2, 5}) {
            // Three values are supplied so that every marker an entry uses is filled, and no
            // Polish can hide behind an unfilled one.
            Msg msg(id, {"1", "2", "3"});
            msg.count = n;
            const QString words = Words(msg);
            for (QChar c : words)
                EXPECT_FALSE(polish.contains(c))
                    << WordId(id) << " " << n << ": " << words.toStdString();
        }
    }
    UseLanguage(Language::Polish);
}

// Shows how values fill the markers in English: each marker is filled once, unused values are
// dropped, and absent values leave their marker.
TEST(WordsTest, ValuesGoWhereTheWordsSay) {
    ASSERT_TRUE(UseLanguage(Language::English));
    // A value holding a marker stays as it is; a value the words leave out is dropped.
    EXPECT_EQ(Said({MsgId::AddingPoints, {"%2"}}), "Adding points within the radius %2");
    // The second value "%1" stays as it is, even though "%1" is itself a marker the text uses.
    EXPECT_EQ(Said({MsgId::RunFailed, {"a", "%1"}}), "a: %1");
    // The English Overwrite text has no marker, so the file name passed in is dropped.
    EXPECT_EQ(Said({MsgId::Overwrite, {"wynik.txt"}}),
              "A result file of this name exists.\nOverwrite it?");
    // A missing value leaves the marker, so that the gap shows.
    EXPECT_EQ(Said({MsgId::RunFailed, {"a"}}), "a: %2");
    // The language is put back to Polish, since this test switched it to English.
    UseLanguage(Language::Polish);
}

// Each case gives the values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG, with null meaning unset. A
// known entry in LANGUAGE wins first ("de:en_GB" gives English). An empty LANGUAGE, or one with no
// known entry, hands over to LC_ALL, then LC_MESSAGES, then LANG. Unknown names such as "de_DE" or
// "english", and C, fall back to Polish.
TEST(WordsTest, TheLanguageIsChosenAsGettextChoosesIt) {
    const struct {
        const char *language, *lcAll, *lcMessages, *lang;
        Language expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, Language::Polish},
        {nullptr, nullptr, nullptr, "C.UTF-8", Language::Polish},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", Language::English},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", Language::Polish},
        {"en", nullptr, nullptr, "pl_PL.UTF-8", Language::English},
        {"de:en_GB", nullptr, nullptr, "pl_PL.UTF-8", Language::English},
        {"de:fr", nullptr, nullptr, "en_US.UTF-8", Language::English},
        {"", "pl_PL.UTF-8", "en_GB.UTF-8", "en_GB.UTF-8", Language::Polish},
        {nullptr, nullptr, "en_GB.UTF-8", "pl_PL.UTF-8", Language::English},
        {nullptr, "en_GB@euro", "pl_PL", nullptr, Language::English},
        {"pl:en", nullptr, nullptr, "en_US.UTF-8", Language::Polish},
        {"english", nullptr, nullptr, nullptr, Language::Polish},
    };
    for (const auto& c : cases) {
        // Unset values are shown as "-" in the trace, so a failing case can be told from its
        // neighbours.
        SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") +
                     " " + (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        // LanguageOf takes the four values as arguments, so the table is checked without touching
        // the process environment.
        EXPECT_EQ(LanguageOf(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);
    }
}

}  // namespace
}  // namespace kestrum
