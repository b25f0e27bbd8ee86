// A whole run on tiny fuzzed surveys. The first byte chooses the settings (bits 0-1 the
// terrain's source, 2 merging the stations, 3 a flattening radius, 4-6 the reading radius, 7
// a second run), the rest is the station file, then a line "--", then the terrain point file
// or the mesh file.
//
// Each input runs twice, through the plain station loop and through the indexed one, which
// must agree byte for byte in the result and in how the run ends. Also checked: a run that
// stops or fails before the station loop leaves an existing result file as it was; a
// finished result holds one line per station and only digits, signs, points and blanks (no
// inf or nan); the preview never gets a face naming a missing vertex; and, when asked, a
// second run on the terrain in memory repeats the first.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "data/MeshImport.h"
#include "data/Readers.h"
#include "engine/Engine.h"

using namespace kestrum;

namespace {

// Sizes that keep one execution to a few milliseconds: the mesher never sees more than
// kMaxTerrain + 9 * kMaxStations points.
constexpr int kMaxStations = 16;
constexpr int kMaxTerrain = 300;
constexpr int kMaxFaces = 600;
constexpr std::size_t kMaxInput = 8192;

const std::string kEarlier = "earlier result\r\n";

class QuietHost : public RunHost {
  public:
    std::string messages;
    void Message(const Msg& msg, const Detail& detail) override {
        // The words come from the catalogues (every id has them); what the run puts in them,
        // when it puts anything, must be showable.
        fuzz::Expect(static_cast<int>(msg.id) >= 0 && static_cast<int>(msg.id) < kMsgIds,
                     "run: message without an id");
        std::string text = msg.subject;
        for (const std::string& arg : msg.args)
            text += (text.empty() ? "" : " ") + arg;
        if (!text.empty()) fuzz::ExpectShowable(text, "run: message values");
        if (!detail.empty()) fuzz::ExpectShowable(detail, "run: detail line");
        messages += text + '\n' + PhraseError::Raw(detail) + '\n';
    }
    bool AskYesNo(const Msg&) override { return true; }
    void Status(const Msg&) override {}
    void Progress(int percent) override {
        fuzz::Expect(percent >= 0 && percent <= 100, "run: gauge outside 0..100");
    }
    void Preview(const TListaMoja<TTripleDouble>& points,
                 const TListaMoja<Tmatrix3int>& triangles) override {
        for (int j = 0; j < triangles.Count(); ++j) {
            for (int k : triangles[j]) {
                fuzz::Expect(k >= 0 && k < points.Count(), "run: preview got a missing vertex");
            }
        }
    }
};

struct Ending {
    int outcome = -1;  // RunOutcome, or -1 when the run raised
    bool meshError = false;
    std::string what, messages, result;
    bool operator==(const Ending&) const = default;
};

Ending Run(Engine& run, const RunInputs& in, const std::string& resultPath) {
    fuzz::WriteInput("wynik.txt", kEarlier);
    QuietHost host;
    Ending e;
    try {
        e.outcome = static_cast<int>(run.Licz(in, host));
    } catch (const MeshFileError& ex) {
        e.meshError = true;
        e.what = ex.what();
    } catch (const std::exception& ex) {
        e.what = ex.what();
        fuzz::ExpectShowable(e.what, "run: error text");
    }
    e.messages = host.messages;
    e.result = fuzz::ReadBack(resultPath);
    return e;
}

void CheckResult(const Ending& e, const TListaMoja<TDanePunktu>& stations) {
    const bool beforeTheLoop = e.meshError || e.outcome == static_cast<int>(RunOutcome::Stopped);
    if (beforeTheLoop) {
        fuzz::Expect(e.result == kEarlier, "run: stopped early but changed the result file",
                     e.messages + e.what);
        return;
    }
    // Other errors may come before the station loop (the mesher's) or inside it.
    if (e.outcome == -1 && e.result == kEarlier) return;
    for (char c : e.result) {
        fuzz::Expect((c >= '0' && c <= '9') || c == '-' || c == '.' || c == ' ' || c == '\t' ||
                         c == '\r' || c == '\n',
                     "run: result holds more than numbers", e.result);
    }
    const auto lines = static_cast<int>(std::count(e.result.begin(), e.result.end(), '\n'));
    if (e.outcome == static_cast<int>(RunOutcome::Completed)) {
        fuzz::Expect(lines == stations.Count(), "run: not one line per station", e.result);
        std::size_t at = 0;
        for (int i = 0; i < stations.Count(); ++i) {
            const std::size_t tab = e.result.find('\t', at);
            fuzz::Expect(tab != std::string::npos, "run: line without fields", e.result);
            std::string_view nr(e.result.data() + at, tab - at);
            while (!nr.empty() && nr.front() == ' ')
                nr.remove_prefix(1);
            fuzz::Expect(nr == std::to_string(stations[i].nr), "run: lines out of station order",
                         e.result);
            at = e.result.find('\n', tab) + 1;
        }
    } else {
        fuzz::Expect(lines <= stations.Count(), "run: more lines than stations", e.result);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInput) return 0;
    const unsigned options = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = rest.find("\n--\n");
    const std::string_view stationText = rest.substr(0, cut);
    const std::string_view terrainText =
        cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 4);

