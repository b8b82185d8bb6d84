#pragma once

#include <array>
#include <string_view>

namespace bench {

// Every text the chains carry, so the benchmark's rule keys can be chosen to match none.
inline constexpr std::string_view serverLine =
    "the quick brown fox jumps over the lazy dog and then it ran\n";
static_assert(serverLine.size() == 60);
// The line that stands for every 100th of the keyed stream: it holds keyedWord, the one key
// of the 1%-key table that occurs.
inline constexpr std::string_view keyedLine =
    "the quick brown fox jumps over the lazy okapi, and then ran\n";
static_assert(keyedLine.size() == serverLine.size());
inline constexpr std::string_view keyedWord = "okapi";
inline constexpr std::string_view roundTripLine =
    "ping the server and wait for its answer before the next one\n";
inline constexpr char longLineByte = 'x';
inline constexpr std::array<std::string_view, 7> carriedTexts = {
    serverLine, keyedLine, roundTripLine, "ready\n", "go\n", "quit\n", "done\n"};

}  // namespace bench
