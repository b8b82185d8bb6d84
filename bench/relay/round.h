#pragma once

#include "chains.h"
#include "options.h"
#include "samples.h"

namespace bench {

// One round: every chain once per metric, starting at another chain each round so none
// always runs first, then the runs of Varimux alone (memory, the long line, rule output).
void runRound(const Setup& setup, const Options& options, int round, Samples& samples);

}  // namespace bench
