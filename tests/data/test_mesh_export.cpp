/*
 * Checks that WriteMesh produces OFF, PLY and VTK text that WczytajTriangulacje reads back
 * exactly, and that the written text matches the expected bytes. It also checks how MeshFormatOf
 * maps a file name to a format, that refused meshes and names leave no file behind, and that
 * failed writes raise an error naming the path. Every test writes into a TempDir. The round-trip
 * test feeds each mesh through both WriteMesh overloads, the program's TListaMoja lists and plain
 * vectors, and requires the two files to be byte-identical. The refusal test switches the message
 * language to English first and switches it back to Polish at its end.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Said.h"
#include "common/TempDir.h"
#include "data/MeshExport.h"
#include "data/MeshImport.h"

namespace kestrum {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Holds vertices and index triples in plain vectors, the second input form WriteMesh accepts. It
// also holds the expected values for the read-back comparison.
struct Mesh {
    std::vector<TTripleDouble> vertices;
    std::vector<Tmatrix3int> faces;
};

// Values whose text is easy to get wrong: no exact binary form, the ends of the range,
// a signed zero, map coordinates with millimetres.
Mesh AwkwardMesh() {
    // The largest finite double and the smallest positive subnormal: a decimal form with too few
    // digits would read back as a different value, or overflow to infinity.
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Faces are range-checked only against the six vertices, so the reversed face {2, 1, 0} and
    // the degenerate {5, 5, 5} must both survive unchanged.
    return {{{0.1, 1e-300, -0.0},
             {5914335.704, 1756631.896, 122.686},
             {1.0 / 3.0, -2.0 / 3.0, 0.30000000000000004},
             {big, std::numeric_limits<double>::lowest(), tiny},
             {-tiny, 9007199254740992.0, 1e21},
             {0.0, 100.0, -123456789.12345679}},
            {{0, 1, 2}, {2, 1, 0}, {3, 4, 5}, {5, 5, 5}}};
}

// Comparing bit patterns rather than using == tells -0.0 apart from 0.0, which == treats as equal,
// so a lost sign of zero fails the test.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Reads the file back with the mesh import and compares every double bit for bit.
void ExpectReadsBackAs(const std::string& path, const Mesh& m) {
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    // Starts at -1 so a reader that never sets the counts fails even for the empty mesh, whose
    // expected counts are 0.
    int statedVertices = -1, statedFaces = -1;
    ReadError err;
    // On failure the helper returns at once and prints the translated reason together with the
    // whole file, so a bad format can be seen directly.
    ASSERT_TRUE(WczytajTriangulacje(path, points, triangles, statedVertices, statedFaces, &err))
        << kestrum::testing::Polish(err.Describe()) << "\n"
        << ReadBytes(path);
    // The stated counts come from the header; they are checked apart from how many items were
    // actually stored.
    EXPECT_EQ(statedVertices, static_cast<int>(m.vertices.size()));
    EXPECT_EQ(statedFaces, static_cast<int>(m.faces.size()));
    // These are asserts so the loops below never index past a shorter list.
    ASSERT_EQ(points.Count(), static_cast<int>(m.vertices.size()));
    ASSERT_EQ(triangles.Count(), static_cast<int>(m.faces.size()));
    for (int i = 0; i < points.Count(); ++i) {
        const TTripleDouble& want = m.vertices[static_cast<std::size_t>(i)];
        EXPECT_EQ(Bits(points[i].x), Bits(want.x)) << "vertex " << i << " x " << want.x;
        EXPECT_EQ(Bits(points[i].y), Bits(want.y)) << "vertex " << i << " y " << want.y;
        EXPECT_EQ(Bits(points[i].z), Bits(want.z)) << "vertex " << i << " z " << want.z;
    }
    for (int i = 0; i < triangles.Count(); ++i)
        EXPECT_EQ(triangles[i], m.faces[static_cast<std::size_t>(i)]) << "face " << i;
}

// Runs every name against every mesh, 6 × 3 runs in all; the upper- and mixed-case extensions show
// that the case of the extension is ignored.
TEST(MeshExportTest, EachFormatReadsBackBitForBit) {
    const Mesh awkward = AwkwardMesh();
    const Mesh empty;
    // One mesh has vertices but no faces; the empty one has neither, so the headers must carry
    // counts of zero.
    const Mesh pointsOnly = {{{1, 2, 3}, {4, 5, 6}}, {}};
    TempDir dir;
    for (const char* name : {"m.off", "m.OFF", "m.ply", "m.Ply", "m.vtk", "m.VTK"}) {
        for (const Mesh* m : {&awkward, &empty, &pointsOnly}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(m->vertices.size()) +
                         " vertices");
            // Both ways in: the program's own lists and plain vectors.
            TListaMoja<TTripleDouble> points;
            TListaMoja<Tmatrix3int> triangles;
            for (const auto& v : m->vertices)
                points.Add(v);
            for (const auto& f : m->faces)
                triangles.Add(f);
            // The two overloads write to different files so their bytes can be compared
            // afterwards.
            const std::string fromLists = dir.File(std::string("lists_") + name);
            WriteMesh(fromLists, points, triangles);
            ExpectReadsBackAs(fromLists, *m);
            const std::string fromVectors = dir.File(std::string("vectors_") + name);
            WriteMesh(fromVectors, m->vertices, m->faces);
            ExpectReadsBackAs(fromVectors, *m);
            // Identical bytes show that both input forms go through the same formatting.
            EXPECT_EQ(ReadBytes(fromLists), ReadBytes(fromVectors));
        }
    }
}

// The reader checks neither the PLY properties nor the VTK polygon size, so the whole text
// is compared: other programs read these files too.
TEST(MeshExportTest, WrittenText) {
    // The expected text is the shortest form that reads back exactly: 0.1 stays "0.1", -0.0
    // becomes "-0", 2 is written without a decimal point, and 1e-300 keeps its exponent.
    const Mesh m = {{{0.1, -0.0, 1e-300}, {5914335.704, 2, 3}, {4, 5, 6}}, {{0, 1, 2}, {2, 1, 0}}};
    const std::string body = "0.1 -0 1e-300\n5914335.704 2 3\n4 5 6\n";
    const std::string faces = "3 0 1 2\n3 2 1 0\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // OFF's "3 2 0" gives vertices, faces and a zero edge count. In VTK's "POLYGONS 2 8", 8 is the
    // total number of integers in the face lines: 2 × (1 corner count + 3 indices).
    const std::vector<Case> cases = {
        {"m.off", "OFF\n3 2 0\n" + body + faces},
        {"m.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty double y\n"
         "property double z\nelement face 2\nproperty list uchar int vertex_indices\n"
         "end_header\n" +
             body + faces},
        {"m.vtk",
         "# vtk DataFile Version 3.0\nvtk terrain\nASCII\nDATASET POLYDATA\nPOINTS 3 double\n" +
             body + "POLYGONS 2 8\n" + faces},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        WriteMesh(path, m.vertices, m.faces);
        EXPECT_EQ(ReadBytes(path), c.text);
    }
}

// Only the last extension counts, with its case ignored. A dot in a folder name or in an earlier
// extension does not count, and ".ply" counts as a name with extension ply.
TEST(MeshExportTest, FormatFollowsTheExtension) {
    struct Case {
        const char* path;
        MeshFormat format;
    };
    const std::vector<Case> cases = {
        {"a.off", MeshFormat::Off},
        {"dir.vtk/a.Off", MeshFormat::Off},
        {"a.PLY", MeshFormat::Ply},
        {"/tmp/x/a.b.vTk", MeshFormat::Vtk},
        {".ply", MeshFormat::Ply},
        {"a.txt", MeshFormat::Unknown},
        {"Triangulacja.txt", MeshFormat::Unknown},
        {"a.off.txt", MeshFormat::Unknown},
        {"a.offx", MeshFormat::Unknown},
        {"a.", MeshFormat::Unknown},
        {"off", MeshFormat::Unknown},
        {"dir.off/a", MeshFormat::Unknown},
        {"", MeshFormat::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MeshFormatOf(c.path), c.format);
    }
}

// A mesh the reader would refuse, or a name that names no format, is not written at all.
TEST(MeshExportTest, RefusedBeforeAnythingIsWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<TTripleDouble> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct Case {
        const char* name;
        const char* file;
        Mesh mesh;
        const char* message;  // part of the raised text
    };
    // The fragments show that an index must lie in [0, vertex count). For example, index 3 with 3
    // vertices fails, and so does index 0 when there are no vertices.
    const std::vector<Case> cases = {
        {"text extension", "Triangulacja.txt", {three, {{0, 1, 2}}}, ".off, .ply or .vtk"},
        {"no extension", "mesh", {three, {{0, 1, 2}}}, ".off, .ply or .vtk"},
        {"format under a further extension", "mesh.off.bak", {three, {}}, ".off, .ply or .vtk"},
        {"nan vertex", "m.off", {{{0, 0, 0}, {1, nan, 0}}, {}}, "vertex 1 is not finite"},
        {"infinite vertex", "m.ply", {{{0, 0, -inf}}, {}}, "vertex 0 is not finite"},
        {"negative corner",
         "m.vtk",
         {three, {{0, 1, 2}, {0, -1, 2}}},
         "triangle 1 names vertex -1"},
        {"corner past the last vertex", "m.off", {three, {{0, 1, 3}}}, "names vertex 3 of 3"},
        {"corner with no vertices", "m.ply", {{}, {{0, 0, 0}}}, "names vertex 0 of 0"},
    };
    TempDir dir;
    // The failure's words, as the command line prints them in English.
    ASSERT_TRUE(UseLanguage(Language::English));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.file);
        try {
            WriteMesh(path, c.mesh.vertices, c.mesh.faces);
            // Reached only if WriteMesh returned normally.
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            const std::string what = WordsUtf8(e);
            // The message must name both the path and the reason, so a user can tell which file
            // was refused and why.
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
        // The refusal must come before the file is opened, or an empty or partial file would be
        // left behind.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    UseLanguage(Language::Polish);
}

TEST(MeshExportTest, WriteFailureRaises) {
    TempDir dir;
    // The folder's name has a valid extension, so only the opening step can fail for it.
    std::filesystem::create_directory(dir.Path() / "folder.off");
    // Writes to the full device fail only once the buffered text reaches it.
    const bool haveFull = std::filesystem::exists("/dev/full");
    // The link's .ply name picks a format, while its writes go to the full device.
    if (haveFull) std::filesystem::create_symlink("/dev/full", dir.Path() / "full.ply");
    Mesh large;
    // 100000 vertex lines produce far more text than the small mesh. The case names show this is
    // meant to make the write fail partway through rather than only at the final flush.
    for (int i = 0; i < 100000; ++i)
        large.vertices.push_back({1756631.896 + i, 5914335.704 - i, 122.686});
    const Mesh small = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
    struct Case {
        const char* name;
        std::string path;
        const Mesh* mesh;
    };
    std::vector<Case> cases = {
        {"folder missing", dir.File("missing/m.off"), &small},
        {"path is a folder", dir.File("folder.off"), &small},
    };
    if (haveFull) {
        cases.push_back({"device full at the end", dir.File("full.ply"), &small});
        cases.push_back({"device full on the way", dir.File("full.ply"), &large});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            WriteMesh(c.path, c.mesh->vertices, c.mesh->faces);
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            // Only the path is checked here, read from what() directly, because the reason depends
            // on the system.
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
    // The skip comes after the loop so the folder cases still count; it only marks the run as
    // skipped where /dev/full is absent.
    if (!haveFull) GTEST_SKIP() << "no /dev/full to fill";
}

}  // namespace
}  // namespace kestrum
