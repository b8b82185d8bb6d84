/*
 * Prints the benchmark's results from a filled Samples as fixed-width text tables and a list of
 * goals. A Row pairs a label with a stored metric and a factor that turns the stored unit into the
 * shown one. printReport runs the sections in a fixed order: the header, the median and ratio
 * tables, the relay floor, the varimux-only figures, and then the goals. Every figure goes through
 * cell(), which prints a dash for NaN.
 */
#include "report.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "rule_output.h"

namespace bench {

namespace {

// One line of a table: the metric read from Samples and how it is shown.
struct Row {
    const char* label;
    Metric metric;
    double scale;  // from the stored unit to the shown one
};

// Rates are stored per second. For example, 250,000 lines/s times 1e-3 prints as 250.00 klines/s.
constexpr Row lineRate = {"throughput, line-flushing server (klines/s)", Metric::lineRate, 1e-3};
// Block rates are stored in bytes per second, so 300,000,000 times 1e-6 prints as 300.00 MB/s.
constexpr Row blockRate = {"throughput, 64 KiB-block server (MB/s)", Metric::blockRate, 1e-6};
constexpr Row tripMedian = {"round trip median (us)", Metric::tripMedian, 1};
constexpr Row tripP99 = {"round trip p99 (us)", Metric::tripP99, 1};
// CPU is stored in seconds per line. For example, 4.2e-8 s times 1e9 prints as 42.00 ns.
constexpr Row cpuLines = {"relay CPU per line, line-flushing (ns)", Metric::cpuLines, 1e9};
constexpr Row cpuBlocks = {"relay CPU per line, 64 KiB blocks (ns)", Metric::cpuBlocks, 1e9};

// The header and every row use these same widths, which keeps the chain columns lined up under
// their names.
constexpr int labelWidth = 42;
constexpr int cellWidth = 10;
constexpr int goalWidth = 64;

// A NaN value prints as "-" instead of "nan". The format is applied to a single double, and the
// output is cut at 31 characters.
std::string cell(double value, const char* format) {
    if (std::isnan(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The title is padded to labelWidth, and each chain name is right-aligned in cellWidth. It is
// turned into a std::string so that %s gets a null-terminated text.
void printHeader(const char* title, std::span<const Chain> chains = allChains) {
    std::printf("%-*s", labelWidth, title);
    for (Chain chain : chains) {
        std::printf(" %*s", cellWidth, std::string(chainName(chain)).c_str());
    }
    std::printf("\n");
}

// The chains default to allChains. printRelayFloor passes a narrower set, and the header then
// lists only those columns.
void printMedians(const Samples& samples, std::span<const Row> rows,
                  const char* title = "median of the rounds",
                  std::span<const Chain> chains = allChains) {
    printHeader(title, chains);
    for (const Row& row : rows) {
        std::printf("%-*s", labelWidth, row.label);
        for (Chain chain : chains) {
            // NaN times the scale stays NaN, so a median that is NaN still prints as a dash.
            std::printf(" %*s", cellWidth,
                        cell(samples.median(row.metric, chain) * row.scale, "%.2f").c_str());
        }
        std::printf("\n");
    }
}

// The base chain's own column is printed too, as its ratio to itself.
void printRatios(const Samples& samples, const char* title, Chain base,
                 const std::vector<Row>& rows) {
    std::printf("\n");
    printHeader(title);
    for (const Row& row : rows) {
        std::printf("%-*s", labelWidth, row.label);
        for (Chain chain : allChains) {
            // The ratio comes from Samples::medianRatio and is shown with an "x" suffix.
            std::printf(" %*s", cellWidth,
                        cell(samples.medianRatio(row.metric, chain, base), "%.2fx").c_str());
        }
        std::printf("\n");
    }
}

// Which side of the target counts as met.
enum class Want { atMost, atLeast };

// The gap says by how much a goal was met or missed, in the goal's own unit.
void printGoal(const char* label, double value, Want want, double target,
               const char* format = "%.2fx") {
    // Any comparison with NaN is false, so met would read false here. The NaN check below is made
    // first, so such a value prints "?" instead.
    const bool met = want == Want::atMost ? value <= target : value >= target;
    // The gap uses the goal's own format. For example, 1.08 against an at-most 1.05 prints "MISSED
    // by 0.03x", and 0.98 prints "met by 0.07x".
    const std::string gap = cell(std::fabs(value - target), format);
    const std::string verdict = std::isnan(value) ? "?"
                                : met             ? "met by " + gap
                                                  : "MISSED by " + gap;
    std::printf("%-*s %10s  %s %-9s %s\n", goalWidth, label, cell(value, format).c_str(),
                want == Want::atMost ? "<=" : ">=", cell(target, format).c_str(), verdict.c_str());
}

void printTables(const Samples& samples) {
    // The median table shows all six rows, and each ratio table below picks the rows that make
    // sense against its base.
    const Row medians[] = {lineRate, blockRate, tripMedian, tripP99, cpuLines, cpuBlocks};
    printMedians(samples, medians);
    printRatios(samples, "ratio to direct", Chain::direct,
                {lineRate, blockRate, tripMedian, tripP99});
    printRatios(samples, "ratio to the C relay", Chain::cRelay,
                {lineRate, blockRate, tripMedian, cpuLines, cpuBlocks});
    printRatios(samples, "ratio to the C relay writing the log", Chain::cRelayLog,
                {blockRate, cpuBlocks});
}

// What the goals of the relay's floor are held against: the C relays and Varimux, with and
// without a log, on longer lines and by their system calls.
void printRelayFloor(const Samples& samples, const Options& options) {
    // The table covers only the four relay chains, because the longer-line and system-call runs
    // measure only those.
    const Chain chains[] = {Chain::cRelay, Chain::cRelayLog, Chain::varimux, Chain::varimuxLog};
    const Row rows[] = {
        {"CPU per line, 1,000-byte lines (ns)", Metric::cpuLines1k, 1e9},
        {"CPU per line, 100,000-byte lines (us)", Metric::cpuLines100k, 1e6},
        {"system calls per MB, 64 KiB blocks", Metric::syscallsPerMB, 1},
        {"system calls per round trip", Metric::syscallsPerTrip, 1},
    };
    std::printf("\n");
    printMedians(samples, rows, "the relays' floor (median of the rounds)", chains);
    // Without perf, no system-call samples are taken, so those two rows print dashes.
    if (options.perf.empty()) std::printf("(system calls not counted: no perf given)\n");
}

void printVarimuxAlone(const Samples& samples, const Options& options) {
    // The start figures are each round's median over startRuns runs, and the median of those
    // medians is printed here. Seconds are multiplied by 1e3 to give milliseconds.
    std::printf(
        "\nstart and end, a server that ends at once (median of %d runs a round, each "
        "round's median):\n"
        "  /bin/true %.2f ms wall, %.2f ms CPU; c_relay /bin/true %.2f ms wall, %.2f ms CPU; "
        "varimux /bin/true %.2f ms wall, %.2f ms CPU\n",
        options.startRuns, samples.median(Metric::startSeconds, Chain::direct) * 1e3,
        samples.median(Metric::startCpu, Chain::direct) * 1e3,
        samples.median(Metric::startSeconds, Chain::cRelay) * 1e3,
        samples.median(Metric::startCpu, Chain::cRelay) * 1e3,
        samples.median(Metric::startSeconds, Chain::varimux) * 1e3,
        samples.median(Metric::startCpu, Chain::varimux) * 1e3);
    std::printf(
        "100,000 keys that never occur, before /bin/true: %.3f s wall, peak memory %.0f "
        "KiB\n",
        samples.median(Metric::manyKeysSeconds, Chain::varimux),
        samples.median(Metric::manyKeysPeak, Chain::varimux));
    std::printf(
        "one long run with a log, %llu lines in 64 KiB blocks (once, after the rounds): "
        "+/l %.0f MB/s, %.1f ns CPU a line; C relay /l %.0f MB/s, %.1f ns CPU a line\n",
        static_cast<unsigned long long>(options.longLog),
        samples.median(Metric::longLogRate, Chain::varimuxLog) * 1e-6,
        samples.median(Metric::longLogCpu, Chain::varimuxLog) * 1e9,
        samples.median(Metric::longLogRate, Chain::cRelayLog) * 1e-6,
        samples.median(Metric::longLogCpu, Chain::cRelayLog) * 1e9);
    // Both rule-output cases produce the same number of bytes, so the size of case 0 stands for
    // both.
    std::printf("rule output, a client line made into %llu bytes for a counting server:\n",
                static_cast<unsigned long long>(ruleOutputCases()[0].outputBytes));
    std::printf("  %s %.0f MB/s, %s %.0f MB/s\n", ruleOutputCases()[0].name,
                samples.median(Metric::ruleOutputOneRule, Chain::varimux) * 1e-6,
                ruleOutputCases()[1].name,
                samples.median(Metric::ruleOutputChained, Chain::varimux) * 1e-6);
    std::printf(
        "varimux peak memory (VmHWM): %.0f KiB after %llu lines, %.0f KiB after %llu "
        "lines\n",
        samples.median(Metric::peakSmall, Chain::varimux),
        static_cast<unsigned long long>(options.memorySmall),
        samples.median(Metric::peakLarge, Chain::varimux),
        static_cast<unsigned long long>(options.memoryLarge));
    std::printf(
        "one line of %llu bytes, no rules: varimux %.3f s (direct %.3f s), %.3f s CPU, "
        "peak memory %.0f KiB\n",
        static_cast<unsigned long long>(options.longLine),
        samples.median(Metric::longLineSeconds, Chain::varimux),
        samples.median(Metric::longLineSeconds, Chain::direct),
        samples.median(Metric::longLineCpu, Chain::varimux),
        samples.median(Metric::longLinePeak, Chain::varimux));
}

// Bulk goals are held against the C relay: with the same client, no relay can beat the
// direct pipe, and the C relay is what a relay costs at the least; a log's cost is held
// against the C relay writing the same log. Numbered as the goals of this round; the
// earlier goals that still hold follow.
void printGoals(const Samples& samples) {
    // A shorthand for the median over rounds of each round's top-to-bottom ratio.
    auto ratio = [&](Metric metric, Chain top, Chain bottom) {
        return samples.medianRatio(metric, top, bottom);
    };
    std::printf("\n%-*s %10s  %s\n", goalWidth, "goal", "measured", "target");
    // The bulk CPU figures come from the 64 KiB-block stream of 60-byte lines.
    printGoal("1. bulk, 60-byte lines: CPU per line, varimux/C relay",
              ratio(Metric::cpuBlocks, Chain::varimux, Chain::cRelay), Want::atMost, 1.05);
    printGoal("1. bulk, 1,000-byte lines: CPU per line, varimux/C relay",
              ratio(Metric::cpuLines1k, Chain::varimux, Chain::cRelay), Want::atMost, 1.05);
    printGoal("1. bulk, 100,000-byte lines: CPU per line, varimux/C relay",
              ratio(Metric::cpuLines100k, Chain::varimux, Chain::cRelay), Want::atMost, 1.15);
    printGoal("2. system calls per MB, 64 KiB blocks, varimux/C relay",
              ratio(Metric::syscallsPerMB, Chain::varimux, Chain::cRelay), Want::atMost, 1.5);
    printGoal("3. /l, 1,000-byte lines: CPU per line, +/l / C relay /l",
              ratio(Metric::cpuLines1k, Chain::varimuxLog, Chain::cRelayLog), Want::atMost, 1.15);
    printGoal("3. /l, 100,000-byte lines: CPU per line, +/l / C relay /l",
              ratio(Metric::cpuLines100k, Chain::varimuxLog, Chain::cRelayLog), Want::atMost, 1.15);
    printGoal("4. 1,000 keys in 1% of lines: CPU per line, against no rules",
              ratio(Metric::cpuBlocks, Chain::varimuxRules1000Keyed, Chain::varimux), Want::atMost,
              1.5);
    printGoal("5. 100,000 keys never occurring: CPU per line, against no rules",
              ratio(Metric::cpuBlocks, Chain::varimuxRules100000, Chain::varimux), Want::atMost,
              1.5);
    printGoal("6. round trip median, /l against without",
              ratio(Metric::tripMedian, Chain::varimuxLog, Chain::varimux), Want::atMost, 1.10);
    printGoal("7. start and end, /bin/true: CPU, varimux/C relay",
              ratio(Metric::startCpu, Chain::varimux, Chain::cRelay), Want::atMost, 1.05);
    std::printf("earlier goals\n");
    printGoal("bulk, no rules: throughput, varimux/C relay",
              ratio(Metric::blockRate, Chain::varimux, Chain::cRelay), Want::atLeast, 1.0);
    printGoal("bulk with /l: CPU per line, +/l / C relay /l",
              ratio(Metric::cpuBlocks, Chain::varimuxLog, Chain::cRelayLog), Want::atMost, 1.5);
    printGoal("bulk with /l: throughput, +/l / varimux",
              ratio(Metric::blockRate, Chain::varimuxLog, Chain::varimux), Want::atLeast, 0.5);
    printGoal("bulk with --log-sent: CPU per line, +/l sent / C relay /l",
              ratio(Metric::cpuBlocks, Chain::varimuxLogSent, Chain::cRelayLog), Want::atMost, 2.0);
    printGoal("1,000 keys never occurring: CPU per line, against no rules",
              ratio(Metric::cpuBlocks, Chain::varimuxRules1000, Chain::varimux), Want::atMost, 1.5);
    printGoal("1,000 keys in 1% of lines: CPU per line, against never",
              ratio(Metric::cpuBlocks, Chain::varimuxRules1000Keyed, Chain::varimuxRules1000),
              Want::atMost, 1.3);
    // This and the next several goals are absolute figures rather than ratios, so each passes its
    // own format instead of "%.2fx".
    printGoal("100,000 keys: start and end (s)",
              samples.median(Metric::manyKeysSeconds, Chain::varimux), Want::atMost, 0.5, "%.3f");
    // Twice the 47 MB the automaton alone held for such a table where the goal was set.
    printGoal("100,000 keys: peak memory (MB)",
              samples.median(Metric::manyKeysPeak, Chain::varimux) / 1024, Want::atMost, 94,
              "%.0f");
    // medianDifference gives varimux minus the C relay in seconds, and 1e3 turns it into
    // milliseconds. For example, 0.0004 s prints as 0.40 against 0.5.
    printGoal("start and end, varimux - C relay, /bin/true, wall (ms)",
              samples.medianDifference(Metric::startSeconds, Chain::varimux, Chain::cRelay) * 1e3,
              Want::atMost, 0.5, "%.2f");
    printGoal("round trip median, varimux/C relay",
              ratio(Metric::tripMedian, Chain::varimux, Chain::cRelay), Want::atMost, 1.0);
    printGoal("round trip p99, varimux/direct",
              ratio(Metric::tripP99, Chain::varimux, Chain::direct), Want::atMost, 2.0);
    // VmHWM moves by a few pages with thread timing; growth with the lines would not stop there.
    printGoal(
        "peak memory, larger run/smaller run",
        samples.medianRatio(Metric::peakLarge, Chain::varimux, Metric::peakSmall, Chain::varimux),
        Want::atMost, 1.05);
    printGoal("start and end, varimux /bin/true - /bin/true, CPU (ms)",
              samples.medianDifference(Metric::startCpu, Chain::varimux, Chain::direct) * 1e3,
              Want::atMost, 2, "%.2f");
    // The rates are stored in bytes per second, so 1e-6 gives MB/s, compared against 500.
    printGoal("rule output, one rule over a long line (MB/s)",
              samples.median(Metric::ruleOutputOneRule, Chain::varimux) * 1e-6, Want::atLeast, 500,
              "%.0f");
    printGoal("rule output, three chained rules (MB/s)",
              samples.median(Metric::ruleOutputChained, Chain::varimux) * 1e-6, Want::atLeast, 500,
              "%.0f");
    printGoal("throughput, line-flushing server, varimux/direct",
              ratio(Metric::lineRate, Chain::varimux, Chain::direct), Want::atLeast, 1.0);
    printGoal("throughput, line-flushing server, /l/direct",
              ratio(Metric::lineRate, Chain::varimuxLog, Chain::direct), Want::atLeast, 1.0);
    printGoal("CPU per line, line-flushing, 1000 rules/none",
              ratio(Metric::cpuLines, Chain::varimuxRules1000, Chain::varimux), Want::atMost, 1.3);
    // The target of 16384 KiB is in the stored unit, so no scale is applied.
    printGoal("peak memory, one long line (KiB)",
              samples.median(Metric::longLinePeak, Chain::varimux), Want::atMost, 16384, "%.0f");
}

}  // namespace

// The header line states the run sizes taken from options, so the tables can be read without the
// command line.
void printReport(const Samples& samples, const Options& options) {
    std::printf(
        "\n%d interleaved rounds; per run: %llu flushed lines, %llu lines in 64 KiB "
        "blocks, %d round trips of 60 bytes; the client reads 64 KiB at a time in every "
        "chain; streams are timed from the start signal to the last line; ratios are "
        "medians of each round's own ratio; rules: random keys that match nothing, in both "
        "directions\n\n",
        options.rounds, static_cast<unsigned long long>(options.lines),
        static_cast<unsigned long long>(options.blocks), options.roundTrips);
    // The sections follow a fixed order: tables, relay floor, varimux-only figures, and then the
    // goals.
    printTables(samples);
    printRelayFloor(samples, options);
    printVarimuxAlone(samples, options);
    printGoals(samples);
}

}  // namespace bench
