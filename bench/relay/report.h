#pragma once

#include "options.h"
#include "samples.h"

namespace bench {

// The table of medians and ratios, then each goal with its measured ratio.
void printReport(const Samples& samples, const Options& options);

}  // namespace bench
