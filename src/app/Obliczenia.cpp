#include "app/Obliczenia.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/Korekta.h"
#include "data/Densify.h"
#include "data/MeshImport.h"
#include "data/Readers.h"
#include "mesh/Delaunay.h"

namespace kestrum {

namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

// Right-aligns text in a field of width blanks; wider text is kept whole.
void Field(std::string& out, const char* first, const char* last, int width) {
    const int len = static_cast<int>(last - first);
    if (len < width) out.append(static_cast<std::size_t>(width - len), ' ');
    out.append(first, last);
}

void FixedField(std::string& out, double value, int decimals, int width) {
    char buf[400];
    // +0.0 turns a negative zero into zero, so no "-0.00" appears.
    auto res =
        std::to_chars(buf, buf + sizeof buf, value + 0.0, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) throw std::runtime_error("cannot format a result value");
    Field(out, buf, res.ptr, width);
}

class ResultFile {
  public:
    explicit ResultFile(const std::string& path) : path_(path) {
        f_ = std::fopen(path.c_str(), "wb");
        if (f_ == nullptr) Fail("cannot create");
    }
    ~ResultFile() { Close(false); }
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Writes the line and puts it on disk before the next station starts.
    void WriteLine(const std::string& line) {
        if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() || std::fflush(f_) != 0) {
            Fail("cannot write");
        }
    }
    void Close(bool check = true) {
        if (f_ == nullptr) return;
        const int rc = std::fclose(f_);
        f_ = nullptr;
        if (rc != 0 && check) Fail("cannot close");
    }

  private:
    [[noreturn]] void Fail(const char* what) {
        const int e = errno;
        throw std::runtime_error(std::string(what) + " the result file " + path_ + ": " +
                                 std::strerror(e));
    }
    std::string path_;
    std::FILE* f_ = nullptr;
};

}  // namespace

int GaugePercent(int n, int count) {
    const long long product = (static_cast<long long>(n) + 1) * 100;
    // The default rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>(product) / count));
}

std::string ResultLine(int nr, double xp, double yp, double zp, double dgtot) {
    std::string out;
    out.reserve(64);
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, nr);
    Field(out, buf, res.ptr, 8);
    out += '\t';
    FixedField(out, xp, 2, 10);
    out += '\t';
    FixedField(out, yp, 2, 10);
    out += '\t';
    FixedField(out, zp, 2, 10);
    out += '\t';
    FixedField(out, dgtot, 6, 10);
    out += "\r\n";
    return out;
}

