/*
 * Runs a job for each index from 0 to count-1 on TBB workers while the calling thread collects
 * results in order. Workers claim indices from an atomic counter and leave each result or
 * exception in that index's slot. Wait blocks on one slot, calling idle meanwhile. A failure stops
 * the pool and rethrows, and the destructor stops and joins.
 */
#include "engine/StationPool.h"

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <chrono>

namespace kestrum {

StationPool::StationPool(int threads, int count, Job job)
    : count_(count), job_(std::move(job)), slots_(static_cast<std::size_t>(count)) {
    // A thread count of zero or less takes TBB's default concurrency.
    const int n = threads > 0 ? threads : tbb::info::default_concurrency();
    threads_ = n;
    // The waiting thread does not compute, so every worker slot goes to TBB's workers.
    control_ = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                     static_cast<std::size_t>(n) + 1);
    // The arena has n slots, none reserved for a master thread.
    arena_ = std::make_unique<tbb::task_arena>(n, 0);
    arena_->execute([&] {
        // group_.run returns at once, so the constructor does not wait for the jobs.
        group_.run([this, n] {
            tbb::parallel_for(
                0, n, 1, [this](int) { Work(); }, tbb::simple_partitioner());
        });
    });
}

StationPool::~StationPool() {
    Stop();
}

void StationPool::Work() {
    // Each worker reuses one scratch vector across all the jobs it runs.
    std::vector<int> scratch;
    for (;;) {
        // Every index is handed out once, in ascending order. Indices left unclaimed after a stop
        // stay pending.
        const int i = next_.fetch_add(1);
        if (i >= count_ || stop_.load()) return;
        Slot& s = slots_[static_cast<std::size_t>(i)];
        try {
            // The value is written before Finish publishes the state, so Wait reads it only once
            // it is complete.
            s.value = job_(i, scratch);
            Finish(s, kDone);
        } catch (...) {
            s.error = std::current_exception();
            Finish(s, kFailed);
        }
    }
}

StationPool::Result StationPool::Wait(int n, const std::function<void()>& idle) {
    Slot& s = slots_[static_cast<std::size_t>(n)];
    std::unique_lock<std::mutex> lock(mutex_);
    while (!cv_.wait_for(lock, std::chrono::milliseconds(40),
                         [&] { return s.state.load() != kPending; })) {
        // idle runs without the lock, so workers can finish slots meanwhile.
        lock.unlock();
        idle();
        lock.lock();
    }
    lock.unlock();
    if (s.state.load() == kFailed) {
        // Waits for jobs in flight before the exception leaves.
        Stop();
        std::rethrow_exception(s.error);
    }
    return s.value;
}

void StationPool::Stop() {
    // A second Stop, as in the destructor after a failed Wait, does nothing.
    if (stopped_) return;
    stopped_ = true;
    stop_.store(true);
    // Returns once every Work call has returned.
    arena_->execute([&] { group_.wait(); });
}

void StationPool::Finish(Slot& s, State st) {
    {
        // Storing under the mutex keeps a waiter from missing the notify between its check and its
        // sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        s.state.store(st);
    }
    cv_.notify_all();
}

}  // namespace kestrum