    static const char* const kSources[] = {"teren.txt", "siatka.off", "siatka.ply", "siatka.vtk"};
    static const char* const kRadii[] = {"50", "500", "1e5", "1e300", "1e-300", "0.5", "7", "2000"};
    const unsigned source = options & 3;
    const auto file = [](const char* name) {
        return RunFile{(fuzz::Scratch() / name).string(), name};
    };
    RunInputs in;
    in.stations = file("pomiary.txt");
    in.result = file("wynik.txt");
    in.terrain = file(kSources[0]);
    in.mesh = file(kSources[source]);
    in.meshFile = source != 0;
    in.mergeStations = (options & 4) != 0;
    in.flatRadius = (options & 8) != 0 ? "5" : "0";
    in.radius = kRadii[(options >> 4) & 7];
    in.density = "2.67";
    in.preview = true;
    const bool twice = (options & 128) != 0;

    const std::string stationPath = fuzz::WriteInput(in.stations.shown, stationText);
    const std::string terrainPath = fuzz::WriteInput(kSources[source], terrainText);
    const std::string resultPath = in.result.path;

    // Inputs beyond the size limits are of no interest here: the readers' own targets
    // cover large files, and the mesher's running time is not what this target is about.
    TListaMoja<TDanePunktu> stations;
    if (WczytajPlikPomiarowy(stationPath, stations) && stations.Count() > kMaxStations) return 0;
    if (source == 0) {
        TListaMoja<TTripleDouble> points;
        if (WczytajPlikTerenowy(terrainPath, points) && points.Count() > kMaxTerrain) return 0;
    } else {
        TListaMoja<TTripleDouble> points;
        TListaMoja<Tmatrix3int> faces;
        int n = 0, f = 0;
        try {
            if (WczytajTriangulacje(terrainPath, points, faces, n, f) &&
                (points.Count() > kMaxTerrain || faces.Count() > kMaxFaces)) {
                return 0;
            }
        } catch (const MeshFileError&) {
        }
    }

    Engine plain;
    plain.PlainLoop = true;
    const Ending a = Run(plain, in, resultPath);
    CheckResult(a, stations);

    Engine indexed;
    indexed.Threads = 1;
    const Ending b = Run(indexed, in, resultPath);
    fuzz::Expect(a == b, "run: the indexed station loop differs from the plain one",
                 a.messages + a.what + "\n---\n" + b.messages + b.what);

    if (twice && a.outcome == static_cast<int>(RunOutcome::Completed)) {
        const Ending again = Run(plain, in, resultPath);
        fuzz::Expect(again == a, "run: a second run on the terrain in memory differs",
                     again.messages + again.what);
    }
    return 0;
}
