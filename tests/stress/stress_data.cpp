/*
 * Builds and checks the data that the stress tests send through a relay to sink servers.
 * binaryLine makes a line of every byte but LF, and relayed gives the form the relay should turn
 * such a line into. fingerprint is a running FNV-1a hash. formatReport writes a Report as one
 * line, and parseReport reads it back with the same fields in the same order.
 */
#include "stress_data.h"

#include <cinttypes>
#include <cstdio>

namespace stress {

std::string binaryLine(unsigned char first) {
    std::string line;
    for (int i = 0; i < 256; ++i) {
        // first + i is an int, and the cast wraps it modulo 256. So first=250 gives bytes 250..255
        // and then 0..249, with LF skipped, which leaves 255 bytes.
        char c = static_cast<char>(first + i);
        if (c != '\n') line += c;
    }
    return line;
}

std::string relayed(std::string_view line) {
    std::string kept;
    // find gives npos when there is no NUL, and substr(0, npos) then keeps the whole line.
    for (char c : line.substr(0, line.find('\0'))) {
        if (c != '\r') kept += c;
    }
    return kept;
}

std::uint64_t fingerprint(std::string_view bytes, std::uint64_t seed) {
    for (unsigned char c : bytes) {
        seed ^= c;
        // This is the 64-bit FNV prime. XOR comes before the multiply, which is what makes this
        // the 1a variant.
        seed *= 1099511628211u;
    }
    return seed;
}

std::string formatReport(const Report& report) {
    char text[256];
    // snprintf cuts the text to 255 characters and still ends it with a NUL.
    std::snprintf(text, sizeof text,
                  "report pid=%ld sequenced=%ld first=%ld intact=%d lines=%ld bytes=%lld "
                  "hash=%" PRIu64,
                  report.pid, report.sequenced, report.first, report.intact ? 1 : 0, report.lines,
                  report.bytes, report.hash);
    return text;
}

Report parseReport(std::string_view line) {
    Report report;
    int intact = 0;
    std::string text(line);
    if (std::sscanf(text.c_str(),
                    "report pid=%ld sequenced=%ld first=%ld intact=%d lines=%ld bytes=%lld "
                    "hash=%" SCNu64,
                    &report.pid, &report.sequenced, &report.first, &intact, &report.lines,
                    &report.bytes, &report.hash) != 7) {
        // Any line that fails to yield all seven fields gives a default Report, whose pid of 0
        // marks it as not a report.
        return Report{};
    }
    report.intact = intact != 0;
    return report;
}

}  // namespace stress
