#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "plain_rules.h"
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

    Workload(int ruleCount, int matches) {
        std::mt19937 random(42);
        std::vector<std::string> keys;
        while (static_cast<int>(table.size()) < ruleCount) {
            std::string key = randomWord(random, 5, 8);
            std::string replacement = "R" + std::to_string(table.size());
            if (table.add(key, std::move(replacement))) keys.push_back(std::move(key));
        }
        table.seal();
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

template <RuleResult (*apply)(const TranslationTable&, std::string&, bool)>
void applyToLine(benchmark::State& state) {
    const Workload workload(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string text;
    for (auto _ : state) {
        text = workload.line;
        benchmark::DoNotOptimize(apply(workload.table, text, true));
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(workload.line.size()));
}

// Arguments: number of rules, number of keys in the line.
void ruleArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rules", "matches"});
    for (int rules : {0, 10, 100, 1000}) {
        for (int matches : {0, 1, 3}) {
            b->Args({rules, matches});
        }
    }
}

// Through a plain function pointer, so the bound takes its default.
BENCHMARK(applyToLine<+[](const TranslationTable& table, std::string& text, bool tags) {
    return applyRules(table, text, tags);
}>)
    ->Name("applyRules")
    ->Apply(ruleArguments);
BENCHMARK(applyToLine<testing::applyRulesPlain>)->Name("applyRulesPlain")->Apply(ruleArguments);

}  // namespace
}  // namespace varimux
