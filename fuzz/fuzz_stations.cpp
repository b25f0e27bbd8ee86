// The station reader on arbitrary bytes: no crash, no undefined behaviour, only finite
// values accepted, a showable detail line on refusal, and accepted stations that read back
// unchanged from their shortest text.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "data/Readers.h"

using namespace kestrum;

using fuzz::Put;
using fuzz::Same;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("stations.txt", data, size);
    TListaMoja<TDanePunktu> stations;
    stations.Add(TDanePunktu{999, 1, 2, 3, 4});  // an earlier run's station must not survive
    ReadError err;
    const bool ok = WczytajPlikPomiarowy(path, stations, &err);
    if (!ok) {
        fuzz::ExpectShowable(err.Describe(), "station reader: detail line");
        return 0;
    }

    std::string again;
    for (int i = 0; i < stations.Count(); ++i) {
        const TDanePunktu& s = stations[i];
        fuzz::Expect(
            std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.st),
            "station reader: accepted a value that is not finite");
        again += std::to_string(s.nr) + ' ';
        Put(again, s.x);
        Put(again, s.y);
        Put(again, s.z);
        Put(again, s.st);
        again += '\n';
    }
    // Each accepted station took at least one line of the file.
    fuzz::Expect(static_cast<std::size_t>(stations.Count()) <= size / 2 + 1,
                 "station reader: more stations than the file has room for");

    TListaMoja<TDanePunktu> back;
    ReadError err2;
    fuzz::Expect(WczytajPlikPomiarowy(fuzz::WriteInput("again.txt", again), back, &err2),
                 "station reader: refused its own stations written back", err2.Describe());
    fuzz::Expect(back.Count() == stations.Count(), "station reader: count changed on reading back");
    for (int i = 0; i < stations.Count(); ++i) {
        const TDanePunktu& a = stations[i];
        const TDanePunktu& b = back[i];
        fuzz::Expect(
            a.nr == b.nr && Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z) && Same(a.st, b.st),
            "station reader: a station changed on reading back", again);
    }
    return 0;
}
