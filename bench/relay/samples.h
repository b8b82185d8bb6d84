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
    cpuLines,         // CPU seconds per line of the chain's own process, line-flushing server
    cpuBlocks,        // the same with the 64 KiB-block server
    peakSmall,        // peak memory in KiB after the smaller number of relayed lines
    peakLarge,        // and after the larger one
    longLineSeconds,  // one long line with no rules, from the start signal to the line after
    longLineCpu,      // CPU seconds of the chain's own process over the same span
    longLinePeak,     // peak memory in KiB once the long line is through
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

  private:
    std::map<std::pair<Metric, Chain>, std::vector<double>> values;
};

double median(std::vector<double> values);
// The value below which `share` (0..1) of the values lie.
double quantile(std::vector<double> values, double share);

}  // namespace bench
