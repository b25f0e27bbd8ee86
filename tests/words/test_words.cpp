// The catalogues: every message of the run has its words in both languages, the Polish ones
// are the window's fixed texts, and the language is chosen the way the system chooses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words/Words.h"

namespace kestrum {
namespace {

std::string Said(const Msg& msg) {
    return Words(msg).toStdString();
}

std::vector<MsgId> EveryId() {
    std::vector<MsgId> ids;
    for (int i = 0; i < kMsgIds; ++i)
        ids.push_back(static_cast<MsgId>(i));
    return ids;
}

TEST(WordsTest, EveryRunMessageHasWordsInBothLanguages) {
    for (Language language : {Language::Polish, Language::English}) {
        ASSERT_TRUE(UseLanguage(language));
        for (MsgId id : EveryId()) {
            const char* key = WordId(id);
            SCOPED_TRACE(key);
            ASSERT_NE(std::string(key), "");
            const QString words = Word(key);
            EXPECT_FALSE(words.isEmpty());
            EXPECT_NE(words, QString::fromUtf8(key)) << "missing from the catalogue";
        }
    }
    // The two catalogues are not one: a message in the wrong file would show up here.
    for (MsgId id : EveryId()) {
        if (id == MsgId::RunFailed) continue;  // "%1: %2" in every language
        UseLanguage(Language::Polish);
        const QString polish = Word(WordId(id));
        UseLanguage(Language::English);
        EXPECT_NE(Word(WordId(id)), polish) << WordId(id);
    }
    UseLanguage(Language::Polish);
}

// The window's texts, byte for byte, typos included.
TEST(WordsTest, PolishIsTheWindowsOwnText) {
    ASSERT_TRUE(UseLanguage(Language::Polish));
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
    for (const auto& c : cases)
        EXPECT_EQ(Said(c.msg), c.text) << WordId(c.msg.id);
}

TEST(WordsTest, ValuesGoWhereTheWordsSay) {
    ASSERT_TRUE(UseLanguage(Language::English));
    // A value holding a marker stays as it is; a value the words leave out is dropped.
    EXPECT_EQ(Said({MsgId::AddingPoints, {"%2"}}), "Adding points within the radius %2");
    EXPECT_EQ(Said({MsgId::RunFailed, {"a", "%1"}}), "a: %1");
    EXPECT_EQ(Said({MsgId::Overwrite, {"wynik.txt"}}),
              "A result file of this name exists.\nOverwrite it?");
    // A missing value leaves the marker, so that the gap shows.
    EXPECT_EQ(Said({MsgId::RunFailed, {"a"}}), "a: %2");
    UseLanguage(Language::Polish);
}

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
        SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") +
                     " " + (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(LanguageOf(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);
    }
}

}  // namespace
}  // namespace kestrum
