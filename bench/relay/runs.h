#pragma once

#include <cstdint>
#include <vector>

#include "chains.h"

namespace bench {

// A server that sends `lines` lines (mode "lines" or "blocks") through a chain, timed
// from the start signal to the last line, so starting and ending the chain do not count.
struct StreamResult {
    double seconds = 0;
    double cpuSeconds = 0;  // of the chain's first process over the same span
    long peakKiB = 0;       // of the chain's first process, once the last line is in
};
StreamResult runStream(const Launch& launch, std::uint64_t lines);

// A server in mode "longline" through a chain, timed like runStream until the line "done"
// after the long line, whether the chain passed that on whole, cut, or not at all.
StreamResult runLongLine(const Launch& launch);

// One line to an echoing server and its answer back, `count` times after a warm-up;
// each round trip in microseconds.
std::vector<double> runRoundTrips(const Launch& launch, int count);

}  // namespace bench
