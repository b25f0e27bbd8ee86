// The stations of a run going out one after another, in station order: the gauge, the
// files and the report, the same whichever front end computed them.
#pragma once

#include <optional>
#include <string>

#include "engine/RunHost.h"
#include "engine/RunOutputs.h"
#include "engine/RunReport.h"
#include "engine/StationResult.h"

namespace kestrum {

class StationWriter {
  public:
    // The context's stations and heights, the report and the host must outlive the writer.
    StationWriter(const OutputContext& context, RunReport& report, RunHost& host);
    StationWriter(const StationWriter&) = delete;
    StationWriter& operator=(const StationWriter&) = delete;

    // Opens the files as RunOutputs::Open does and begins the report at the first station
    // still to write, which it returns; none, with the reason in why, when the files may
    // not be resumed. I/O errors raise.
    std::optional<int> Open(const RunOutputs::Files& files, bool resume,
                            const std::string& fingerprint, Detail& why);
    // Station n, after every station before it: the gauge moves to it, then, unless the
    // host asks to stop, its line goes into every file and the report keeps it. False when
    // stopped: nothing of station n is written.
    bool Write(int n, const StationResult& r);
    // Closes every file; raises when one cannot be finished.
    void Close() { outputs_.Close(); }

  private:
    RunOutputs outputs_;
    RunReport& report_;
    RunHost& host_;
    int count_;
};

// Gauge position before station n (0-based) of count: (n + 1) * 100 / count, rounded to
// the nearest integer with halves to even.
int GaugePercent(int n, int count);

}  // namespace kestrum
