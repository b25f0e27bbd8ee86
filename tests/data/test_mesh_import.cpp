/*
 * Tests WczytajTriangulacje, which reads an OFF, PLY or VTK mesh into TListaMoja lists and reports
 * the counts stated in the header. The format comes from the file's extension; when the extension
 * names no format, the first line decides. ReadMesh fills the lists with a leftover item before
 * each call, then sorts the outcome into four kinds. A false return is a rejection and carries a
 * ReadError with the line number, that line's text and a reason, which tests check through Polish.
 * A MeshFileError means a malformed number, and it is split by its message. The tests cover header
 * rules, vertex and face lines, short files, counts too large for the file, and sample survey
 * meshes.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Said.h"
#include "common/Surveys.h"
#include "common/TempDir.h"
#include "data/MeshImport.h"

namespace kestrum {
namespace {

using testing::TempDir;
using Vertex = std::array<double, 3>;
using Face = std::array<int, 3>;

// KESTRUM_TEST_DATA_DIR has to be defined when the test is built; the square fixtures live in its
// mesh folder.
const std::filesystem::path kFixtures = std::filesystem::path(KESTRUM_TEST_DATA_DIR) / "mesh";

// The square of the fixtures: four corners, two triangles.
const std::vector<Vertex> kSquare = {{0, 0, 10}, {10, 0, 11.5}, {10, 10, 12}, {0, 10, 13}};
const std::vector<Face> kSquareFaces = {{0, 1, 2}, {0, 2, 3}};

// The square's vertex lines, shared by the OFF, PLY and VTK texts built in the tests.
const std::string kSquareBody = "0 0 10\n10 0 11.5\n10 10 12\n0 10 13\n";
// The OFF header "4 2 0" gives vertices, faces and edges, matching kSquare and kSquareFaces.
const std::string kSquareOff = "OFF\n4 2 0\n" + kSquareBody + "3 0 1 2\n3 0 2 3\n";

// Read and Rejected are the reader's true and false returns. NotInteger and NotNumber are the two
// kinds of MeshFileError it raises.
enum class Result { Read, Rejected, NotInteger, NotNumber };

struct Outcome {
    Result result = Result::Rejected;
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    // -99 cannot clash with -1 or 0, which some tests expect the reader to store.
    int statedVertices = -99, statedFaces = -99;  // untouched unless the reader sets them
    ReadError err;
    std::string thrown;
};

Outcome ReadMesh(const std::string& path) {
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    points.Add(TTripleDouble{7, 7, 7});  // leftovers of an earlier run
    triangles.Add(Tmatrix3int{0, 0, 0});
    // The lists are copied into the Outcome even after a throw. Tests can then see whether the
    // reader cleared the leftover item (a rejection leaves both lists empty) and what it kept
    // before raising.
    Outcome o;
    try {
        o.result =
            WczytajTriangulacje(path, points, triangles, o.statedVertices, o.statedFaces, &o.err)
                ? Result::Read
                : Result::Rejected;
    } catch (const MeshFileError& e) {
        o.thrown = e.what();
        o.result = o.thrown.find("is not a valid integer value") != std::string::npos
                       ? Result::NotInteger
                       : Result::NotNumber;
    }
    for (int i = 0; i < points.Count(); ++i)
        o.vertices.push_back({points[i].x, points[i].y, points[i].z});
    for (int i = 0; i < triangles.Count(); ++i)
        o.faces.push_back({triangles[i][0], triangles[i][1], triangles[i][2]});
    return o;
}

// Puts '\r' before every '\n', so "a\nb\n" becomes "a\r\nb\r\n"; text without '\n' comes back
// unchanged.
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The TempDir lives until the call returns, so the file is read before the folder is removed.
Outcome ReadText(const std::string& name, const std::string& text) {
    TempDir dir;
    return ReadMesh(dir.Write(name, text));
}

TEST(MeshImportTest, EachFormatReadsTheSquare) {
    // title_first.vtk has its vtk title on the first line. Under a .vtk name it reads, but when
    // the first line has to choose the format it is refused (see the next test but one).
    for (const char* name : {"square.off", "square.ply", "square.vtk", "title_first.vtk"}) {
        SCOPED_TRACE(name);
        const Outcome o = ReadMesh((kFixtures / name).string());
        ASSERT_EQ(o.result, Result::Read) << kestrum::testing::Polish(o.err.Describe()) << o.thrown;
        EXPECT_EQ(o.vertices, kSquare);
        EXPECT_EQ(o.faces, kSquareFaces);
        EXPECT_EQ(o.statedVertices, 4);
        EXPECT_EQ(o.statedFaces, 2);
    }
}

// Under a known extension the text is not inspected to pick a format. Text of another format is
// rejected with a reason and empty lists.
TEST(MeshImportTest, ExtensionChoosesTheFormat) {
    const std::string ply = testing::ReadBytes((kFixtures / "square.ply").string());
    const std::string vtk = testing::ReadBytes((kFixtures / "square.vtk").string());
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    const std::vector<Case> cases = {
        {"mesh.off", kSquareOff, true},
        {"mesh.OFF", kSquareOff, true},
        {"mesh.Off", kSquareOff, true},
        {".off", kSquareOff, true},
        {"mesh.PLY", ply, true},
        {"mesh.Vtk", vtk, true},
        // A known extension decides even when the text is another format's.
        {"mesh.ply", kSquareOff, false},  // OFF text under the PLY key fails the first line
        {"mesh.off", ply, false},
        {"mesh.vtk", kSquareOff, false},
        {"mesh.OFF", vtk, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadText(c.name, c.text);
        EXPECT_EQ(o.result, c.read ? Result::Read : Result::Rejected) << o.thrown;
        if (c.read) {
            EXPECT_EQ(o.vertices, kSquare);
            EXPECT_EQ(o.faces, kSquareFaces);
        } else {
            EXPECT_TRUE(o.vertices.empty());
            EXPECT_TRUE(o.faces.empty());
            EXPECT_FALSE(kestrum::testing::Polish(o.err.reason).empty());
        }
    }
}

// The reason given when neither the extension nor the first line names a format; tests compare
// Polish(err.reason) with it.
const char* const kUnrecognised =
    "nie rozpoznano formatu siatki: plik nie ma rozszerzenia .off, .ply ani .vtk, a jego "
    "pierwszy wiersz nie jest nagłówkiem OFF, PLY ani VTK";

// Under a name whose extension names no format, the first line chooses it by the rule of
// that format's own header check.
TEST(MeshImportTest, FirstLineChoosesTheFormatUnderOtherNames) {
    const std::string ply = testing::ReadBytes((kFixtures / "square.ply").string());
    const std::string vtk = testing::ReadBytes((kFixtures / "square.vtk").string());
    const std::string titleFirst = testing::ReadBytes((kFixtures / "title_first.vtk").string());
    const std::string bom = "\xEF\xBB\xBF";
    // Starts at the VTK fixture's first '\n', so a new first line put in front replaces only that
    // line.
    const std::string afterFirstLine = vtk.substr(vtk.find('\n'));
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    // The rules these cases pin down: OFF is the first three letters, any case, with text allowed
    // behind; ply is the whole line, any case; "# vtk" needs its blank, and vtk may be in any
    // case. A leading blank defeats all three, a byte order mark is skipped, and a lone '\r'
    // before the line end is ignored.
    const std::vector<Case> contents = {
        {"OFF", kSquareOff, true},
        {"off with text behind", "off mesh\n4 2\n" + kSquareBody + "3 0 1 2\n3 0 2 3\n", true},
        {"OFF after a byte order mark", bom + kSquareOff, true},
        {"OFF with windows line ends", Crlf(kSquareOff), true},
        {"ply", ply, true},
        {"Ply", "Ply" + ply.substr(3), true},
        {"ply with windows line ends", Crlf(ply), true},
        {"ply after a byte order mark", bom + ply, true},
        {"# vtk", vtk, true},
        {"# VTK", "# VTK DataFile Version 2.0" + afterFirstLine, true},
        {"# vtk with windows line ends", Crlf(vtk), true},
        {"blank before OFF", " " + kSquareOff, false},
        {"ply followed by a blank", "ply " + ply.substr(3), false},
        {"ply with text behind", "ply mesh" + ply.substr(3), false},
        {"#vtk without a blank", "#vtk DataFile Version 3.0" + afterFirstLine, false},
        {"other comment before the vtk title", "# terrain" + afterFirstLine, false},
        {"vtk title on the first line", titleFirst, false},
        {"terrain points", kSquareBody, false},
        {"empty file", "", false},
        {"byte order mark alone", bom, false},
    };
    TempDir dir;
    // None of these names ends in .off, .ply or .vtk, so the first line must decide the format.
    for (const char* name :
         {"Triangulacja.txt", "mesh", "mesh.", "mesh.off.txt", "mesh.offx", "MESH.TXT"}) {
        for (const auto& c : contents) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            const Outcome o = ReadMesh(dir.Write(name, c.text));
            ASSERT_EQ(o.result, c.read ? Result::Read : Result::Rejected)
                << kestrum::testing::Polish(o.err.Describe()) << o.thrown;
            if (c.read) {
                EXPECT_EQ(o.vertices, kSquare);
                EXPECT_EQ(o.faces, kSquareFaces);
                EXPECT_EQ(o.statedVertices, 4);
                EXPECT_EQ(o.statedFaces, 2);
            } else {
                EXPECT_TRUE(o.vertices.empty());
                EXPECT_TRUE(o.faces.empty());
                EXPECT_EQ(o.statedVertices, -99);
                EXPECT_EQ(o.err.line, 1u);
                EXPECT_EQ(kestrum::testing::Polish(o.err.reason), kUnrecognised);
            }
        }
    }
}

// Once the first line has chosen the format, the rest of the file follows its rules.
TEST(MeshImportTest, FormatChosenByTheFirstLineKeepsItsRules) {
    Outcome o = ReadText("Triangulacja.txt", "ply\nelement vertex 4\n");
    ASSERT_EQ(o.result, Result::Rejected) << o.thrown;
    EXPECT_EQ(o.statedVertices, 4);
    EXPECT_EQ(o.err.line, 2u);
    o = ReadText("Triangulacja.txt", "# vtk DataFile Version 3.0\nterrain\n");
    ASSERT_EQ(o.result, Result::Rejected) << o.thrown;
    EXPECT_EQ(o.err.line, 2u);
    EXPECT_EQ(o.err.text, "terrain");
    o = ReadText("Triangulacja.txt", "OFF\n1 0\n0 nan 0\n");
    // An OFF chosen by its first line still raises on a bad number, just as under a .off name.
    EXPECT_EQ(o.thrown, "Invalid numeric input (line 3: \"nan\")");
    // The refusal shows the first line as the file has it, control characters replaced.
    o = ReadText("Triangulacja.txt", "\x01 Terrain\tmesh\r\nOFF\n");
    ASSERT_EQ(o.result, Result::Rejected) << o.thrown;
    // The '\x01' and the tab each become '?', while the "\r\n" counts as the line end and is
    // dropped.
    EXPECT_EQ(o.err.text, "? Terrain?mesh");
}

struct HeaderCase {
    const char* name;
    const char* file;
    std::string text;
    Result result;
    // The defaults match kSquare's 4 vertices and 2 faces, which most cases read.
    int vertices = 4;  // expected counts when read
    int faces = 2;
};

TEST(MeshImportTest, HeaderRules) {
    const std::string faces = "3 0 1 2\n3 0 2 3\n";
    // The PLY header after its first line, followed by the square's data; it is paired with
    // several first lines below.
    const std::string plyTail =
        "format ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
        "property float z\nelement face 2\nproperty list uchar int vertex_indices\n"
        "end_header\n" +
        kSquareBody + faces;
    const std::string vtkTail =
        "ASCII\nDATASET POLYDATA\nPOINTS 4 float\n" + kSquareBody + "POLYGONS 2 8\n" + faces;
    // OFF: the counts may span lines, but a "#" line before them raises instead of being skipped,
    // and so does "4.0". PLY: "element" must be lower case, vertex must come before face, and text
    // after a count raises. VTK: POINTS needs one blank and a type after its count; the line right
    // after the vertices is read as the polygons line whatever its keyword; and nine values on one
    // line do not make three points.
    const std::vector<HeaderCase> cases = {
        // OFF: the first three characters, then two integers anywhere after the first line.
        {"off in lower case with text behind", "m.off", "off mesh\n4 2\n" + kSquareBody + faces,
         Result::Read},
        {"blank before OFF", "m.off", " OFF\n4 2 0\n" + kSquareBody + faces, Result::Rejected},
        {"another keyword", "m.off", "NOFF\n4 2 0\n" + kSquareBody + faces, Result::Rejected},
        {"empty file", "m.off", "", Result::Rejected},
        {"empty lines before the counts", "m.off", "OFF\n\n  \n4 2 0\n" + kSquareBody + faces,
         Result::Read},
        {"counts on two lines", "m.off", "OFF\n4\n2\n" + kSquareBody + faces, Result::Read},
        {"comment before the counts", "m.off", "OFF\n# made by hand\n4 2 0\n" + kSquareBody + faces,
         Result::NotNumber},
        {"fractional count", "m.off", "OFF\n4.0 2 0\n" + kSquareBody + faces, Result::NotNumber},
        {"windows line ends", "m.off",
         "OFF\r\n4 2 0\r\n0 0 10\r\n10 0 11.5\r\n10 10 12\r\n0 10 13\r\n3 0 1 2\r\n3 0 2 3\r\n",
         Result::Read},
        {"utf-8 byte order mark", "m.off", "\xEF\xBB\xBF" + kSquareOff, Result::Read},
        {"no counts at all", "m.off", "OFF\n", Result::Rejected},
        // PLY: the first line is ply and nothing else; the counts sit at fixed columns.
        {"ply", "m.ply", "ply\n" + plyTail, Result::Read},
        {"PLY", "m.ply", "PLY\n" + plyTail, Result::Read},
        {"ply with windows line end", "m.ply", "ply\r\n" + plyTail, Result::Read},
        {"windows line ends throughout", "m.ply", Crlf("ply\n" + plyTail), Result::Read},
        {"ply followed by a blank", "m.ply", "ply \n" + plyTail, Result::Rejected},
        {"blank before ply", "m.ply", " ply\n" + plyTail, Result::Rejected},
        {"Element vertex not recognised", "m.ply",
         "ply\nformat ascii 1.0\nElement vertex 4\nelement face 2\nend_header\n" + kSquareBody +
             faces,
         Result::Rejected},
        {"no end_header", "m.ply", "ply\nelement vertex 4\nelement face 2\n" + kSquareBody + faces,
         Result::Rejected},
        {"faces declared before vertices", "m.ply",
         "ply\nelement face 2\nelement vertex 4\nend_header\n" + kSquareBody + faces,
         Result::Rejected},
        {"counts trimmed at both ends", "m.ply",
         "ply\nelement vertex  \t4 \t\nelement face 2  \nend_header\n" + kSquareBody + faces,
         Result::Read},
        {"vertex count a word", "m.ply",
         "ply\nelement vertex four\nelement face 2\nend_header\n" + kSquareBody + faces,
         Result::NotInteger},
        {"vertex count missing", "m.ply",
         "ply\nelement vertex\nelement face 2\nend_header\n" + kSquareBody + faces,
         Result::NotInteger},
        {"face count with a property behind", "m.ply",
         "ply\nelement vertex 4\nelement face 2 x\nend_header\n" + kSquareBody + faces,
         Result::NotInteger},
        // VTK: the check line is the first line, or the second when the first begins with #.
        {"title vtk", "m.vtk", "# vtk DataFile Version 2.0\nvtk title\n" + vtkTail, Result::Read},
        {"title VTK", "m.vtk", "# vtk DataFile Version 2.0\nVTKmesh\n" + vtkTail, Result::Read},
        {"vtk with windows line ends", "m.vtk", Crlf("# vtk DataFile Version 2.0\nvtk\n" + vtkTail),
         Result::Read},
        {"other title", "m.vtk", "# vtk DataFile Version 2.0\nTerrain\n" + vtkTail,
         Result::Rejected},
        {"no title line", "m.vtk", "# vtk DataFile Version 2.0", Result::Rejected},
        {"first line as check line", "m.vtk", "Vtk title\n" + vtkTail, Result::Read},
        {"first line neither # nor vtk", "m.vtk", "Title vtk\n" + vtkTail, Result::Rejected},
        {"points in lower case, blanks before the count", "m.vtk",
         "# v\nvtk\npoints   4 float\n" + kSquareBody + "POLYGONS 2 8\n" + faces, Result::Read},
        {"no POINTS line", "m.vtk", "# v\nvtk\nASCII\nDATASET POLYDATA\n", Result::Rejected},
        {"points count without type", "m.vtk",
         "# v\nvtk\nPOINTS 4\n" + kSquareBody + "POLYGONS 2 8\n" + faces, Result::NotInteger},
        {"tab after the points count", "m.vtk",
         "# v\nvtk\nPOINTS 4\tfloat\n" + kSquareBody + "POLYGONS 2 8\n" + faces,
         Result::NotInteger},
        {"polygons keyword not checked", "m.vtk",
         "# v\nvtk\nPOINTS 4 float\n" + kSquareBody + "TRIANGLE 2 8\n" + faces, Result::Read},
        {"blank line before POLYGONS", "m.vtk",
         "# v\nvtk\nPOINTS 4 float\n" + kSquareBody + "\nPOLYGONS 2 8\n" + faces,
         Result::NotInteger},
        {"two blanks after POLYGONS", "m.vtk",
         "# v\nvtk\nPOINTS 4 float\n" + kSquareBody + "POLYGONS  2 8\n" + faces,
         Result::NotInteger},
        {"polygons count without size", "m.vtk",
         "# v\nvtk\nPOINTS 4 float\n" + kSquareBody + "POLYGONS 2\n" + faces, Result::NotInteger},
        {"no polygons line", "m.vtk", "# v\nvtk\nPOINTS 4 float\n" + kSquareBody,
         Result::NotInteger},
        {"three points on one line", "m.vtk",
         "# v\nvtk\nPOINTS 4 float\n0 0 10 10 0 11.5 10 10 12\n0 10 13\nPOLYGONS 2 8\n" + faces,
         Result::NotNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadText(c.file, c.text);
        // An assert, so the list checks never run on the wrong kind of outcome. For the thrown
        // kinds only the kind itself is checked.
        ASSERT_EQ(o.result, c.result) << kestrum::testing::Polish(o.err.Describe()) << o.thrown;
        if (c.result == Result::Read) {
            EXPECT_EQ(o.vertices, kSquare);
            EXPECT_EQ(o.faces, kSquareFaces);
            EXPECT_EQ(o.statedVertices, c.vertices);
            EXPECT_EQ(o.statedFaces, c.faces);
        } else if (c.result == Result::Rejected) {
            EXPECT_TRUE(o.vertices.empty());
            EXPECT_TRUE(o.faces.empty());
            // A rejection after the file was opened always names a line numbered from 1.
            EXPECT_GT(o.err.line, 0u);
        }
    }
}

TEST(MeshImportTest, RejectionDetailLines) {
    struct Case {
        const char* file;
        std::string text;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"m.off", "NOFF\n", "wiersz 1: \"NOFF\": pierwszy wiersz musi zaczynać się od OFF"},
        {"m.off", "OFF\n",
         "wiersz 1: \"OFF\": plik kończy się przed liczbami wierzchołków i ścian"},
        {"m.off", "OFF\n4\n", "wiersz 2: \"4\": plik kończy się przed liczbą ścian"},
        {"m.ply", "ply mesh\n",
         "wiersz 1: \"ply mesh\": pierwszy wiersz musi zawierać tylko słowo ply"},
        {"m.ply", "ply\nformat ascii 1.0\n",
         "wiersz 2: \"format ascii 1.0\": plik kończy się przed wierszem \"element vertex\""},
        {"m.ply", "ply\nelement vertex 3\n",
         "wiersz 2: \"element vertex 3\": plik kończy się przed wierszem \"element face\""},
        {"m.ply", "ply\nelement vertex 3\nelement face 1\n",
         "wiersz 3: \"element face 1\": plik kończy się przed wierszem \"end_header\""},
        {"m.vtk", "# vtk DataFile Version 3.0\nterrain\n",
         "wiersz 2: \"terrain\": wiersz tytułu musi zaczynać się od vtk"},
        {"m.vtk", "# vtk DataFile Version 3.0\nvtk\nASCII\n",
         "wiersz 3: \"ASCII\": plik kończy się przed wierszem \"POINTS\""},
        {"m.off", "OFF\n0 1\n3 0 0 0\n",
         "wiersz 3: \"3 0 0 0\": w pliku nie ma wierzchołka o numerze 0 (liczba wierzchołków: 0, "
         "numeracja od 0)"},
        {"Triangulacja.txt", "x y z\n", std::string("wiersz 1: \"x y z\": ") + kUnrecognised},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome o = ReadText(c.file, c.text);
        ASSERT_EQ(o.result, Result::Rejected) << o.thrown;
        EXPECT_EQ(kestrum::testing::Polish(o.err.Describe()), c.detail);
    }
}

struct DataCase {
    const char* name;
    std::string text;  // an OFF file
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
};

TEST(MeshImportTest, VertexAndFaceLines) {
    const std::string tri = "0 0 0\n1 0 0\n0 1 0\n";
    // The three-vertex block twice, plus two more, gives 8 vertices, so indices 5 to 7 are valid.
    const std::string eight = "OFF\n8 1\n" + tri + tri + "5 5 5\n6 6 6\n";
    const std::vector<Vertex> t3 = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // In OFF a vertex's three values may cross line ends, and the rest of the line holding its
    // third value is dropped, as are the face corners after the third. Negative counts read
    // nothing and still succeed.
    const std::vector<DataCase> cases = {
        {"values behind a vertex ignored", "OFF\n1 0\n1 2 3 0.5 0.5\n", {{1, 2, 3}}, {}},
        {"exponents and signs", "OFF\n1 0\n1.5E2 -3 +2.5e-1\n", {{150, -3, 0.25}}, {}},
        {"vertex values run over a line end",
         "OFF\n2 0\n1 2\n3 9 9\n4 5 6\n",
         {{1, 2, 3}, {4, 5, 6}},
         {}},
        {"quad gives its first three corners", "OFF\n3 1\n" + tri + "4 0 1 2 3\n", t3, {{0, 1, 2}}},
        {"colour behind the indices", "OFF\n3 1\n" + tri + "3 0 1 2 255 0 0\n", t3, {{0, 1, 2}}},
        {"indices stored unchanged",
         eight + "3 5 6 7\n",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 6, 6}},
         {{5, 6, 7}}},
        {"trailing data never read",
         "OFF\n3 1\n" + tri + "3 2 1 0\nOFF\n9 9 0\nnot a mesh 1,5\n",
         t3,
         {{2, 1, 0}}},
        {"counts of 0", "OFF\n0 0 0\n", {}, {}},
        {"counts of 0 with more text behind", "OFF\n0 0 0\n1 2 3\n3 0 1 2\n", {}, {}},
        {"negative counts read nothing", "OFF\n-1 -5\n1 2 3\n", {}, {}},
        {"last line without line end", "OFF\n3 1\n" + tri + "3 0 1 2", t3, {{0, 1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadText("m.off", c.text);
        ASSERT_EQ(o.result, Result::Read) << kestrum::testing::Polish(o.err.Describe()) << o.thrown;
        EXPECT_EQ(o.vertices, c.vertices);
        EXPECT_EQ(o.faces, c.faces);
    }
}

TEST(MeshImportTest, CountsAreTheStatedOnes) {
    // The stated counts are returned as written, even when they are negative, and no error is
    // raised.
    Outcome o = ReadText("m.off", "OFF\n-1 -5\n");
    ASSERT_EQ(o.result, Result::Read);
    EXPECT_EQ(o.statedVertices, -1);
    EXPECT_EQ(o.statedFaces, -5);
    o = ReadText("m.off", "OFF\n0 0 0\n");
    ASSERT_EQ(o.result, Result::Read);
    EXPECT_EQ(o.statedVertices, 0);
    EXPECT_EQ(o.statedFaces, 0);
    // The VTK face count comes from the polygons line.
    o = ReadText("m.vtk", "vtk\nPOINTS 3 float\n0 0 0\n1 0 0\n0 1 0\nPOLYGONS 1 4\n3 0 1 2\n");
    ASSERT_EQ(o.result, Result::Read);
    EXPECT_EQ(o.statedVertices, 3);
    EXPECT_EQ(o.statedFaces, 1);
}

TEST(MeshImportTest, MalformedNumbersRaiseWithTheLine) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"decimal comma in a vertex", "m.off", "OFF\n\n3 1\n0 0 0\n1 0 0\n\n1,5 1 0\n3 0 1 2\n",
         "Invalid numeric input (line 7: \"1,5\")"},
        {"word in the count line", "m.off", "OFF\n4 two\n",
         "Invalid numeric input (line 2: \"two\")"},
        {"fractional index", "m.off", "OFF\n3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2.0\n",
         "Invalid numeric input (line 6: \"2.0\")"},
        {"nan", "m.off", "OFF\n1 0\n0 nan 0\n", "Invalid numeric input (line 3: \"nan\")"},
        {"index beyond 32 bits", "m.off", "OFF\n3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 4294967296\n",
         "Invalid numeric input (line 6: \"4294967296\")"},
        {"ply vertex count", "m.ply", "ply\nformat ascii 1.0\nelement vertex abc\n",
         "'abc' is not a valid integer value (line 3)"},
        {"vtk empty polygons line", "m.vtk", "vtk\nPOINTS 1 float\n0 0 0\n\n",
         "'' is not a valid integer value (line 4)"},
        {"binary ply", "m.ply",
         std::string("ply\nelement vertex 1\nelement face 0\nend_header\n\x7f\x7f"
                     "AB 1 2\n"),
         "Invalid numeric input (line 5: \"??AB\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadText(c.file, c.text);
        EXPECT_EQ(o.thrown, c.message);
    }
}

// A thrown error keeps the vertices read so far and the stated counts, unlike a rejection, which
// empties both lists.
TEST(MeshImportTest, MalformedNumberKeepsWhatWasReadBefore) {
    const Outcome o = ReadText("m.off", "OFF\n3 1\n0 0 0\n1 0 0\n0 1 x\n3 0 1 2\n");
    ASSERT_EQ(o.result, Result::NotNumber);
    EXPECT_EQ(o.vertices, (std::vector<Vertex>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_TRUE(o.faces.empty());
    EXPECT_EQ(o.statedVertices, 3);
    EXPECT_EQ(o.statedFaces, 1);
}

TEST(MeshImportTest, FaceNamingAMissingVertexRejectsTheFile) {
    struct Case {
        const char* face;
        const char* reason;
    };
    // 2000000000 fits an int but is far past the 3 vertices, so it is rejected as out of range
    // rather than raised as a malformed number.
    const std::vector<Case> cases = {
        {"3 0 1 3",
         "w pliku nie ma wierzchołka o numerze 3 (liczba wierzchołków: 3, numeracja od 0)"},
        {"3 -1 1 2",
         "w pliku nie ma wierzchołka o numerze -1 (liczba wierzchołków: 3, numeracja od 0)"},
        {"4 0 1 2000000000 0",
         "w pliku nie ma wierzchołka o numerze 2000000000 (liczba wierzchołków: 3, numeracja od "
         "0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const Outcome o = ReadText(
            "m.off", "OFF\n3 2\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n" + std::string(c.face) + "\n");
        ASSERT_EQ(o.result, Result::Rejected) << o.thrown;
        EXPECT_TRUE(o.vertices.empty());
        EXPECT_TRUE(o.faces.empty());
        EXPECT_EQ(o.err.line, 7u);
        EXPECT_EQ(o.err.text, c.face);
        EXPECT_EQ(kestrum::testing::Polish(o.err.reason), c.reason);
    }
    // A fourth corner is dropped, so it is not checked either.
    EXPECT_EQ(ReadText("m.off", "OFF\n3 1\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2 99\n").result,
              Result::Read);
    // With no vertices every face is out of range.
    EXPECT_EQ(ReadText("m.off", "OFF\n0 1\n3 0 0 0\n").result, Result::Rejected);
}

TEST(MeshImportTest, FileShorterThanItsCountsIsRejected) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string reason;
        std::size_t line;
    };
    // Values after a vertex's third or a face's third corner are ignored, so the long runs of
    // zeros add length without adding items. This lets each file pass the size check and be read
    // until its real end. The blamed line is the file's last line.
    const std::vector<Case> cases = {
        {"vertices missing", "m.off", "OFF\n4 0\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n1 1 1\n",
         "plik kończy się po 2 z 4 wierzchołków", 4},
        {"vertex cut short", "m.off", "OFF\n2 0\n0 0 0 0 0 0 0 0 0 0\n1 1\n",
         "plik kończy się po 1 z 2 wierzchołków", 4},
        {"faces missing", "m.off", "OFF\n3 3\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0 0 0 0 0 0 0 0 0\n",
         "plik kończy się po 1 z 3 ścian", 6},
        {"face cut short", "m.off",
         "OFF\n3 2\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0 0 0 0 0 0 0 0 0\r\n3 0 1\r\n",
         "plik kończy się po 1 z 2 ścian", 7},
        {"ply faces missing", "m.ply",
         "ply\nelement vertex 1\nelement face 2\nend_header\n0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
         "3 0 0 0 1 1 1 1 1 1 1 1 1 1 1 1\n",
         "plik kończy się po 1 z 2 ścian", 6},
        {"vtk faces missing", "m.vtk",
         "vtk\nPOINTS 1 float\n0 0 0\nPOLYGONS 2 8\n3 0 0 0 1 1 1 1 1 1 1 1 1 1\n",
         "plik kończy się po 1 z 2 ścian", 5},
        // After "z" a count of one takes the singular.
        {"the only vertex cut short", "m.off", "OFF\n1 0\n1     1\n",
         "plik kończy się po 0 z 1 wierzchołka", 3},
        {"the only face cut short", "m.off", "OFF\n1 1\n0 0 0\n3 0          0\n",
         "plik kończy się po 0 z 1 ściany", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadText(c.file, c.text);
        ASSERT_EQ(o.result, Result::Rejected) << o.thrown;
        EXPECT_EQ(kestrum::testing::Polish(o.err.reason), c.reason);
        EXPECT_EQ(o.err.line, c.line);
        EXPECT_TRUE(o.vertices.empty());
        EXPECT_TRUE(o.faces.empty());
    }
}

// A count the file cannot hold is refused before any memory is claimed for it.
TEST(MeshImportTest, CountsBeyondTheFileSizeAreRefusedAtOnce) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::size_t line;
        std::string reason;
    };
    // 80 lines of 12 bytes, 960 bytes in all: far too little text for counts in the billions.
    std::string kilobyte;
    for (int i = 0; i < 80; ++i)
        kilobyte += "1.5 2.5 3.5\n";
    // The blamed line is the header line that holds the oversized count, and the reason quotes
    // that count. 2147483647 is the largest int.
    const std::vector<Case> cases = {
        {"off vertices", "m.off", "OFF\n2000000000 0\n" + kilobyte, 2,
         "plik jest za krótki na liczbę wierzchołków podaną w nagłówku (2000000000)"},
        {"off faces", "m.off", "OFF\n1 2000000000\n" + kilobyte, 2,
         "plik jest za krótki na liczbę ścian podaną w nagłówku (2000000000)"},
        {"ply vertices", "m.ply",
         "ply\nelement vertex 2147483647\nelement face 0\nend_header\n" + kilobyte, 2,
         "plik jest za krótki na liczbę wierzchołków podaną w nagłówku (2147483647)"},
        {"vtk vertices", "m.vtk", "vtk\nASCII\nPOINTS 2000000000 float\n" + kilobyte, 3,
         "plik jest za krótki na liczbę wierzchołków podaną w nagłówku (2000000000)"},
        {"vtk faces", "m.vtk", "vtk\nPOINTS 1 float\n0 0 0\nPOLYGONS 2000000000 8\n" + kilobyte, 4,
         "plik jest za krótki na liczbę ścian podaną w nagłówku (2000000000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadText(c.file, c.text);
        ASSERT_EQ(o.result, Result::Rejected) << o.thrown;
        EXPECT_EQ(o.err.line, c.line);
        EXPECT_EQ(kestrum::testing::Polish(o.err.reason), c.reason);
    }
    // The tightest file that holds its counts still passes the size check.
    const Outcome tight = ReadText("m.off", "OFF\n2 1\n0 0 0\n0 0 0\n3 0 1 0");
    EXPECT_EQ(tight.result, Result::Read) << kestrum::testing::Polish(tight.err.Describe());
}

TEST(MeshImportTest, UnreadableFileIsRejected) {
    TempDir dir;
    const Outcome missing = ReadMesh(dir.File("missing.off"));
    EXPECT_EQ(missing.result, Result::Rejected);
    EXPECT_EQ(missing.err.line, 0u);
    EXPECT_TRUE(missing.vertices.empty());
    std::filesystem::create_directory(dir.Path() / "folder.off");
    EXPECT_EQ(ReadMesh((dir.Path() / "folder.off").string()).result, Result::Rejected);
    // Under a name that names no format the file is still opened first, so the detail says
    // why it could not be read rather than that its format is unknown.
    const Outcome other = ReadMesh(dir.File("Triangulacja.txt"));
    EXPECT_EQ(other.result, Result::Rejected);
    EXPECT_EQ(other.err.line, 0u);
    // For a file that cannot be opened, err.text holds the path, not a line of the file.
    EXPECT_EQ(other.err.text, dir.File("Triangulacja.txt"));
    EXPECT_FALSE(kestrum::testing::Polish(other.err.reason).empty());
    EXPECT_NE(kestrum::testing::Polish(other.err.reason), kUnrecognised);
}

struct SampleMesh {
    const char* survey;
    int vertices;
    int faces;
};

TEST(MeshImportTest, SampleSurveyMeshes) {
    // The expected vertex and face counts belong to each survey's terrain_grid.off.
    for (const SampleMesh& s : {SampleMesh{"small", 5307, 10320}, {"medium", 80601, 160000}}) {
        SCOPED_TRACE(s.survey);
        // The counts belong to each survey: a stand-in cannot be checked against them.
        if (std::string(s.survey) != "small" && !testing::IsSharedSurvey(s.survey)) continue;
        const std::filesystem::path path = testing::SampleSurvey(s.survey) / "terrain_grid.off";
        TListaMoja<TTripleDouble> points;
        TListaMoja<Tmatrix3int> triangles;
        int statedVertices = 0, statedFaces = 0;
        ReadError err;
        ASSERT_TRUE(WczytajTriangulacje(path.string(), points, triangles, statedVertices,
                                        statedFaces, &err))
            << kestrum::testing::Polish(err.Describe());
        // Both the stored counts and the stated counts must equal the survey's numbers.
        EXPECT_EQ(points.Count(), s.vertices);
        EXPECT_EQ(triangles.Count(), s.faces);
        EXPECT_EQ(statedVertices, s.vertices);
        EXPECT_EQ(statedFaces, s.faces);
    }
}

TEST(MeshImportTest, SmallSampleMeshValues) {
    const std::filesystem::path path = testing::SampleSurvey("small") / "terrain_grid.off";
    TListaMoja<TTripleDouble> points;
    TListaMoja<Tmatrix3int> triangles;
    int statedVertices = 0, statedFaces = 0;
    // The error argument is left out here; the asserts only need the true return.
    ASSERT_TRUE(WczytajTriangulacje(path.string(), points, triangles, statedVertices, statedFaces));
    EXPECT_EQ(points[0].x, 1756512.25);
    EXPECT_EQ(points[0].y, 5914238.75);
    EXPECT_EQ(points[0].z, 103.0);
    // Index 5306 is the last of the 5307 vertices.
    EXPECT_EQ(points[5306].x, 1757112.25);
    EXPECT_EQ(points[5306].y, 5915098.75);
    // The first two faces share corners 0 and 62.
    EXPECT_EQ(triangles[0], (Tmatrix3int{0, 1, 62}));
    EXPECT_EQ(triangles[1], (Tmatrix3int{0, 62, 61}));
}

}  // namespace
}  // namespace kestrum
