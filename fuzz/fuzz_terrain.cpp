// The terrain point reader on arbitrary bytes: no crash, no undefined behaviour, only
// finite values accepted, a showable detail line on refusal, and accepted points that read
// back unchanged from their shortest text.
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
    const std::string path = fuzz::WriteInput("terrain.txt", data, size);
    TListaMoja<TTripleDouble> points;
    points.Add(TTripleDouble{1, 2, 3});  // an earlier run's point must not survive
    ReadError err;
    const bool ok = WczytajPlikTerenowy(path, points, &err);
    if (!ok) {
        fuzz::ExpectShowable(err.Describe(), "terrain reader: detail line");
        return 0;
    }

    std::string again;
    for (int i = 0; i < points.Count(); ++i) {
        const TTripleDouble& p = points[i];
        fuzz::Expect(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z),
                     "terrain reader: accepted a value that is not finite");
        Put(again, p.x, ' ');
        Put(again, p.y, ' ');
        Put(again, p.z, '\n');
    }
    fuzz::Expect(static_cast<std::size_t>(points.Count()) <= size / 2 + 1,
                 "terrain reader: more points than the file has room for");

    TListaMoja<TTripleDouble> back;
    ReadError err2;
    fuzz::Expect(WczytajPlikTerenowy(fuzz::WriteInput("again.txt", again), back, &err2),
                 "terrain reader: refused its own points written back", err2.Describe());
    fuzz::Expect(back.Count() == points.Count(), "terrain reader: count changed on reading back");
    for (int i = 0; i < points.Count(); ++i) {
        fuzz::Expect(Same(points[i].x, back[i].x) && Same(points[i].y, back[i].y) &&
                         Same(points[i].z, back[i].z),
                     "terrain reader: a point changed on reading back", again);
    }
    return 0;
}