std::string TObliczenia::JoinPath(const std::string& dir, const std::string& name) {
    return dir + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

bool TObliczenia::Triangulacja(RunHost& host) {
    ListaTrojkatow.Clear();
    TDelaunay TheMesh(ListaPunktowTeren, ListaTrojkatow);
    host.Status(teksty::LiczeTriangulacje);
    CzyTriangulacja = TheMesh.Mesh();
    host.Status(teksty::TriangulacjaZakonczona);
    return CzyTriangulacja;
}

void TObliczenia::DodajPunktyDodatkowe(RunHost& host) {
    host.Status(DodajePunktyStatus(PromienPlaski));
    kestrum::DodajPunktyDodatkowe(ListaPunktow, ListaPunktowTeren, PromienPlaski);
    IlpPktTeren = ListaPunktowTeren.Count();
}

void TObliczenia::DodajPunktyZPomiaru() {
    kestrum::DodajPunktyZPomiaru(ListaPunktow, ListaPunktowTeren);
    IlpPktTeren = ListaPunktowTeren.Count();
}

RunOutcome TObliczenia::Licz(const RunInputs& in, RunHost& host) {
    // 1. Paths, all four on every run.
    PlikPunktyTerenowe = JoinPath(in.DirLabelPlikPunktyTerenowe, in.EditPlikPunktyTerenowe);
    PlikTriangulacja = JoinPath(in.DirLabelPlikTriangulacja, in.EditPlikTriangulacja);
    PlikPunkty = JoinPath(in.DirLabelPlikPunkty, in.EditPlikPunkty);
    PlikWynikowy = JoinPath(in.DirLabelPlikWynikowy, in.EditPlikWynikowy);

    // 2. Input files must exist, also when the terrain in memory will be reused.
    auto missing = [&](const std::string& shownName) {
        host.Message(std::string(teksty::NieZnaleziono) + shownName, "");
        return RunOutcome::Stopped;
    };
    if (!FileExists(PlikPunkty)) return missing(in.EditPlikPunkty);
    if (!in.CheckBoxTriangulacja && !FileExists(PlikPunktyTerenowe)) {
        return missing(in.EditPlikPunktyTerenowe);
    }
    if (in.CheckBoxTriangulacja && !FileExists(PlikTriangulacja)) {
        return missing(in.EditPlikTriangulacja);
    }

    // 3. Ask before an existing result is overwritten; it is not touched until the loop.
    std::error_code ec;
    if (std::filesystem::exists(PlikWynikowy, ec) && !host.AskYesNo(teksty::Nadpisac)) {
        return RunOutcome::Declined;
    }

    // 4. Numbers typed into the window; each is kept as soon as it converts.
    double rot = 0;
    if (!host.ToDouble(in.EditRo, rot)) {
        host.Message(teksty::KonwersjaGestosci, "");
        return RunOutcome::Stopped;
    }
    if (!host.ToDouble(in.EditPromien, Promien)) {
        host.Message(teksty::KonwersjaPromienia, "");
        return RunOutcome::Stopped;
    }
    if (!host.ToDouble(in.EditPromienPlaski, PromienPlaski)) {
        host.Message(teksty::KonwersjaPromieniaPlaskiego, "");
        return RunOutcome::Stopped;
    }

    // 5. The flattening radius must stay inside the reading radius.
    if (PromienPlaski >= Promien) {
        host.Message(teksty::Promienie, "");
        return RunOutcome::Stopped;
    }

    // 6. Stations, on every run.
    ReadError err;
    if (!WczytajPlikPomiarowy(PlikPunkty, ListaPunktow, &err)) {
        ListaPunktow.Clear();
        host.Message(teksty::BladPomiarowy, err.Describe());
        return RunOutcome::Stopped;
    }

    // 7. Terrain: reuse, mesh file, or terrain points densified and triangulated.
    if (!CzyTriangulacja) {
        if (!in.CheckBoxTriangulacja) {
            if (!WczytajPlikTerenowy(PlikPunktyTerenowe, ListaPunktowTeren, &err)) {
                ListaPunktowTeren.Clear();
                host.Message(teksty::BladTerenowy, err.Describe());
                return RunOutcome::Stopped;
            }
            IlpPktTeren = ListaPunktowTeren.Count();
            if (in.DodajDoGeodezji) {
                if (PromienPlaski > 0) DodajPunktyDodatkowe(host);
                DodajPunktyZPomiaru();
            }
            if (!Triangulacja(host)) {
                ListaTrojkatow.Clear();
                host.Message(teksty::BladTerenowy, "fewer than three terrain points (" +
                                                       std::to_string(ListaPunktowTeren.Count()) +
                                                       ")");
                return RunOutcome::Stopped;
            }
        } else {
            CzyTriangulacja = false;
            if (!WczytajTriangulacje(PlikTriangulacja, ListaPunktowTeren, ListaTrojkatow,
                                     IlpPktTeren, IlpTrojkaty, &err)) {
                ListaPunktowTeren.Clear();
                ListaTrojkatow.Clear();
                host.Message(teksty::BladTrojkaty, err.Describe());
                return RunOutcome::Stopped;
            }
            CzyTriangulacja = true;
        }
    }

    // 8. Preview, before anything is computed.
    if (in.CheckBoxRysujTrojkaty) host.Preview(ListaPunktowTeren, ListaTrojkatow);

    // 9.-12. The station loop, one flushed line per station.
    host.Status(teksty::LiczePoprawke);
    const Teren teren = KopiaTerenu(ListaPunktowTeren, ListaTrojkatow);
    ResultFile wynik(PlikWynikowy);
    const int count = ListaPunktow.Count();
    for (int n = 0; n < count; ++n) {
        host.Progress(GaugePercent(n, count));
        if (host.StopRequested()) {
            wynik.Close();
            return RunOutcome::Cancelled;
        }
        const TDanePunktu& s = ListaPunktow[n];
        const double dgtot = PoprawkaStacji(s, teren, Promien, rot);
        wynik.WriteLine(ResultLine(s.nr, s.x, s.y, s.z + s.st, dgtot));
    }
    wynik.Close();
    return RunOutcome::Completed;
}

}  // namespace kestrum
