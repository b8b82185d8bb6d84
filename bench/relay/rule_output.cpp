#include "rule_output.h"

namespace bench {

namespace {

// Every output line is 15 MB, below the 16 MiB a translated text may reach.
constexpr std::uint64_t outputBytes = 15000000;

std::string rule(char key, std::size_t length, char filler) {
    return std::string(1, key) + " := " + std::string(length, filler) + "\n";
}

RuleOutputCase oneRule() {
    constexpr std::size_t lineBytes = 250000;
    return {"one rule over a 250,000-byte line",
            "[Client2Server]\n" + rule('a', outputBytes / lineBytes, 'z'),
            std::string(lineBytes, 'a') + "\n", outputBytes};
}

// Rules apply in key order, each to what the one before made: a, then b, then c.
RuleOutputCase chainedRules() {
    return {"three chained rules from one byte",
            "[Client2Server]\n" + rule('a', 500, 'b') + rule('b', 500, 'c') + rule('c', 60, 'z'),
            "a\n", outputBytes};
}

}  // namespace

const std::array<RuleOutputCase, ruleOutputCaseCount>& ruleOutputCases() {
    static const std::array<RuleOutputCase, ruleOutputCaseCount> cases = {oneRule(),
                                                                          chainedRules()};
    return cases;
}

}  // namespace bench
