#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bench {

// A translation file whose rules make a client's line of a few bytes into one of many
// megabytes on its way to the server: the cost of building a rule's output.
struct RuleOutputCase {
    const char* name;
    std::string rules;          // the translation file's text
    std::string line;           // what the client sends, its LF included
    std::uint64_t outputBytes;  // the line the server receives, its line end not counted
};

// One rule over a long line, and three rules in a chain that grow one byte.
inline constexpr std::size_t ruleOutputCaseCount = 2;
const std::array<RuleOutputCase, ruleOutputCaseCount>& ruleOutputCases();

}  // namespace bench
