#include "data/MeshImport.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "data/MeshFormat.h"
#include "data/TextCursor.h"
#include "data/TextNumbers.h"

namespace kestrum {

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = Upper(c);
    return u;
}

bool StartsWithUpper(std::string_view s, std::string_view upperKey) {
    return s.size() >= upperKey.size() && Upper(s.substr(0, upperKey.size())) == upperKey;
}

// The text from the 1-based character `from` on; empty when the line is shorter.
std::string_view From(std::string_view s, std::size_t from) {
    return from - 1 < s.size() ? s.substr(from - 1) : std::string_view{};
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSeparator(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && IsSeparator(s.back()))
        s.remove_suffix(1);
    return s;
}

// The characters before the first space; empty when there is no space (a tab is no space).
std::string_view BeforeSpace(std::string_view s) {
    const std::size_t at = s.find(' ');
    return at == std::string_view::npos ? std::string_view{} : s.substr(0, at);
}

// For a file whose extension names no format: the format its first line announces, by
// the same rule as that format's header check (for VTK, the usual "# vtk" first line).
MeshFormat FormatOfFirstLine(std::string_view first) {
    if (StartsWithUpper(first, "OFF")) return MeshFormat::Off;
    if (Upper(first) == "PLY") return MeshFormat::Ply;
    if (StartsWithUpper(first, "# VTK")) return MeshFormat::Vtk;
    return MeshFormat::Unknown;
}

class MeshReader {
  public:
    MeshReader(const std::string& data, TListaMoja<TTripleDouble>& points,
               TListaMoja<Tmatrix3int>& triangles, int& statedVertices, int& statedFaces,
               ReadError* err)
        : t_(data),
          points_(points),
          triangles_(triangles),
          statedVertices_(statedVertices),
          statedFaces_(statedFaces),
          err_(err) {}

    bool Read(MeshFormat format) {
        bool ok = false;
        switch (format) {
            case MeshFormat::Off:
                ok = OffHeader();
                break;
            case MeshFormat::Ply:
                ok = PlyHeader();
                break;
            case MeshFormat::Vtk:
                ok = VtkHeader();
                break;
            case MeshFormat::Unknown:
                break;
        }
        if (!ok) return false;
        // For OFF and PLY both counts are known here; check them against the file's size
        // before anything is reserved, so a wild count cannot claim memory.
        const bool facesKnown = format != MeshFormat::Vtk;
        if (!Fits(vertices_, facesKnown ? faces_ : 0)) return false;
        points_.Reserve(vertices_);
        for (int i = 0; i < vertices_; ++i) {
            if (!ReadVertex())
                return Short(i, vertices_, KESTRUM_TRID("read-mesh-ends-after-vertex"),
                             KESTRUM_TRID("read-mesh-ends-after-vertices"));
        }
        if (!facesKnown) {
            PolygonsLine();
            if (!Fits(0, faces_)) return false;
        }
        triangles_.Reserve(faces_);
        for (int i = 0; i < faces_; ++i) {
            bool ended = false;
            if (!ReadFace(ended))
                return ended ? Short(i, faces_, KESTRUM_TRID("read-mesh-ends-after-face"),
                                     KESTRUM_TRID("read-mesh-ends-after-faces"))
                             : false;
        }
        return true;
    }

  private:
    bool Reject(std::size_t line, std::string_view text, Phrase reason) {
        points_.Clear();
        triangles_.Clear();
        FillReadError(err_, line, text, std::move(reason));
        return false;
    }

    [[noreturn]] void BadNumber(std::string_view token) const {
        throw MeshFileError("Invalid numeric input (line " + std::to_string(t_.Line()) + ": \"" +
                                ShownText(token) + "\")",
                            t_.Line());
    }

    // A count taken from a header line's text, converted as a decimal integer.
    static int HeaderCount(std::string_view text, std::size_t line) {
        std::int32_t v = 0;
        if (!ParseIntToken(text, v)) {
            throw MeshFileError("'" + ShownText(text) + "' is not a valid integer value (line " +
                                    std::to_string(line) + ")",
                                line);
        }
        return v;
    }

