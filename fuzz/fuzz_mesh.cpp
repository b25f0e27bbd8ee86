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
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    points.Add(TTripleDouble{7, 7, 7});  // an earlier run's terrain must not survive
    triangles.Add(Tmatrix3int{0, 0, 0});
    int pointCount = -99, faceCount = -99;
    ReadError err;
    bool ok = false;
    try {
        ok = WczytajTriangulacje(path, points, triangles, pointCount, faceCount, &err);
    } catch (const MeshFileError& e) {
        fuzz::ExpectShowable(e.what(), "mesh import: error text");
        fuzz::Expect(e.Line() >= 1, "mesh import: error without a line number");
        return 0;
    }
    if (!ok) {
        fuzz::ExpectShowable(err.Describe(), "mesh import: detail line");
        fuzz::Expect(points.Count() == 0 && triangles.Count() == 0,
                     "mesh import: a rejected file left records behind");
        return 0;
    }

    fuzz::Expect(points.Count() == std::max(pointCount, 0), "mesh import: vertex count differs");
    fuzz::Expect(triangles.Count() == std::max(faceCount, 0), "mesh import: face count differs");
    std::string again =
        "OFF\n" + std::to_string(points.Count()) + ' ' + std::to_string(triangles.Count()) + " 0\n";
    for (int i = 0; i < points.Count(); ++i) {
        const TTripleDouble& p = points[i];
        fuzz::Expect(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z),
                     "mesh import: accepted a vertex that is not finite");
        Put(again, p.x, ' ');
        Put(again, p.y, ' ');
        Put(again, p.z, '\n');
    }
    for (int i = 0; i < triangles.Count(); ++i) {
        const Tmatrix3int& t = triangles[i];
        for (int k : t) {
            fuzz::Expect(k >= 0 && k < points.Count(),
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
    fuzz::Expect(p2.Count() == points.Count() && t2.Count() == triangles.Count(),
                 "mesh import: counts changed on reading back");
    for (int i = 0; i < points.Count(); ++i) {
        fuzz::Expect(
            Same(points[i].x, p2[i].x) && Same(points[i].y, p2[i].y) && Same(points[i].z, p2[i].z),
            "mesh import: a vertex changed on reading back");
    }
    for (int i = 0; i < triangles.Count(); ++i) {
        fuzz::Expect(triangles[i] == t2[i], "mesh import: a face changed on reading back");
    }
    return 0;
}
