/*
 * Chooses Polish or English from the locale environment variables, loads that language's Qt
 * catalogue into one process-wide translator, and turns message ids into display text. The
 * translator lives in a static Catalogue that the first lookup creates and loads from the
 * environment; UseLanguage can later switch it. Word and WordN look an id up and fall back to the
 * id itself; Fill and FillN then put arguments into %1 to %9. The Words overloads build full texts
 * from Msg values, Detail phrase lists and exceptions on top of these.
 */
#include "words/Words.h"

#include <QTranslator>
#include <cstdlib>
#include <string_view>

namespace kestrum {

namespace {

// "en_GB.UTF-8", "pl", "en:de": the language of the first entry that is one of ours.
bool Names(const char* value, Language& language) {
    if (value == nullptr) return false;
    std::string_view rest(value);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        std::string_view entry = rest.substr(0, colon);
        entry = entry.substr(0, entry.find_first_of("_.@"));
        if (entry == "pl" || entry == "en") {
            language = entry == "pl" ? Language::Polish : Language::English;
            return true;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

// Shared by every lookup and reached only through Current(), which decides when it is first
// loaded.
struct Catalogue {
    QTranslator translator;
    Language language = Language::Polish;
    bool loaded = false;
};

// loaded is set before UseLanguage runs, because UseLanguage calls Current() again; that inner
// call then returns the same object instead of recursing.
Catalogue& Current() {
    static Catalogue catalogue;
    if (!catalogue.loaded) {
        catalogue.loaded = true;
        UseLanguage(LanguageFromEnvironment());
    }
    return catalogue;
}

}  // namespace

// Variables are tried in the order given, and the first one that names pl or en decides, even if a
// later one names the other language. Null or unmatched variables fall through to Polish, so
// LANGUAGE=de with LANG=en_US gives English.
Language LanguageOf(const char* language, const char* lcAll, const char* lcMessages,
                    const char* lang) {
    Language found = Language::Polish;
    for (const char* value : {language, lcAll, lcMessages, lang}) {
        if (Names(value, found)) return found;
    }
    return Language::Polish;
}

Language LanguageFromEnvironment() {
    return LanguageOf(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                      std::getenv("LANG"));
}

// The language is recorded whether or not the catalogue loads. The return value only reports
// whether the load succeeded.
bool UseLanguage(Language language) {
    Catalogue& c = Current();
    const bool ok =
        c.translator.load(language == Language::English ? QStringLiteral(":/i18n/kestrum_en.qm")
                                                        : QStringLiteral(":/i18n/kestrum_pl.qm"));
    c.language = language;
    return ok;
}

Language CurrentLanguage() {
    return Current().language;
}

QString Word(const char* id) {
    // The context is empty because ids such as "run-not-found" are global ids, not source-text
    // keys.
    const QString words = Current().translator.translate("", id);
    // An id missing from the catalogue comes back unchanged, so missing entries still show
    // something readable.
    return words.isEmpty() ? QString::fromUtf8(id) : words;
}

std::string WordUtf8(const char* id) {
    return Word(id).toStdString();
}

QString WordN(const char* id, int n) {
    // n selects the catalogue's plural form.
    QString words = Current().translator.translate("", id, nullptr, n);
    if (words.isEmpty()) return QString::fromUtf8(id);
    // The %n marker in the chosen form is replaced with the decimal count, e.g. "%n files" with 3
    // gives "3 files".
    return words.replace(QStringLiteral("%n"), QString::number(n));
}

namespace {

QString FillIn(const QString& words, const std::vector<std::string>& args) {
    // Not QString::arg: a value holding "%1" must stay as it is, and words may leave a value
    // out (the window's question does not name the file the terminal names).
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Only the single character after '%' is read, so at most nine arguments can be addressed.
        // "%12" is read as %1 followed by a literal "2".
        const qsizetype n = i + 1 < words.size() ? words[i + 1].digitValue() : -1;
        // Markers with no matching argument are copied as they are: with one argument, "%1 (%3)"
        // becomes "a (%3)". Inserted values are not scanned again.
        if (words[i] == u'%' && n >= 1 && n <= static_cast<qsizetype>(args.size())) {
            out += QString::fromStdString(args[static_cast<std::size_t>(n - 1)]);
            // Skips the digit that was just consumed.
            ++i;
        } else {
            out += words[i];
        }
    }
    return out;
}

}  // namespace

QString Fill(const char* id, const std::vector<std::string>& args) {
    return FillIn(Word(id), args);
}

QString FillN(const char* id, int n, const std::vector<std::string>& args) {
    return FillIn(WordN(id, n), args);
}

// QT_TRID_NOOP only marks each literal for extraction into the catalogue and returns it, so the
// ids here must match the catalogue's keys.
const char* WordId(MsgId id) {
    switch (id) {
        case MsgId::NotFound:
            return QT_TRID_NOOP("run-not-found");
        case MsgId::Overwrite:
            return QT_TRID_NOOP("run-overwrite");
        case MsgId::DensityConversion:
            return QT_TRID_NOOP("run-density-conversion");
        case MsgId::RadiusConversion:
            return QT_TRID_NOOP("run-radius-conversion");
        case MsgId::FlatRadiusConversion:
            return QT_TRID_NOOP("run-flat-radius-conversion");
        case MsgId::RadiiOrder:
            return QT_TRID_NOOP("run-radii-order");
        case MsgId::RadiusNotPositive:
            return QT_TRID_NOOP("run-radius-not-positive");
        case MsgId::FlatRadiusNegative:
            return QT_TRID_NOOP("run-flat-radius-negative");
        case MsgId::ResultIsInput:
            return QT_TRID_NOOP("run-result-is-input");
        case MsgId::StationFileError:
            return QT_TRID_NOOP("run-station-file-error");
        case MsgId::TerrainFileError:
            return QT_TRID_NOOP("run-terrain-file-error");
        case MsgId::MeshFileRejected:
            return QT_TRID_NOOP("run-mesh-file-rejected");
        case MsgId::AddingPoints:
            return QT_TRID_NOOP("run-adding-points");
        case MsgId::Triangulating:
            return QT_TRID_NOOP("run-triangulating");
        case MsgId::TriangulationDone:
            return QT_TRID_NOOP("run-triangulation-done");
        case MsgId::ComputingCorrection:
            return QT_TRID_NOOP("run-computing-correction");
        case MsgId::Finished:
            return QT_TRID_NOOP("run-finished");
        case MsgId::CannotResume:
            return QT_TRID_NOOP("run-cannot-resume");
        case MsgId::RegionalDemError:
            return QT_TRID_NOOP("run-regional-dem-error");
        case MsgId::OuterRadiusTooSmall:
            return QT_TRID_NOOP("run-outer-radius-too-small");
        case MsgId::ComputingWithOuterZone:
            return QT_TRID_NOOP("run-computing-with-outer-zone");
        case MsgId::CrsError:
            return QT_TRID_NOOP("run-crs-error");
        case MsgId::WaterLayerError:
            return QT_TRID_NOOP("run-water-layer-error");
        case MsgId::DensityMapError:
            return QT_TRID_NOOP("run-density-map-error");
        case MsgId::Warning:
            return QT_TRID_NOOP("run-warning");
        case MsgId::WarnNoTriangles:
            return QT_TRID_NOOP("run-warn-no-triangles");
        case MsgId::WarnNoTrianglesOuter:
            return QT_TRID_NOOP("run-warn-no-triangles-outer");
        case MsgId::WarnHeightOff:
            return QT_TRID_NOOP("run-warn-height-off");
        case MsgId::WarnTerrainPartly:
            return QT_TRID_NOOP("run-warn-terrain-partly");
        case MsgId::WarnTerrainRestOuter:
            return QT_TRID_NOOP("run-warn-terrain-rest-outer");
        case MsgId::WarnTerrainRestLost:
            return QT_TRID_NOOP("run-warn-terrain-rest-lost");
        case MsgId::WarnAlso:
            return QT_TRID_NOOP("run-warn-also");
        case MsgId::WarnTerrainUnknown:
            return QT_TRID_NOOP("run-warn-terrain-unknown");
        case MsgId::WarnUnknownGapsOuter:
            return QT_TRID_NOOP("run-warn-unknown-gaps-outer");
        case MsgId::WarnUnknownGaps:
            return QT_TRID_NOOP("run-warn-unknown-gaps");
        case MsgId::WarnOuterPartly:
            return QT_TRID_NOOP("run-warn-outer-partly");
        case MsgId::WarnRegionalMedian:
            return QT_TRID_NOOP("run-warn-regional-median");
        case MsgId::WarnRegionalFar:
            return QT_TRID_NOOP("run-warn-regional-far");
        case MsgId::WarnAndOthers:
            return QT_TRID_NOOP("run-warn-and-others");
        case MsgId::RunFailed:
            return QT_TRID_NOOP("run-failed");
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

QString Words(const Msg& msg) {
    const char* id = WordId(msg.id);
    // A count of zero or more selects the plural path; a negative count means the message has no
    // count. subject is appended untranslated after the filled text.
    return (msg.count >= 0 ? FillN(id, msg.count, msg.args) : Fill(id, msg.args)) +
           QString::fromStdString(msg.subject);
}

QString Words(const Detail& detail) {
    QString out;
    for (const Phrase& p : detail) {
        // A phrase with a null id carries literal text: its args are joined in order without
        // translation.
        if (p.id != nullptr) {
            out += Fill(p.id, p.args);
        } else {
            for (const std::string& text : p.args)
                out += QString::fromStdString(text);
        }
    }
    return out;
}

std::string WordsUtf8(const Detail& detail) {
    return Words(detail).toStdString();
}

std::string WordsUtf8(const std::exception& e) {
    // Exceptions that carry phrases are put into the current language; any other exception gives
    // its what() text unchanged.
    if (const auto* said = dynamic_cast<const PhraseError*>(&e)) return WordsUtf8(said->Said());
    return e.what();
}

QString Words(const std::vector<Msg>& parts) {
    QString out;
    // Parts are joined with no separator, so any spacing or line breaks must be part of each
    // message's own text.
    for (const Msg& part : parts)
        out += Words(part);
    return out;
}

}  // namespace kestrum
