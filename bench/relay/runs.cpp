#include "runs.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "child.h"
#include "probes.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t bufferSize = 1 << 18;
constexpr int warmUpRoundTrips = 200;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads until `count` more line ends have arrived; nothing past them is expected.
void awaitLines(Child& child, char* buffer, std::uint64_t count) {
    while (count > 0) {
        std::size_t got = child.receive(buffer, bufferSize);
        if (got == 0) throw std::runtime_error("the chain ended early");
        count -= static_cast<std::uint64_t>(std::count(buffer, buffer + got, '\n'));
    }
}

}  // namespace

StreamResult runStream(const Launch& launch, std::uint64_t lines) {
    Child child(launch.arguments, launch.folder);
    auto buffer = std::make_unique<char[]>(bufferSize);
    awaitLines(child, buffer.get(), 1);
    StreamResult result;
    double cpuBefore = cpuSeconds(child.pid());
    Clock::time_point start = Clock::now();
    child.send("go\n");
    awaitLines(child, buffer.get(), lines);
    result.seconds = secondsSince(start);
    result.cpuSeconds = cpuSeconds(child.pid()) - cpuBefore;
    result.peakKiB = peakResidentKiB(child.pid());
    child.send("quit\n");
    child.finish();
    return result;
}

std::vector<double> runRoundTrips(const Launch& launch, int count) {
    const std::string line = "ping the server and wait for its answer before the next one\n";
    Child child(launch.arguments, launch.folder);
    char buffer[256];
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < warmUpRoundTrips + count; ++i) {
        Clock::time_point start = Clock::now();
        child.send(line);
        for (std::size_t answered = 0; answered < line.size();) {
            std::size_t got = child.receive(buffer, sizeof buffer);
            if (got == 0) throw std::runtime_error("the chain ended early");
            answered += got;
        }
        if (i >= warmUpRoundTrips) micros.push_back(secondsSince(start) * 1e6);
    }
    child.send("quit\n");
    child.finish();
    return micros;
}

}  // namespace bench
