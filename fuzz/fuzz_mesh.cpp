// The mesh import on arbitrary bytes, built once per format (KESTRUM_MESH_EXT names the
// extension the file gets, which is what chooses the format). Promises checked: a read
// file holds exactly its stated counts, finite vertices and faces that name existing
// vertices; a rejected file leaves both lists empty with a showable detail line; a
// malformed number raises MeshFileError with a showable text; and a read mesh written
// back as OFF reads back unchanged.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "data/MeshImport.h"

#ifndef KESTRUM_MESH_EXT
#error "KESTRUM_MESH_EXT must name the file extension"
#endif

using namespace kestrum;

using fuzz::Put;
using fuzz::Same;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("mesh." KESTRUM_MESH_EXT, data, size);
    TListaMoja<TTripleDouble> punkty;
    TListaMoja<Tmatrix3int> trojkaty;
    punkty.Add(TTripleDouble{7, 7, 7});  // an earlier run's terrain must not survive
    trojkaty.Add(Tmatrix3int{0, 0, 0});
    int ilpPkt = -99, ilpTroj = -99;
    ReadError err;
    bool ok = false;
    try {
        ok = WczytajTriangulacje(path, punkty, trojkaty, ilpPkt, ilpTroj, &err);
    } catch (const MeshFileError& e) {
        fuzz::ExpectShowable(e.what(), "mesh import: error text");
        fuzz::Expect(e.Line() >= 1, "mesh import: error without a line number");
        return 0;
    }
    if (!ok) {
        fuzz::ExpectShowable(err.Describe(), "mesh import: detail line");
        fuzz::Expect(punkty.Count() == 0 && trojkaty.Count() == 0,
                     "mesh import: a rejected file left records behind");
        return 0;
    }

    fuzz::Expect(punkty.Count() == std::max(ilpPkt, 0), "mesh import: vertex count differs");
    fuzz::Expect(trojkaty.Count() == std::max(ilpTroj, 0), "mesh import: face count differs");
    std::string again =
        "OFF\n" + std::to_string(punkty.Count()) + ' ' + std::to_string(trojkaty.Count()) + " 0\n";
    for (int i = 0; i < punkty.Count(); ++i) {
        const TTripleDouble& p = punkty[i];
        fuzz::Expect(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z),
                     "mesh import: accepted a vertex that is not finite");
        Put(again, p.x, ' ');
        Put(again, p.y, ' ');
        Put(again, p.z, '\n');
    }
    for (int i = 0; i < trojkaty.Count(); ++i) {
        const Tmatrix3int& t = trojkaty[i];
        for (int k : t) {
            fuzz::Expect(k >= 0 && k < punkty.Count(),
                         "mesh import: a face names a vertex the file does not have");
        }
        again += "3 " + std::to_string(t[0]) + ' ' + std::to_string(t[1]) + ' ' +
                 std::to_string(t[2]) + '\n';
    }

    TListaMoja<TTripleDouble> p2;
    TListaMoja<Tmatrix3int> t2;
    int n2 = 0, f2 = 0;
    ReadError err2;
    fuzz::Expect(WczytajTriangulacje(fuzz::WriteInput("again.off", again), p2, t2, n2, f2, &err2),
                 "mesh import: refused its own mesh written back as OFF", err2.Describe());
    fuzz::Expect(p2.Count() == punkty.Count() && t2.Count() == trojkaty.Count(),
                 "mesh import: counts changed on reading back");
    for (int i = 0; i < punkty.Count(); ++i) {
        fuzz::Expect(
            Same(punkty[i].x, p2[i].x) && Same(punkty[i].y, p2[i].y) && Same(punkty[i].z, p2[i].z),
            "mesh import: a vertex changed on reading back");
    }
    for (int i = 0; i < trojkaty.Count(); ++i) {
        fuzz::Expect(trojkaty[i] == t2[i], "mesh import: a face changed on reading back");
    }
    return 0;
}
