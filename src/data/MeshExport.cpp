#include "data/MeshExport.h"

#include "data/Phrase.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kestrum {

namespace {

// The file, written through one buffer of text; every failure raises with the path named.
class MeshFile {
  public:
    explicit MeshFile(const std::string& path) : path_(path) {
        errno = 0;
        f_ = std::fopen(path.c_str(), "wb");
        if (f_ == nullptr) Fail(KESTRUM_TRID("io-mesh-create"));
        buf_.reserve(kChunk + 256);
    }
    ~MeshFile() {
        if (f_ != nullptr) std::fclose(f_);
    }
    MeshFile(const MeshFile&) = delete;
    MeshFile& operator=(const MeshFile&) = delete;

    void Text(const char* s) { buf_ += s; }

    void Number(double v, char after) {
        char tmp[32];  // to_chars needs at most 24 characters for the shortest form
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
        buf_ += after;
        if (buf_.size() >= kChunk) Flush();
    }

    void Number(std::int64_t v, char after) {
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
        buf_ += after;
        if (buf_.size() >= kChunk) Flush();
    }

    // Writes what is left and closes the file; a full disk often shows only here.
    void Close() {
        Flush();
        std::FILE* f = f_;
        f_ = nullptr;
        errno = 0;
        if (std::fflush(f) != 0 || std::ferror(f)) {
            const int e = errno;
            std::fclose(f);
            errno = e;
            Fail(KESTRUM_TRID("io-mesh-write"));
        }
        if (std::fclose(f) != 0) Fail(KESTRUM_TRID("io-mesh-write"));
    }

  private:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;

    void Flush() {
        errno = 0;
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
            Fail(KESTRUM_TRID("io-mesh-write"));
        buf_.clear();
    }

    // errno names the cause when the C library set it; it was cleared before the call.
    [[noreturn]] void Fail(const char* id) const {
        const int e = errno;
        if (e == 0)
            throw PhraseError({Phrase(id, {path_}), Phrase(KESTRUM_TRID("io-not-written"))});
        throw PhraseError({Phrase(id, {path_}), Phrase::Verbatim(std::strerror(e))});
    }

    std::string path_;
    std::FILE* f_ = nullptr;
    std::string buf_;
};

// The checks and the writing for both kinds of list; vertex(i) and face(i) give the records.
template <class Vertex, class Face>
void WriteRecords(const std::string& path, int nv, Vertex vertex, int nf, Face face) {
    const MeshFormat format = MeshFormatOf(path);
    if (format == MeshFormat::Unknown) {
        throw PhraseError({Phrase(KESTRUM_TRID("io-mesh-write"), {path}),
                           Phrase(KESTRUM_TRID("io-mesh-extension"))});
    }
    // The reader refuses such values; better no file than one that cannot be read back.
    for (int i = 0; i < nv; ++i) {
        const TTripleDouble& v = vertex(i);
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            throw PhraseError(
                {Phrase(KESTRUM_TRID("io-mesh-write"), {path}),
                 Phrase(KESTRUM_TRID("io-mesh-vertex-not-finite"), {std::to_string(i)})});
        }
    }
    for (int i = 0; i < nf; ++i) {
        for (const std::int32_t k : face(i)) {
            if (k < 0 || k >= nv) {
                throw PhraseError(
                    {Phrase(KESTRUM_TRID("io-mesh-write"), {path}),
                     Phrase(KESTRUM_TRID("io-mesh-no-vertex"),
                            {std::to_string(i), std::to_string(k), std::to_string(nv)})});
            }
        }
    }

    MeshFile out(path);
    switch (format) {
        case MeshFormat::Off:
            out.Text("OFF\n");
            out.Number(std::int64_t{nv}, ' ');
            out.Number(std::int64_t{nf}, ' ');
            out.Text("0\n");
            break;
        case MeshFormat::Ply:
            out.Text("ply\nformat ascii 1.0\nelement vertex ");
            out.Number(std::int64_t{nv}, '\n');
            out.Text("property double x\nproperty double y\nproperty double z\nelement face ");
            out.Number(std::int64_t{nf}, '\n');
            out.Text("property list uchar int vertex_indices\nend_header\n");
            break;
        case MeshFormat::Vtk:
            // The reader wants the title to begin with "vtk" and one point per line.
            out.Text("# vtk DataFile Version 3.0\nvtk terrain\nASCII\nDATASET POLYDATA\nPOINTS ");
            out.Number(std::int64_t{nv}, ' ');
            out.Text("double\n");
            break;
        case MeshFormat::Unknown:
            break;
    }
    for (int i = 0; i < nv; ++i) {
        const TTripleDouble& v = vertex(i);
        out.Number(v.x, ' ');
        out.Number(v.y, ' ');
        out.Number(v.z, '\n');
    }
    if (format == MeshFormat::Vtk) {
        // Directly after the last point: the reader takes the face count from this line.
        out.Text("POLYGONS ");
        out.Number(std::int64_t{nf}, ' ');
        out.Number(std::int64_t{4} * nf, '\n');
    }
    for (int i = 0; i < nf; ++i) {
        const Tmatrix3int& t = face(i);
        out.Text("3 ");
        out.Number(std::int64_t{t[0]}, ' ');
        out.Number(std::int64_t{t[1]}, ' ');
        out.Number(std::int64_t{t[2]}, '\n');
    }
    out.Close();
}

}  // namespace

void WriteMesh(const std::string& path, const TListaMoja<TTripleDouble>& points,
               const TListaMoja<Tmatrix3int>& triangles) {
    WriteRecords(
        path, points.Count(), [&](int i) -> const TTripleDouble& { return points[i]; },
        triangles.Count(), [&](int i) -> const Tmatrix3int& { return triangles[i]; });
}

void WriteMesh(const std::string& path, std::span<const TTripleDouble> points,
               std::span<const Tmatrix3int> triangles) {
    constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (points.size() > kMost || triangles.size() > kMost) {
        throw PhraseError({Phrase(KESTRUM_TRID("io-mesh-write"), {path}),
                           Phrase(KESTRUM_TRID("io-mesh-too-many"))});
    }
    WriteRecords(
        path, static_cast<int>(points.size()),
        [&](int i) -> const TTripleDouble& { return points[static_cast<std::size_t>(i)]; },
        static_cast<int>(triangles.size()),
        [&](int i) -> const Tmatrix3int& { return triangles[static_cast<std::size_t>(i)]; });
}

}  // namespace kestrum