    // Reads lines until one satisfies `matches`; false at the end of the file.
    template <class Matches>
    bool FindLine(Matches matches, std::size_t& line, std::string_view& text) {
        while (!t_.AtEnd()) {
            line = t_.Line();
            text = t_.RestOfLine();
            if (matches(text)) return true;
        }
        return false;
    }

    bool EndedBefore(const char* what) {
        return Reject(t_.LastLineNumber(), t_.LastLineText(), Phrase(what));
    }

    // The file ends before the header line that begins with this keyword.
    bool EndedBeforeLine(const char* keyword) {
        return Reject(t_.LastLineNumber(), t_.LastLineText(),
                      Phrase(KESTRUM_TRID("read-mesh-ends-before-line"), {keyword}));
    }

    // "po 2 z 5 wierzchołków"; after "z" the noun is plural for every count but one.
    bool Short(int read, int stated, const char* one, const char* many) {
        return Reject(
            t_.LastLineNumber(), t_.LastLineText(),
            Phrase(stated == 1 ? one : many, {std::to_string(read), std::to_string(stated)}));
    }

    bool OffHeader() {
        const std::size_t first = t_.Line();
        const std::string_view s = t_.RestOfLine();
        if (!StartsWithUpper(s, "OFF"))
            return Reject(first, s, Phrase(KESTRUM_TRID("read-mesh-off-header")));
        std::int32_t nv = 0, nf = 0;
        std::string_view token;
        if (!t_.NextToken(token)) return EndedBefore(KESTRUM_TRID("read-mesh-ends-before-counts"));
        if (!ParseIntToken(token, nv)) BadNumber(token);
        statedVertices_ = nv;
        if (!t_.NextToken(token)) return EndedBefore(KESTRUM_TRID("read-mesh-ends-before-faces"));
        if (!ParseIntToken(token, nf)) BadNumber(token);
        statedFaces_ = nf;
        vertexLine_ = faceLine_ = t_.Line();
        vertexText_ = faceText_ = t_.LineAt(token.data());
        t_.SkipLine();  // an edge count may follow
        vertices_ = std::max(nv, 0);
        faces_ = std::max(nf, 0);
        return true;
    }

    bool PlyHeader() {
        const std::size_t first = t_.Line();
        const std::string_view s = t_.RestOfLine();
        if (Upper(s) != "PLY")
            return Reject(first, s, Phrase(KESTRUM_TRID("read-mesh-ply-header")));
        auto startsWith = [](std::string_view key) {
            return [key](std::string_view line) { return line.starts_with(key); };
        };
        if (!FindLine(startsWith("element vertex"), vertexLine_, vertexText_))
            return EndedBeforeLine("element vertex");
        const int nv = HeaderCount(Trim(From(vertexText_, 16)), vertexLine_);
        statedVertices_ = nv;
        if (!FindLine(startsWith("element face"), faceLine_, faceText_))
            return EndedBeforeLine("element face");
        const int nf = HeaderCount(Trim(From(faceText_, 14)), faceLine_);
        statedFaces_ = nf;
        std::size_t line = 0;
        std::string_view text;
        if (!FindLine(startsWith("end_header"), line, text)) return EndedBeforeLine("end_header");
        vertices_ = std::max(nv, 0);
        faces_ = std::max(nf, 0);
        return true;
    }

    bool VtkHeader() {
        std::size_t check = t_.Line();
        std::string_view s = t_.RestOfLine();
        if (!s.empty() && s.front() == '#') {
            check = t_.Line();
            s = t_.RestOfLine();
        }
        if (!StartsWithUpper(s, "VTK"))
            return Reject(check, s, Phrase(KESTRUM_TRID("read-mesh-vtk-header")));
        auto isPoints = [](std::string_view line) { return StartsWithUpper(line, "POINTS"); };
        if (!FindLine(isPoints, vertexLine_, vertexText_)) return EndedBeforeLine("POINTS");
        const int nv = HeaderCount(BeforeSpace(TrimLeft(From(vertexText_, 8))), vertexLine_);
        statedVertices_ = nv;
        vertices_ = std::max(nv, 0);
        return true;
    }

