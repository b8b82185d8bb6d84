#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stress {

// Every byte value but LF, starting at first, so the NUL that ends a relayed line can
// stand anywhere, last included.
std::string binaryLine(unsigned char first);

// What the relay makes of a line: it ends at a NUL and loses its CRs.
std::string relayed(std::string_view line);

// FNV-1a, continued from seed: a server's fingerprint of everything it was given.
std::uint64_t fingerprint(std::string_view bytes, std::uint64_t seed = 14695981039346656037u);

// A sink server's account of what it received.
struct Report {
    long pid = 0;
    long sequenced = 0;  // "n <number>" lines
    long first = -1;
    bool intact = false;  // the numbers rose by one each time
    long lines = 0;       // every other line
    long long bytes = 0;
    std::uint64_t hash = 0;
};

std::string formatReport(const Report& report);
// Reads a line made by formatReport; pid stays 0 when the line is none.
Report parseReport(std::string_view line);

}  // namespace stress
