// Stations computed on every core, handed out in station order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "engine/StationResult.h"

namespace kestrum {

// Workers take the stations in ascending order, each once; Wait(n) hands out station n's
// result after all before it, so lines can be written in file order while later stations
// are still being computed.
class StationPool {
  public:
    using Result = StationResult;
    // Computes station n; scratch is the worker's own space, kept between its stations.
    using Job = std::function<Result(int n, std::vector<int>& scratch)>;

    // threads: 0 for every core.
    StationPool(int threads, int count, Job job);
    ~StationPool();
    StationPool(const StationPool&) = delete;
    StationPool& operator=(const StationPool&) = delete;

    int Threads() const { return threads_; }

    // Waits for station n, calling idle now and then; raises the station's error, after
    // stopping the workers.
    Result Wait(int n, const std::function<void()>& idle);

    // Lets the workers finish their current station and waits for them.
    void Stop();

  private:
    enum State { kPending = 0, kDone = 1, kFailed = 2 };
    struct Slot {
        std::atomic<int> state{kPending};
        Result value;
        std::exception_ptr error;
    };
    void Work();
    void Finish(Slot& s, State st);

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

}  // namespace kestrum
