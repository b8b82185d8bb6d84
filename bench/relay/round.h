#pragma once

#include "chains.h"
#include "options.h"
#include "samples.h"

namespace bench {

// One round: every chain once per metric, starting at another chain each round so none
// always runs first, then the runs of Varimux alone (memory, the long line, rule output).
void runRound(const Setup& setup, const Options& options, int round, Samples& samples);

// Once, after the rounds: a run with a log long enough that the system writes the log's
// pages back while it goes on, against the C relay writing the same log.
void runLongLog(const Setup& setup, const Options& options, Samples& samples);

}  // namespace bench
