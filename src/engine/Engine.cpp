#include "engine/Engine.h"

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <sys/stat.h>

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

#include "data/Densify.h"
#include "data/MeshImport.h"
#include "data/Readers.h"
#include "engine/StationLoop.h"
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
    // A station's correction and the number of triangles summed for it.
    struct Result {
        double value = 0;
        int triangles = 0;
    };
    using Job = std::function<Result(int, std::vector<int>&)>;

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

    Result Wait(int n, RunHost& host) {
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
        Result value;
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

std::string Engine::JoinPath(const std::string& dir, const std::string& name) {
    if (!name.empty() && std::filesystem::path(name).is_absolute()) return name;
    return dir + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

Engine::FileStamp Engine::Stamp(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = static_cast<long long>(st.st_size);
    s.mtimeS = static_cast<long long>(st.st_mtim.tv_sec);
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_nsec);
    // The change time moves with every write, also one that puts the old mtime back.
    s.ctimeS = static_cast<long long>(st.st_ctim.tv_sec);
    s.ctimeNs = static_cast<long long>(st.st_ctim.tv_nsec);
    s.device = static_cast<unsigned long long>(st.st_dev);
    s.inode = static_cast<unsigned long long>(st.st_ino);
    return s;
}

Engine::TerrainKey Engine::KeyFor(const RunInputs& in) const {
    TerrainKey k;
    k.mesh = in.CheckBoxTriangulacja;
    k.file = k.mesh ? PlikTriangulacja : PlikPunktyTerenowe;
    k.stamp = Stamp(k.file);
    // Merging and flattening shape only a terrain built from points.
    k.merged = !k.mesh && in.DodajDoGeodezji;
    if (k.merged) {
        k.stations = PlikPunkty;
        k.stationsStamp = Stamp(PlikPunkty);
        k.flatRadius = PromienPlaski > 0 ? PromienPlaski : 0;
    }
    return k;
}

namespace {
// "1 stacja", "3 stacje", "12 stacji".
std::string Stacje(std::size_t n) {
    const std::size_t d = n % 10, s = n % 100;
    const char* slowo = n == 1                                     ? "stacja"
                        : (d >= 2 && d <= 4 && (s < 12 || s > 14)) ? "stacje"
                                                                   : "stacji";
    return std::to_string(n) + ' ' + slowo;
}
}  // namespace

std::string NoTrianglesWarning(const Engine& run, int pokaz) {
    const std::vector<int>& bez = run.StationsWithoutTriangles;
    if (bez.empty()) return {};
    std::string out = "Uwaga: " + Stacje(bez.size()) + " z " +
                      std::to_string(run.ListaPunktow.Count()) +
                      " bez trójkąta w promieniu sczytywania (poprawka 0): ";
    const std::size_t ile = std::min(bez.size(), static_cast<std::size_t>(std::max(pokaz, 1)));
    for (std::size_t i = 0; i < ile; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(run.ListaPunktow[bez[i]].nr);
    }
    if (ile < bez.size()) out += " i " + std::to_string(bez.size() - ile) + " innych";
    return out;
}

bool Engine::Triangulacja(RunHost& host) {
    ListaTrojkatow.Clear();
    TDelaunay TheMesh(ListaPunktowTeren, ListaTrojkatow);
    host.Status(texts::Triangulating);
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
    host.Status(texts::TriangulationDone);
    return CzyTriangulacja;
}

void Engine::DodajPunktyDodatkowe(RunHost& host) {
    host.Status(AddingPointsStatus(PromienPlaski));
    kestrum::DodajPunktyDodatkowe(ListaPunktow, ListaPunktowTeren, PromienPlaski);
    IlpPktTeren = ListaPunktowTeren.Count();
}

void Engine::DodajPunktyZPomiaru() {
    kestrum::DodajPunktyZPomiaru(ListaPunktow, ListaPunktowTeren);
    IlpPktTeren = ListaPunktowTeren.Count();
}

RunOutcome Engine::Licz(const RunInputs& in, RunHost& host) {
    Corrections.clear();
    StationsWithoutTriangles.clear();

    // 1. Paths, all four on every run.
    PlikPunktyTerenowe = JoinPath(in.DirLabelPlikPunktyTerenowe, in.EditPlikPunktyTerenowe);
    PlikTriangulacja = JoinPath(in.DirLabelPlikTriangulacja, in.EditPlikTriangulacja);
    PlikPunkty = JoinPath(in.DirLabelPlikPunkty, in.EditPlikPunkty);
    PlikWynikowy = JoinPath(in.DirLabelPlikWynikowy, in.EditPlikWynikowy);

    // 2. Input files must exist, also when the terrain in memory will be reused.
    auto missing = [&](const std::string& shownName) {
        host.Message(std::string(texts::NotFound) + shownName, "");
        return RunOutcome::Stopped;
    };
    if (!FileExists(PlikPunkty)) return missing(in.EditPlikPunkty);
    if (!in.CheckBoxTriangulacja && !FileExists(PlikPunktyTerenowe)) {
        return missing(in.EditPlikPunktyTerenowe);
    }
    if (in.CheckBoxTriangulacja && !FileExists(PlikTriangulacja)) {
        return missing(in.EditPlikTriangulacja);
    }

    // An input is never the result, by whatever path, link or hard link it is named: the
    // result file is emptied before the stations are written.
    std::error_code ec;
    if (std::filesystem::exists(PlikWynikowy, ec)) {
        for (const std::string* wejscie : {&PlikPunkty, &PlikPunktyTerenowe, &PlikTriangulacja}) {
            std::error_code eq;
            if (std::filesystem::equivalent(PlikWynikowy, *wejscie, eq) && !eq) {
                host.Message(std::string(texts::ResultIsInput) + in.EditPlikWynikowy, "");
                return RunOutcome::Stopped;
            }
        }
    }

    // 3. Ask before an existing result is overwritten; it is not touched until the loop.
    if (std::filesystem::exists(PlikWynikowy, ec) && !host.AskYesNo(texts::Overwrite)) {
        return RunOutcome::Declined;
    }

    // 4. Numbers typed into the window; each is kept as soon as it converts.
    double rot = 0;
    if (!host.ToDouble(in.EditRo, rot)) {
        host.Message(texts::DensityConversion, "");
        return RunOutcome::Stopped;
    }
    if (!host.ToDouble(in.EditPromien, Promien)) {
        host.Message(texts::RadiusConversion, "");
        return RunOutcome::Stopped;
    }
    if (!host.ToDouble(in.EditPromienPlaski, PromienPlaski)) {
        host.Message(texts::FlatRadiusConversion, "");
        return RunOutcome::Stopped;
    }

    // 5. Radii: a reading radius of zero or less would sum nothing and write zeros; a
    // negative flattening radius is no radius at all.
    if (Promien <= 0) {
        host.Message(texts::RadiusNotPositive, "");
        return RunOutcome::Stopped;
    }
    if (PromienPlaski < 0) {
        host.Message(texts::FlatRadiusNegative, "");
        return RunOutcome::Stopped;
    }
    // The flattening radius must stay inside the reading radius.
    if (PromienPlaski >= Promien) {
        host.Message(texts::RadiiOrder, "");
        return RunOutcome::Stopped;
    }

    // What shapes the terrain, taken before anything is read, so that a file written while
    // it is being read makes the next run read it again.
    const TerrainKey klucz = KeyFor(in);

    // 6. Stations, on every run.
    Stats = RunStats{};
    auto t0 = std::chrono::steady_clock::now();
    ReadError err;
    if (!WczytajPlikPomiarowy(PlikPunkty, ListaPunktow, &err)) {
        ListaPunktow.Clear();
        host.Message(texts::StationFileError, err.Describe());
        return RunOutcome::Stopped;
    }

    // 7. Terrain: reuse, mesh file, or terrain points densified and triangulated. The
    // terrain in memory is reused only while nothing that shaped it has changed: the files
    // (name, size, times), the source, the merge switch and the flattening radius.
    Stats.reused = CzyTriangulacja && klucz == terrainKey_;
    if (!Stats.reused) {
        CzyTriangulacja = false;
        if (!in.CheckBoxTriangulacja) {
            if (!WithWindowAlive(host, [&] {
                    return WczytajPlikTerenowy(PlikPunktyTerenowe, ListaPunktowTeren, &err);
                })) {
                ListaPunktowTeren.Clear();
                host.Message(texts::TerrainFileError, err.Describe());
                return RunOutcome::Stopped;
            }
            IlpPktTeren = ListaPunktowTeren.Count();
            Stats.reading = SecondsSince(t0);
            t0 = std::chrono::steady_clock::now();
            if (in.DodajDoGeodezji) {
                if (PromienPlaski > 0) DodajPunktyDodatkowe(host);
                DodajPunktyZPomiaru();
            }
            Stats.densifying = SecondsSince(t0);
            t0 = std::chrono::steady_clock::now();
            const bool ok = Triangulacja(host);
            Stats.triangulating = SecondsSince(t0);
            if (!ok) {
                ListaTrojkatow.Clear();
                host.Message(texts::TerrainFileError,
                             "fewer than three terrain points (" +
                                 std::to_string(ListaPunktowTeren.Count()) + ")");
                return RunOutcome::Stopped;
            }
            terrainKey_ = klucz;
        } else {
            CzyTriangulacja = false;
            if (!WithWindowAlive(host, [&] {
                    return WczytajTriangulacje(PlikTriangulacja, ListaPunktowTeren, ListaTrojkatow,
                                               IlpPktTeren, IlpTrojkaty, &err);
                })) {
                ListaPunktowTeren.Clear();
                ListaTrojkatow.Clear();
                host.Message(texts::MeshFileRejected, err.Describe());
                return RunOutcome::Stopped;
            }
            CzyTriangulacja = true;
            terrainKey_ = klucz;
            Stats.reading = SecondsSince(t0);
        }
    }

    // 8. Preview, before anything is computed.
    if (in.CheckBoxRysujTrojkaty) host.Preview(ListaPunktowTeren, ListaTrojkatow);

    // The program is closing: leave the result file as it is.
    if (host.StopRequested()) return RunOutcome::Cancelled;

    // 9.-12. The station loop, one flushed line per station.
    host.Status(texts::ComputingCorrection);
    t0 = std::chrono::steady_clock::now();
    std::unique_ptr<const TerrainArrays> kopia;
    std::unique_ptr<const TriangleIndex> indeksTeren;
    WithWindowAlive(host, [&] {
        kopia =
            std::make_unique<const TerrainArrays>(CopyTerrain(ListaPunktowTeren, ListaTrojkatow));
        indeksTeren = std::make_unique<const TriangleIndex>(*kopia, Promien);
    });
    const TerrainArrays& teren = *kopia;
    const TriangleIndex& indeks = *indeksTeren;
    ResultFile wynik(PlikWynikowy);
    const int count = ListaPunktow.Count();
    auto write = [&](int n, double dgtot, long long trojkaty) {
        const TDanePunktu& s = ListaPunktow[n];
        wynik.WriteLine(ResultLine(s.nr, s.x, s.y, s.z + s.st, dgtot));
        Corrections.push_back(dgtot);
        if (trojkaty == 0) StationsWithoutTriangles.push_back(n);
    };

    if (PlainLoop || !indeks.Usable() || count == 0) {
        for (int n = 0; n < count; ++n) {
            host.Progress(GaugePercent(n, count));
            if (host.StopRequested()) {
                wynik.Close();
                return RunOutcome::Cancelled;
            }
            long long uzyte = 0;
            const double dgtot = StationCorrection(ListaPunktow[n], teren, Promien, rot, &uzyte);
            Stats.prisms += uzyte;
            write(n, dgtot, uzyte);
        }
        wynik.Close();
        Stats.prisms *= 2;
        Stats.correction = SecondsSince(t0);
        return RunOutcome::Completed;
    }

    // Stations are computed on every core, taken in file order; this thread writes each
    // line as soon as it and all before it are done, and keeps the window alive meanwhile.
    std::vector<TDanePunktu> stacje;
    stacje.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        stacje.push_back(ListaPunktow[n]);
    std::atomic<long long> uzyte{0};
    StationPool pool(Threads, count, [&](int n, std::vector<int>& scratch) {
        StationPool::Result r;
        r.value = indeks.Correction(stacje[static_cast<std::size_t>(n)], rot, scratch);
        r.triangles = static_cast<int>(scratch.size());
        uzyte.fetch_add(static_cast<long long>(scratch.size()), std::memory_order_relaxed);
        return r;
    });
    Stats.threads = pool.Threads();
    for (int n = 0; n < count; ++n) {
        const StationPool::Result r = pool.Wait(n, host);  // raises the station's error, if any
        host.Progress(GaugePercent(n, count));
        if (host.StopRequested()) {
            pool.Stop();
            wynik.Close();
            return RunOutcome::Cancelled;
        }
        write(n, r.value, r.triangles);
    }
    pool.Stop();
    wynik.Close();
    Stats.prisms = 2 * uzyte.load();
    Stats.correction = SecondsSince(t0);
    return RunOutcome::Completed;
}

}  // namespace kestrum
