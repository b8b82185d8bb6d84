#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace varimux::testing {

// A clock that stands still, for logs whose entries are compared whole.
inline std::uint32_t stoppedClock() {
    return 0;
}

// The entries of a log file as "mark text", without their time stamps.
inline std::vector<std::string> entriesOf(const std::filesystem::path& file) {
    std::vector<std::string> entries;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        entries.push_back(line.substr(line.find(": ") + 2));
    }
    return entries;
}

}  // namespace varimux::testing
