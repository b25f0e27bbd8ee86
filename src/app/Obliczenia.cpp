#include "app/Obliczenia.h"

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <atomic>
#include <cerrno>
#include <cfenv>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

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

// Computes the stations on worker threads, each station once, in ascending order of
// start; Wait(n) hands out the results in station order.
class StationPool {
  public:
    using Job = std::function<double(int, std::vector<int>&)>;

    StationPool(int threads, int count, Job job)
        : count_(count), job_(std::move(job)), slots_(static_cast<std::size_t>(count)) {
        const int n = threads > 0 ? threads : tbb::info::default_concurrency();
        threads_ = n;
        // The waiting thread does not compute, so every worker slot goes to TBB's workers.
        control_ = std::make_unique<tbb::global_control>(
            tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(n) + 1);
        arena_ = std::make_unique<tbb::task_arena>(n, 0);
        arena_->execute([&] {
            group_.run([this, n] {
                tbb::parallel_for(
                    0, n, 1,
                    [this](int) {
                        std::vector<int> scratch;
                        for (;;) {
                            const int i = next_.fetch_add(1);
                            if (i >= count_ || stop_.load()) return;
                            Slot& s = slots_[static_cast<std::size_t>(i)];
                            try {
                                s.value = job_(i, scratch);
                                Finish(s, kDone);
                            } catch (...) {
                                s.error = std::current_exception();
                                Finish(s, kFailed);
                            }
                        }
                    },
                    tbb::simple_partitioner());
            });
        });
    }
    ~StationPool() { Stop(); }
    int Threads() const { return threads_; }
    StationPool(const StationPool&) = delete;
    StationPool& operator=(const StationPool&) = delete;

    double Wait(int n, RunHost& host) {
        Slot& s = slots_[static_cast<std::size_t>(n)];
        std::unique_lock<std::mutex> lock(mutex_);
        while (!cv_.wait_for(lock, std::chrono::milliseconds(40),
                             [&] { return s.state.load() != kPending; })) {
            lock.unlock();
            host.Idle();
            lock.lock();
        }
        lock.unlock();
        if (s.state.load() == kFailed) {
            Stop();
            std::rethrow_exception(s.error);
        }
        return s.value;
    }

    // Lets the workers finish their current station and waits for them.
    void Stop() {
        if (stopped_) return;
        stopped_ = true;
        stop_.store(true);
        arena_->execute([&] { group_.wait(); });
    }

  private:
    enum State { kPending = 0, kDone = 1, kFailed = 2 };
    struct Slot {
        std::atomic<int> state{kPending};
        double value = 0;
        std::exception_ptr error;
    };
    void Finish(Slot& s, State st) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            s.state.store(st);
        }
        cv_.notify_all();
    }

    const int count_;
    int threads_ = 1;
    Job job_;
    std::vector<Slot> slots_;
    std::atomic<int> next_{0};
    std::atomic<bool> stop_{false};
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::unique_ptr<tbb::global_control> control_;
    std::unique_ptr<tbb::task_arena> arena_;
    tbb::task_group group_;
};

}  // namespace

