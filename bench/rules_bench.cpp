#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "plain_rules.h"
#include "rules/key_scanner.h"
#include "rules/rule_application.h"

namespace varimux {
namespace {

constexpr std::size_t lineLength = 60;

std::string randomWord(std::mt19937& random, int minLength, int maxLength) {
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string word(length(random), ' ');
    for (char& c : word) {
        c = static_cast<char>(letter(random));
    }
    return word;
}

// A table of lower case keys with upper case replacements, so no rule feeds a later one,
// and a ~60-byte line of lower case words holding exactly `matches` keys of the table.
struct Workload {
    TranslationTable table;
    std::string line;

    Workload(int ruleCount, int matches, KeyScannerEngine engine = KeyScannerEngine::hyperscan) {
        std::mt19937 random(42);
        std::vector<std::string> keys;
        while (static_cast<int>(table.size()) < ruleCount) {
            std::string key = randomWord(random, 5, 8);
            // Appended rather than "R" + ..., which GCC 12 at -O3 takes for an overlapping copy.
            std::string replacement = "R";
            replacement += std::to_string(table.size());
            if (table.add(key, std::move(replacement))) keys.push_back(std::move(key));
        }
        table.seal(engine == KeyScannerEngine::hyperscan ? testing::hyperscanWherever()
                                                         : KeyScannerFactory());
        do {
            line.clear();
            for (int i = 0; i < matches && !keys.empty(); ++i) {
                line += keys[random() % keys.size()] + ' ';
            }
            while (line.size() < lineLength) {
                line += randomWord(random, 2, 6) + ' ';
            }
        } while (matchingRules() != std::min(matches, ruleCount));
    }

    int matchingRules() const {
        int count = 0;
        for (const auto& pair : table) {
            count += line.find(pair.first) != std::string::npos;
        }
        return count;
    }
};

// The automaton engine leaves out the key scanner's early-out: the automaton walks every line.
template <RuleResult (*apply)(const TranslationTable&, std::string&, bool),
          KeyScannerEngine engine = KeyScannerEngine::hyperscan>
void applyToLine(benchmark::State& state) {
    const Workload workload(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            engine);
    std::string text;
    for (auto _ : state) {
        text = workload.line;
        benchmark::DoNotOptimize(apply(workload.table, text, true));
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(workload.line.size()));
}

// One 64 KiB read of ~60-byte lines without keys, scanned whole as a reader would; the
// figure per line is the time divided by the lines of the read.
void scanRead(benchmark::State& state) {
    const auto engine =
        state.range(1) == 1 ? KeyScannerEngine::hyperscan : KeyScannerEngine::automaton;
    const Workload workload(static_cast<int>(state.range(0)), 0, engine);
    std::string read;
    std::int64_t lines = 0;
    while (read.size() + workload.line.size() < 65536) {
        read += workload.line + '\n';
        ++lines;
    }
    const KeyScanner& scanner = *workload.table.scanner();
    std::vector<std::size_t> keyLines;
    for (auto _ : state) {
        keyLines.clear();
        scanner.keyLines(read, keyLines);
        benchmark::DoNotOptimize(keyLines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(read.size()));
    state.counters["ns/line"] =
        benchmark::Counter(static_cast<double>(state.iterations() * lines),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sealing a table of random keys as a run's start does, by each engine: Hyperscan's compile
// grows faster than the keys, which is why large tables get the automaton.
void sealTable(benchmark::State& state) {
    const bool hyperscan = state.range(1) == 1;
    std::mt19937 random(42);
    TranslationTable table;
    while (static_cast<std::int64_t>(table.size()) < state.range(0))
        table.add(randomWord(random, 5, 8), "R");
    for (auto _ : state) {
        table.seal(hyperscan ? testing::hyperscanWherever() : KeyScannerFactory());
        benchmark::DoNotOptimize(table.scanner());
    }
}

// Rules whose output dwarfs their input, so the figure is the speed of writing it: one rule
// over a 250,000-byte line, and a chain of three that grows one byte 250, 250 and 240
// times. Both build 15,000,000 bytes; the marks of what the rules wrote are kept, as the
// relay keeps them.
struct LongOutput {
    std::vector<std::pair<std::string, std::string>> rules;
    std::string line;
};

void buildLongOutput(benchmark::State& state, const LongOutput& workload) {
    TranslationTable table;
    for (const auto& [key, replacement] : workload.rules) {
        table.add(key, replacement);
    }
    table.seal();
    std::string text;
    RuleWritten written;
    for (auto _ : state) {
        text = workload.line;
        benchmark::DoNotOptimize(
            applyRules(table, text, false, defaultMaxTextSize, nullptr, &written));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

const LongOutput oneRuleOverALongLine{{{"x", std::string(60, 'y')}}, std::string(250000, 'x')};
const LongOutput threeRulesFromOneByte{
    {{"a", std::string(250, 'b')}, {"b", std::string(250, 'c')}, {"c", std::string(240, 'd')}},
    "a"};

// Arguments: number of rules, number of keys in the line.
void ruleArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rules", "matches"});
    for (int rules : {0, 10, 100, 1000}) {
        for (int matches : {0, 1, 3}) {
            b->Args({rules, matches});
        }
    }
}

// The random-key tables the early-out is for, with and without it.
void randomKeyArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rules", "matches"});
    for (int rules : {10, 1000}) {
        for (int matches : {0, 1, 3}) {
            b->Args({rules, matches});
        }
    }
}

// Up to the most keys Hyperscan is chosen for, and past it.
void scanArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rules", "hyperscan"});
    for (int rules : {10, 1000, 4096, 16384}) {
        for (int hyperscan : {1, 0}) {
            b->Args({rules, hyperscan});
        }
    }
}

// Through a plain function, so the text bound takes its default.
RuleResult applyRulesWithDefaultBound(const TranslationTable& table, std::string& text, bool tags) {
    return applyRules(table, text, tags);
}

BENCHMARK(applyToLine<applyRulesWithDefaultBound>)->Name("applyRules")->Apply(ruleArguments);
BENCHMARK(applyToLine<applyRulesWithDefaultBound, KeyScannerEngine::automaton>)
    ->Name("applyRulesAutomatonOnly")
    ->Apply(randomKeyArguments);
BENCHMARK(applyToLine<testing::applyRulesPlain>)->Name("applyRulesPlain")->Apply(ruleArguments);
BENCHMARK_CAPTURE(buildLongOutput, oneRuleOver250000Bytes, oneRuleOverALongLine)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildLongOutput, threeRuleChainFromOneByte, threeRulesFromOneByte)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(scanRead)->Name("keyLinesOver64KiBRead")->Apply(scanArguments);
BENCHMARK(sealTable)->Apply(scanArguments)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varimux
