/*
 * Moves one station at a time through the gauge, the output files, the report and the host's count
 * of finished stations.
 */
#include "engine/StationWriter.h"

#include <cmath>

namespace kestrum {

int GaugePercent(int n, int count) {
    // For example, n = 0 of 8 gives 100 / 8 = 12.5, which rounds to 12; n = 2 gives 37.5, which
    // rounds to 38.
    const long long product = (static_cast<long long>(n) + 1) * 100;
    // The default rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>(product) / count));
}

StationWriter::StationWriter(const OutputContext& context, RunReport& report, RunHost& host)
    : outputs_(context),
      report_(report),
      host_(host),
      count_(static_cast<int>(context.stations.size())) {}

std::optional<int> StationWriter::Open(const RunOutputs::Files& files, bool resume,
                                       const std::string& fingerprint, Detail& why) {
    const std::optional<int> first = outputs_.Open(files, resume, fingerprint, why);
    if (first) {
        report_.Begin(*first);
        // The host learns that the stations before the first one to write are already done.
        host_.StationsDone(*first, count_);
    }
    return first;
}

bool StationWriter::Write(int n, const StationResult& r) {
    // The gauge moves before the stop check, so it advances even when the station is then not
    // written.
    host_.Progress(GaugePercent(n, count_));
    if (host_.StopRequested()) return false;
    outputs_.Write(n, r);
    report_.Record(n, r);
    host_.StationsDone(n + 1, count_);
    return true;
}

}  // namespace kestrum