namespace {

// Runs work on a thread of its own and keeps the window alive until it is done; what it
// returns or raises comes back here. For the long single steps of a run: reading a large
// file, triangulating, laying out the terrain for the station loop.
template <class F>
auto WithWindowAlive(RunHost& host, F&& work) -> decltype(work()) {
    auto done = std::async(std::launch::async, std::forward<F>(work));
    while (done.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready)
        host.Idle();
    return done.get();
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int GaugePercent(int n, int count) {
    const long long product = (static_cast<long long>(n) + 1) * 100;
    // The default rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>(product) / count));
}

std::string ResultLine(int nr, double xp, double yp, double zp, double dgtot) {
    // A station far beyond any terrain keeps a finite correction even when its z + st
    // overflowed; no inf or nan may reach the file.
    const char* bad = !std::isfinite(xp)      ? "x"
                      : !std::isfinite(yp)    ? "y"
                      : !std::isfinite(zp)    ? "measuring point height z + st"
                      : !std::isfinite(dgtot) ? "correction"
                                              : nullptr;
    if (bad != nullptr) {
        throw std::range_error("The " + std::string(bad) + " of station " + std::to_string(nr) +
                               " is not a finite number");
    }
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
    // The mesher's arithmetic is watched as the prism formulas are: with coordinates so
    // large that the circles overflow it would leave a wrong, often empty, triangulation
    // without a word.
    constexpr int kBledyFp = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;
    const auto [ok, bledy] = WithWindowAlive(host, [&] {
        std::feclearexcept(kBledyFp);
        const bool ok = TheMesh.Mesh();
        return std::pair<bool, int>(ok, std::fetestexcept(kBledyFp));
    });
    if (bledy != 0) {
        CzyTriangulacja = false;
        throw std::range_error((bledy & FE_OVERFLOW) != 0
                                   ? "Floating-point overflow in the triangulation: terrain "
                                     "coordinates too large"
                                   : "Invalid floating-point operation in the triangulation");
    }
    CzyTriangulacja = ok;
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
    Poprawki.clear();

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
    Statystyka = Statystyki{};
    auto t0 = std::chrono::steady_clock::now();
    ReadError err;
    if (!WczytajPlikPomiarowy(PlikPunkty, ListaPunktow, &err)) {
        ListaPunktow.Clear();
        host.Message(teksty::BladPomiarowy, err.Describe());
        return RunOutcome::Stopped;
    }

    // 7. Terrain: reuse, mesh file, or terrain points densified and triangulated.
    if (!CzyTriangulacja) {
        if (!in.CheckBoxTriangulacja) {
            if (!WithWindowAlive(host, [&] {
                    return WczytajPlikTerenowy(PlikPunktyTerenowe, ListaPunktowTeren, &err);
                })) {
                ListaPunktowTeren.Clear();
                host.Message(teksty::BladTerenowy, err.Describe());
                return RunOutcome::Stopped;
            }
            IlpPktTeren = ListaPunktowTeren.Count();
            Statystyka.czytanie = SecondsSince(t0);
            t0 = std::chrono::steady_clock::now();
            if (in.DodajDoGeodezji) {
                if (PromienPlaski > 0) DodajPunktyDodatkowe(host);
                DodajPunktyZPomiaru();
            }
            Statystyka.zageszczanie = SecondsSince(t0);
            t0 = std::chrono::steady_clock::now();
            const bool ok = Triangulacja(host);
            Statystyka.triangulacja = SecondsSince(t0);
            if (!ok) {
                ListaTrojkatow.Clear();
                host.Message(teksty::BladTerenowy, "fewer than three terrain points (" +
                                                       std::to_string(ListaPunktowTeren.Count()) +
                                                       ")");
                return RunOutcome::Stopped;
            }
        } else {
            CzyTriangulacja = false;
            if (!WithWindowAlive(host, [&] {
                    return WczytajTriangulacje(PlikTriangulacja, ListaPunktowTeren, ListaTrojkatow,
                                               IlpPktTeren, IlpTrojkaty, &err);
                })) {
                ListaPunktowTeren.Clear();
                ListaTrojkatow.Clear();
                host.Message(teksty::BladTrojkaty, err.Describe());
                return RunOutcome::Stopped;
            }
            CzyTriangulacja = true;
            Statystyka.czytanie = SecondsSince(t0);
        }
    }

    // 8. Preview, before anything is computed.
    if (in.CheckBoxRysujTrojkaty) host.Preview(ListaPunktowTeren, ListaTrojkatow);

    // The program is closing: leave the result file as it is.
    if (host.StopRequested()) return RunOutcome::Cancelled;

    // 9.-12. The station loop, one flushed line per station.
    host.Status(teksty::LiczePoprawke);
    t0 = std::chrono::steady_clock::now();
    std::unique_ptr<const Teren> kopia;
    std::unique_ptr<const IndeksTrojkatow> indeksTeren;
    WithWindowAlive(host, [&] {
        kopia = std::make_unique<const Teren>(KopiaTerenu(ListaPunktowTeren, ListaTrojkatow));
        indeksTeren = std::make_unique<const IndeksTrojkatow>(*kopia, Promien);
    });
    const Teren& teren = *kopia;
    const IndeksTrojkatow& indeks = *indeksTeren;
    ResultFile wynik(PlikWynikowy);
    const int count = ListaPunktow.Count();
    auto write = [&](int n, double dgtot) {
        const TDanePunktu& s = ListaPunktow[n];
        wynik.WriteLine(ResultLine(s.nr, s.x, s.y, s.z + s.st, dgtot));
        Poprawki.push_back(dgtot);
    };

    if (PetlaProsta || !indeks.Usable() || count == 0) {
        for (int n = 0; n < count; ++n) {
            host.Progress(GaugePercent(n, count));
            if (host.StopRequested()) {
                wynik.Close();
                return RunOutcome::Cancelled;
            }
            write(n, PoprawkaStacji(ListaPunktow[n], teren, Promien, rot, &Statystyka.pryzmy));
        }
        wynik.Close();
        Statystyka.pryzmy *= 2;
        Statystyka.poprawka = SecondsSince(t0);
        return RunOutcome::Completed;
    }

    // Stations are computed on every core, taken in file order; this thread writes each
    // line as soon as it and all before it are done, and keeps the window alive meanwhile.
    std::vector<TDanePunktu> stacje;
    stacje.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        stacje.push_back(ListaPunktow[n]);
    std::atomic<long long> uzyte{0};
    StationPool pool(LiczbaWatkow, count, [&](int n, std::vector<int>& scratch) {
        const double v = indeks.Poprawka(stacje[static_cast<std::size_t>(n)], rot, scratch);
        uzyte.fetch_add(static_cast<long long>(scratch.size()), std::memory_order_relaxed);
        return v;
    });
    Statystyka.watki = pool.Threads();
    for (int n = 0; n < count; ++n) {
        const double dgtot = pool.Wait(n, host);  // raises the station's error, if any
        host.Progress(GaugePercent(n, count));
        if (host.StopRequested()) {
            pool.Stop();
            wynik.Close();
            return RunOutcome::Cancelled;
        }
        write(n, dgtot);
    }
    pool.Stop();
    wynik.Close();
    Statystyka.pryzmy = 2 * uzyte.load();
    Statystyka.poprawka = SecondsSince(t0);
    return RunOutcome::Completed;
}

}  // namespace kestrum
