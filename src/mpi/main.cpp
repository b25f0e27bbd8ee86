// kestrum-mpi: kestrum-cli's run with the stations shared among the ranks of an MPI job.
//
// Every rank reads the inputs and builds the same terrain (the mesher is deterministic), so
// only station numbers and results travel. Rank 0 deals the stations in chunks to whoever
// asks, writes every file in station order and computes chunks of its own on its threads:
// writing a line takes microseconds against milliseconds for a station, so a rank that only
// dealt and wrote would leave a core idle. Its main thread does all the MPI calls and sleeps
// between messages.
#include <mpi.h>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/Options.h"
#include "cli/Terminal.h"
#include "engine/Engine.h"
#include "engine/StationWriter.h"
#include "mpi/Chunks.h"
#include "mpi/Wire.h"
#include "outer/RegionalDem.h"
#include "words/Words.h"

namespace kestrum::mpi {
namespace {

// Messages between a computing rank and rank 0.
constexpr int kTagAsk = 1;      // to 0: the asking rank's threads; it wants a chunk
constexpr int kTagChunk = 2;    // from 0: first station and count; a count of 0 ends the work
constexpr int kTagResults = 3;  // to 0: a chunk's results (Wire.h)
constexpr int kTagFailed = 4;   // to 0: the text of the error that stopped the rank

// Worded when first used, once the catalogues' resources are in place.
const cli::Program& TheProgram() {
    static const cli::Program program{"kestrum-mpi", WordUtf8(QT_TRID_NOOP("mpi-invocation")),
                                      WordUtf8(QT_TRID_NOOP("mpi-about"))};
    return program;
}

// Set by SIGTERM or SIGINT: mpirun sends it to every rank when one has died.
std::atomic<bool> stopSignal{false};

extern "C" void OnStopSignal(int) {
    stopSignal.store(true);
}

// Drops what is written to a stream while it lives: the ranks other than 0 read the same
// options and would repeat rank 0's messages.
class Silenced {
  public:
    explicit Silenced(bool on) {
        if (!on) return;
        out_ = std::cout.rdbuf(&null_);
        err_ = std::cerr.rdbuf(&null_);
    }
    ~Silenced() {
        if (out_ != nullptr) std::cout.rdbuf(out_);
        if (err_ != nullptr) std::cerr.rdbuf(err_);
    }
    Silenced(const Silenced&) = delete;
    Silenced& operator=(const Silenced&) = delete;

  private:
    struct Null : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
    } null_;
    std::streambuf* out_ = nullptr;
    std::streambuf* err_ = nullptr;
};

// The host of the ranks other than 0: their messages are kept, and shown only when rank 0
// had no trouble of its own (a file that only this node cannot read, say).
class RankHost : public RunHost {
  public:
    explicit RankHost(bool overwrite) : overwrite_(overwrite) {}
    void Message(const Msg& msg, const Detail& detail) override {
        said_ += cli::CommandLineWords(msg) + '\n';
        if (const std::string words = WordsUtf8(detail); !words.empty())
            said_ += "  " + words + '\n';
    }
    bool AskYesNo(const Msg&) override { return overwrite_; }
    const std::string& Said() const { return said_; }

