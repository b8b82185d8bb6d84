#pragma once

#include <map>
#include <utility>
#include <vector>

#include "chains.h"

namespace bench {

enum class Metric {
    lineRate,    // lines per second from a server that flushes every line
    blockRate,   // bytes per second from a server that writes 64 KiB blocks
    tripMedian,  // round trip, microseconds
    tripP99,
    cpuLines,           // CPU seconds per line of the chain's own process, line-flushing server
    cpuBlocks,          // the same with the 64 KiB-block server
    peakSmall,          // peak memory in KiB after the smaller number of relayed lines
    peakLarge,          // and after the larger one
    longLineSeconds,    // one long line with no rules, from the start signal to the line after
    longLineCpu,        // CPU seconds of the chain's own process over the same span
    longLinePeak,       // peak memory in KiB once the long line is through
    startSeconds,       // a server that ends at once, from the spawn until reaped; per round
    startCpu,           // the median of the round's runs, and the CPU of the same runs
    ruleOutputOneRule,  // bytes per second of rule output, one rule over a long line
    ruleOutputChained,  // the same, three chained rules that grow one byte
    manyKeysSeconds,    // 100,000 keys before a server that ends at once, spawn to reaped
    manyKeysPeak,       // peak memory in KiB of the same run
    longLogRate,        // bytes per second of a run with a log long enough for writeback
    longLogCpu,         // CPU seconds per line of the same run
    cpuLines1k,         // CPU seconds per line, 64 KiB blocks of 1,000-byte lines
    cpuLines100k,       // the same, lines of 100,000 bytes
    syscallsPerMB,      // system calls of the chain's own process per MB, 64 KiB blocks
    syscallsPerTrip,    // the same per round trip
};

// One value per round for each metric and chain measured, in round order.
class Samples {
  public:
    void add(Metric metric, Chain chain, double value);
    // NaN when never measured.
    double median(Metric metric, Chain chain) const;
    // The median of the rounds' own ratios: a round's noise hits both sides of its ratio.
    double medianRatio(Metric top, Chain topChain, Metric bottom, Chain bottomChain) const;
    double medianRatio(Metric metric, Chain top, Chain bottom) const {
        return medianRatio(metric, top, metric, bottom);
    }

    // The median of the rounds' own differences, for costs added to a base.
    double medianDifference(Metric metric, Chain top, Chain bottom) const;

  private:
    // The rounds' own values of `combine` over the two series.
    template <typename Combine>
    double medianOfRounds(Metric top, Chain topChain, Metric bottom, Chain bottomChain,
                          Combine combine) const;

    std::map<std::pair<Metric, Chain>, std::vector<double>> values;
};

double median(std::vector<double> values);
// The value below which `share` (0..1) of the values lie.
double quantile(std::vector<double> values, double share);

}  // namespace bench