    // The line right after the last vertex: "POLYGONS n size", the face count at character 10.
    void PolygonsLine() {
        faceLine_ = t_.Line();
        faceText_ = t_.RestOfLine();
        const int nf = HeaderCount(BeforeSpace(From(faceText_, 10)), faceLine_);
        statedFaces_ = nf;
        faces_ = std::max(nf, 0);
    }

    // Every vertex takes at least 6 bytes ("0 0 0" and its line end) and every face 8
    // ("3 0 1 2" and its line end); only the file's last record may go without a line end.
    bool Fits(int nv, int nf) {
        const auto need = [](std::int64_t v, std::int64_t f) {
            return v + f > 0 ? 6 * v + 8 * f - 1 : 0;
        };
        const auto rest = static_cast<std::int64_t>(t_.Remaining());
        if (need(nv, 0) > rest) {
            return Reject(
                vertexLine_, vertexText_,
                Phrase(KESTRUM_TRID("read-mesh-too-short-vertices"), {std::to_string(nv)}));
        }
        if (need(nv, nf) > rest) {
            return Reject(faceLine_, faceText_,
                          Phrase(KESTRUM_TRID("read-mesh-too-short-faces"), {std::to_string(nf)}));
        }
        return true;
    }

    bool ReadVertex() {
        double xyz[3];
        std::string_view token;
        for (double& v : xyz) {
            if (!t_.NextToken(token)) return false;
            if (!ParseRealToken(token, v)) BadNumber(token);
        }
        t_.SkipLine();  // colours, normals and the like
        points_.Add(TTripleDouble{xyz[0], xyz[1], xyz[2]});
        return true;
    }

    // False with `ended` set when the file ends inside the face, false alone when the face
    // names a vertex the file does not have (the file is rejected then).
    bool ReadFace(bool& ended) {
        std::int32_t v[4];
        std::string_view token;
        const char* start = nullptr;
        std::size_t line = 0;
        for (std::int32_t& x : v) {
            if (!t_.NextToken(token)) {
                ended = true;
                return false;
            }
            if (start == nullptr) {
                start = token.data();
                line = t_.Line();
            }
            if (!ParseIntToken(token, x)) BadNumber(token);
        }
        for (int k = 1; k <= 3; ++k) {
            if (v[k] < 0 || v[k] >= points_.Count()) {
                return Reject(line, t_.LineAt(start),
                              Phrase(KESTRUM_TRID("read-mesh-no-vertex"),
                                     {std::to_string(v[k]), std::to_string(points_.Count())}));
            }
        }
        t_.SkipLine();  // further vertices of a larger polygon, colours
        triangles_.Add(Tmatrix3int{v[1], v[2], v[3]});
        return true;
    }

    TextCursor t_;
    TListaMoja<TTripleDouble>& points_;
    TListaMoja<Tmatrix3int>& triangles_;
    int& statedVertices_;
    int& statedFaces_;
    ReadError* err_;
    int vertices_ = 0;
    int faces_ = 0;
    std::size_t vertexLine_ = 0, faceLine_ = 0;  // header lines that state the counts
    std::string_view vertexText_, faceText_;
};

}  // namespace

bool WczytajTriangulacje(const std::string& path, TListaMoja<TTripleDouble>& ListaPunktowTeren,
                         TListaMoja<Tmatrix3int>& ListaTrojkatow, int& IlpPktTeren,
                         int& IlpTrojkaty, ReadError* err) {
    ListaTrojkatow.Clear();
    ListaPunktowTeren.Clear();
    std::string data;
    Phrase reason;
    if (!ReadWholeFile(path, data, reason)) {
        FillReadError(err, 0, path, reason);
        return false;
    }
    MeshFormat format = MeshFormatOf(path);
    if (format == MeshFormat::Unknown) {
        const std::string_view first = TextCursor(data).RestOfLine();
        format = FormatOfFirstLine(first);
        if (format == MeshFormat::Unknown) {
            FillReadError(err, 1, first, Phrase(KESTRUM_TRID("read-mesh-unknown-format")));
            return false;
        }
    }
    MeshReader reader(data, ListaPunktowTeren, ListaTrojkatow, IlpPktTeren, IlpTrojkaty, err);
    return reader.Read(format);
}

}  // namespace kestrum