  private:
    bool overwrite_;
    std::string said_;
};

// A rank's threads: as asked, else the cores the launcher bound the rank to, else the
// node's cores shared among the ranks on it. Collective when none were asked for.
int RankThreads(int asked) {
    if (asked > 0) return asked;
    MPI_Comm node;
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
    int local = 1;
    MPI_Comm_size(node, &local);
    MPI_Comm_free(&node);
    const int mine = tbb::info::default_concurrency();
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    if (all > 0 && mine < all) return std::max(mine, 1);
    return std::max(1, std::max(mine, all) / std::max(local, 1));
}

// Stations first .. first + count - 1 on this rank's threads.
std::vector<StationResult> ComputeChunk(const Engine& run, tbb::task_arena& arena,
                                        tbb::enumerable_thread_specific<std::vector<int>>& scratch,
                                        Chunk chunk) {
    std::vector<StationResult> results(static_cast<std::size_t>(chunk.count));
    arena.execute([&] {
        tbb::parallel_for(
            0, chunk.count, 1,
            [&](int k) {
                results[static_cast<std::size_t>(k)] =
                    run.ComputeStation(chunk.first + k, scratch.local());
            },
            tbb::simple_partitioner());
    });
    return results;
}

Chunk ReceiveChunk() {
    int c[2] = {0, 0};
    MPI_Recv(c, 2, MPI_INT, 0, kTagChunk, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return {c[0], c[1]};
}

// A rank other than 0: asks for the next chunk before computing the one in hand, so that
// the answer is there when it is done, and sends each chunk's results without waiting for
// rank 0 to take them.
int Follow(const Engine& run, int threads) {
    const tbb::global_control control(tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(threads));
    tbb::task_arena arena(threads);
    tbb::enumerable_thread_specific<std::vector<int>> scratch;
    MPI_Send(&threads, 1, MPI_INT, 0, kTagAsk, MPI_COMM_WORLD);
    Chunk chunk = ReceiveChunk();
    std::vector<unsigned char> sending;
    MPI_Request sent = MPI_REQUEST_NULL;
    while (chunk.count > 0) {
        MPI_Send(&threads, 1, MPI_INT, 0, kTagAsk, MPI_COMM_WORLD);
        std::vector<StationResult> results;
        try {
            results = ComputeChunk(run, arena, scratch, chunk);
        } catch (const std::exception& e) {
            const std::string what = WordsUtf8(e);
            MPI_Wait(&sent, MPI_STATUS_IGNORE);
            MPI_Send(what.data(), static_cast<int>(what.size()), MPI_BYTE, 0, kTagFailed,
                     MPI_COMM_WORLD);
            return 1;  // rank 0 ends the job
        }
        MPI_Wait(&sent, MPI_STATUS_IGNORE);
        sending = Pack(chunk.first, results);
        MPI_Isend(sending.data(), static_cast<int>(sending.size()), MPI_BYTE, 0, kTagResults,
                  MPI_COMM_WORLD, &sent);
        chunk = ReceiveChunk();
    }
    MPI_Wait(&sent, MPI_STATUS_IGNORE);
    return 0;
}

// Rank 0: deals, writes in station order as soon as a line and all before it are known, and
// computes on its own threads between messages.
class Lead {
  public:
    Lead(const Engine& run, StationWriter& writer, int first, int ranks, int threads)
        : run_(run),
          writer_(writer),
          count_(run.ListaPunktow.Count()),
          dealer_(first, run.ListaPunktow.Count(), ranks),
          inOrder_(first),
          followers_(ranks - 1),
          threads_(threads),
          perRank_(static_cast<std::size_t>(ranks), 0) {}

    // Returns when every station is written and every rank told there is no more work;
    // raises the error of any rank, after closing the files on what was written.
    void Run() {
        StartOwnThreads();
        try {
            while (inOrder_.Next() < count_ || followers_ > 0) {
                bool busy = Serve();
                busy = TakeOwnResults() || busy;
                busy = Write() || busy;
                if (stopSignal.load()) throw Stopped();
                if (!busy) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    ready_.wait_for(lock, std::chrono::milliseconds(1),
                                    [&] { return !own_.empty() || ownError_; });
                }
            }
        } catch (...) {
            stop_.store(true);
            writer_.Close();
            throw;
        }
        group_.wait();
        writer_.Close();
    }

    // SIGTERM or SIGINT arrived.
    struct Stopped {};

    // Stations computed by each rank, rank 0 first.
    const std::vector<long long>& PerRank() const { return perRank_; }

  private:
    struct Failed : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    void StartOwnThreads() {
        control_.emplace(tbb::global_control::max_allowed_parallelism,
                         static_cast<std::size_t>(threads_) + 1);
        arena_.emplace(threads_, 0);
        arena_->execute([&] {
            for (int t = 0; t < threads_; ++t)
                group_.run([this] { Compute(); });
        });
    }

    // One of rank 0's threads: chunks of its own, dealt as to any rank.
    void Compute() {
        std::vector<int> scratch;
        try {
            while (!stop_.load()) {
                Chunk chunk;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    chunk = dealer_.Next(1);
                }
                if (chunk.count == 0) return;
                std::vector<StationResult> results;
                results.reserve(static_cast<std::size_t>(chunk.count));
                for (int n = chunk.first; n < chunk.first + chunk.count && !stop_.load(); ++n)
                    results.push_back(run_.ComputeStation(n, scratch));
                if (stop_.load()) return;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    own_.emplace_back(chunk.first, std::move(results));
                }
                ready_.notify_one();
            }
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ownError_ = std::current_exception();
            }
            ready_.notify_one();
        }
    }

    // Every message waiting; true when there was one.
    bool Serve() {
        bool any = false;
        for (;;) {
            int flag = 0;
            MPI_Status status;
            MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &status);
            if (flag == 0) return any;
            any = true;
            const int from = status.MPI_SOURCE;
            if (status.MPI_TAG == kTagAsk) {
                int threads = 1;
                MPI_Recv(&threads, 1, MPI_INT, from, kTagAsk, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
                Chunk chunk;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    chunk = dealer_.Next(threads);
                }
                int c[2] = {chunk.first, chunk.count};
                MPI_Send(c, 2, MPI_INT, from, kTagChunk, MPI_COMM_WORLD);
                if (chunk.count == 0) --followers_;
            } else {
                int size = 0;
                MPI_Get_count(&status, MPI_BYTE, &size);
                std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
                MPI_Recv(bytes.data(), size, MPI_BYTE, from, status.MPI_TAG, MPI_COMM_WORLD,
                         MPI_STATUS_IGNORE);
                if (status.MPI_TAG == kTagFailed) {
                    throw Failed(
                        Fill(QT_TRID_NOOP("mpi-rank-failed"),
                             {std::to_string(from), std::string(bytes.begin(), bytes.end())})
                            .toStdString());
                }
                ChunkResults chunk = Unpack(bytes.data(), bytes.size());
                perRank_[static_cast<std::size_t>(from)] +=
                    static_cast<long long>(chunk.results.size());
                inOrder_.Add(chunk.first, std::move(chunk.results));
            }
        }
    }

    bool TakeOwnResults() {
        std::vector<std::pair<int, std::vector<StationResult>>> own;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ownError_) std::rethrow_exception(ownError_);
            own.swap(own_);
        }
        for (auto& [first, results] : own) {
            perRank_[0] += static_cast<long long>(results.size());
            inOrder_.Add(first, std::move(results));
        }
        return !own.empty();
    }

    bool Write() {
        return inOrder_.Take([&](int n, const StationResult& r) {
            // The terminal never asks to stop, signals do; a host that did would stop here.
            if (!writer_.Write(n, r)) throw Stopped();
        }) > 0;
    }

    const Engine& run_;
    StationWriter& writer_;
    const int count_;
    Dealer dealer_;  // under mutex_: rank 0's threads deal to themselves
    InOrder inOrder_;
    int followers_;  // ranks not yet told that there is no more work
    const int threads_;
    std::vector<long long> perRank_;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::pair<int, std::vector<StationResult>>> own_;  // under mutex_
    std::exception_ptr ownError_;                                  // under mutex_
    std::atomic<bool> stop_{false};
    std::optional<tbb::global_control> control_;
    std::optional<tbb::task_arena> arena_;
    tbb::task_group group_;
};

