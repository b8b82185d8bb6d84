#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chains.h"

namespace bench {

// The client of every run reads as a program that reads its input in 64 KiB pieces does,
// whatever the chain: a larger read would take more at once only where a relay grew the
// client's pipe, and the chain would be credited with the client's saved work.

// A server that sends `lines` lines (mode "lines" or "blocks") through a chain, timed
// from the start signal to the last line, so starting and ending the chain do not count
// (the start is measured on its own, by runWhole).
// With perf, the system calls of the chain's first process over the span are counted
// too (slowing it a little, so its times are not the stream's figures).
struct StreamResult {
    double seconds = 0;
    double cpuSeconds = 0;  // of the chain's first process over the same span
    long peakKiB = 0;       // of the chain's first process, once the last line is in
    double syscalls = 0;    // NaN when not counted
};
StreamResult runStream(const Launch& launch, std::uint64_t lines, const std::string& perf = {});

// A server in mode "longline" through a chain, timed like runStream until the line "done"
// after the long line, whether the chain passed that on whole, cut, or not at all.
StreamResult runLongLine(const Launch& launch);

// A chain whose server ends at once, from its spawn until it is reaped: what starting and
// ending cost. CPU and peak memory are those of the chain's first process and of the
// children it reaped.
struct WholeRun {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
};
WholeRun runWhole(const Launch& launch);

// One client line that a chain's rules make into `outputBytes` bytes for a server in mode
// "count", timed from the line's sending until the server has counted it all; NaN, after a
// word on stderr, when the server counted another length.
double runRuleOutput(const Launch& launch, std::string_view line, std::uint64_t outputBytes);

// One line to an echoing server and its answer back, `count` times after a warm-up;
// each round trip in microseconds.
std::vector<double> runRoundTrips(const Launch& launch, int count);
// The system calls per round trip of the chain's first process, counted with perf, over
// `count` round trips after the warm-up; NaN where perf cannot count them.
double roundTripSyscalls(const Launch& launch, int count, const std::string& perf);

}  // namespace bench