// What a stopped run leaves: the files hold every station before the first missing one.
std::string Kept(const Engine& run) {
    return Fill(QT_TRID_NOOP("mpi-kept"),
                {TheProgram().name, std::to_string(run.Report.Corrections.size()),
                 std::to_string(run.ListaPunktow.Count())})
               .toStdString() +
           '\n';
}

int Main(int argc, char** argv, int rank, int ranks) {
    cli::CommandLine options;
    {
        const Silenced quiet(rank != 0);
        if (const auto status = cli::Parse(TheProgram(), argc, argv, options)) return *status;
    }
    // Only rank 0 writes, so only it checks the outputs; the others follow its word.
    std::optional<cli::AfterRun> after;
    int stop = -1;
    if (rank == 0) {
        if (const auto status = cli::CheckOutputs(TheProgram(), options)) stop = *status;
        if (stop < 0) {
            after.emplace(TheProgram(), options, argv[0]);
            if (const auto status = after->Unavailable()) stop = *status;
        }
    }
    MPI_Bcast(&stop, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (stop >= 0) return stop;

    const int threads = RankThreads(options.threads);
    Engine run;
    options.Configure(run);
    run.Threads = threads;
    const RunInputs in = options.Inputs();
    std::optional<cli::TerminalHost> terminal;
    RankHost quiet(options.overwrite);
    RunHost& host = rank == 0 ? static_cast<RunHost&>(terminal.emplace(options.overwrite))
                              : static_cast<RunHost&>(quiet);

    // The regional DEM's pyramid is built once, by rank 0 into its cache file, which every
    // rank then reads (rank 0 too, in Prepare) instead of streaming the raster itself. When
    // the file cannot be written, each rank builds its own as before; when the raster is
    // refused, Prepare says why.
    if (!in.regionalDem.empty()) {
        if (rank == 0) {
            try {
                RegionalDem dem;
                dem.Open(in.regionalDem, in.regionalBand);
            } catch (const std::exception&) {
            }
        }
        MPI_Barrier(MPI_COMM_WORLD);
    }

    // Every rank builds the terrain; all go on only when all have it.
    int prepared = 0;
    try {
        prepared = run.Prepare(in, host) == RunOutcome::Completed ? 1 : 0;
    } catch (const std::exception& e) {
        host.Message({MsgId::RunFailed, {TheProgram().name, WordsUtf8(e)}}, {});
    }
    int everyone = 0, leadPrepared = prepared;
    MPI_Allreduce(&prepared, &everyone, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    MPI_Bcast(&leadPrepared, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (everyone == 0) {
        if (terminal) terminal->EndBar();
        // Rank 0 has said why; a rank that alone failed says it itself.
        if (rank != 0 && prepared == 0 && leadPrepared == 1) {
            std::cerr << Fill(QT_TRID_NOOP("mpi-rank"), {TheProgram().name, std::to_string(rank)})
                             .toStdString()
                      << '\n'
                      << quiet.Said();
        }
        return 1;
    }

    if (rank != 0) {
        int start = -1;
        MPI_Bcast(&start, 1, MPI_INT, 0, MPI_COMM_WORLD);
        return start < 0 ? 1 : Follow(run, threads);
    }

    // Rank 0: the files, then the stations.
    StationWriter writer(run.ForOutputs(), run.Report, *terminal);
    int start = -1;
    try {
        Detail why;
        const std::optional<int> opened = writer.Open({run.PlikWynikowy, in.csv, in.gpkg, true},
                                                      in.resume, run.Fingerprint(in), why);
        if (opened) {
            start = *opened;
        } else {
            terminal->Message(MsgId::CannotResume, why);
        }
    } catch (const std::exception& e) {
        terminal->EndBar();
        std::cerr << TheProgram().name << ": " << WordsUtf8(e) << '\n';
    }
    MPI_Bcast(&start, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (start < 0) return 1;

    run.Report.Stats.threads = threads;
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    const auto began = std::chrono::steady_clock::now();
    Lead lead(run, writer, start, ranks, threads);
    try {
        lead.Run();
    } catch (const Lead::Stopped&) {
        terminal->EndBar();
        std::cerr << Fill(QT_TRID_NOOP("mpi-interrupted"), {TheProgram().name}).toStdString()
                  << '\n'
                  << Kept(run);
        std::cerr.flush();
        std::_Exit(1);  // mpirun is ending the other ranks already
    } catch (const std::exception& e) {
        terminal->EndBar();
        std::cerr << TheProgram().name << ": " << WordsUtf8(e) << '\n' << Kept(run);
        std::cerr.flush();
        MPI_Abort(MPI_COMM_WORLD, 1);
        return 1;
    }
    run.Report.Stats.correction +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    run.CountTiles();
    terminal->EndBar();
    try {
        terminal->Summary(after->Do(run));
    } catch (const std::exception& e) {
        std::cerr << TheProgram().name << ": " << WordsUtf8(e) << '\n';
        return 1;
    }
    if (options.stats) {
        std::string computed;
        for (const long long n : lead.PerRank())
            computed += ' ' + std::to_string(n);
        char column[32];
        std::snprintf(column, sizeof column, "%10d", ranks);
        std::cerr << Fill(QT_TRID_NOOP("mpi-stats-ranks"), {column, computed}).toStdString()
                  << '\n';
    }
    return 0;
}

}  // namespace
}  // namespace kestrum::mpi

int main(int argc, char** argv) {
    int provided = 0;
    // Only the main thread of a rank calls MPI; the threads that compute never do.
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    int rank = 0, ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    const int status = kestrum::mpi::Main(argc, argv, rank, ranks);
    MPI_Finalize();
    return status;
}
