#include "runs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "carried_text.h"
#include "child.h"
#include "probes.h"
#include "syscall_count.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t clientReadSize = 1 << 16;  // see runs.h
constexpr int warmUpRoundTrips = 200;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads until `count` more line ends have arrived; nothing past them is expected.
void awaitLines(Child& child, char* buffer, std::uint64_t count) {
    while (count > 0) {
        std::size_t got = child.receive(buffer, clientReadSize);
        if (got == 0) throw std::runtime_error("the chain ended early");
        count -= static_cast<std::uint64_t>(std::count(buffer, buffer + got, '\n'));
    }
}

// Reads until the bytes received end with `ending`.
void awaitEnding(Child& child, char* buffer, std::string_view ending) {
    std::string tail;
    while (tail.size() < ending.size() ||
           std::string_view(tail).substr(tail.size() - ending.size()) != ending) {
        std::size_t got = child.receive(buffer, clientReadSize);
        if (got == 0) throw std::runtime_error("the chain ended early");
        tail.append(buffer, got);
        if (tail.size() > ending.size()) tail.erase(0, tail.size() - ending.size());
    }
}

// Reads until a line end has arrived; gives what was read, whatever followed it.
std::string awaitAnswer(Child& child) {
    std::string answers;
    char buffer[256];
    while (answers.find('\n') == std::string::npos) {
        std::size_t got = child.receive(buffer, sizeof buffer);
        if (got == 0) throw std::runtime_error("the chain ended early");
        answers.append(buffer, got);
    }
    return answers;
}

// Starts the server's stream once the chain is up and times it until `awaitEnd` returns.
template <typename AwaitEnd>
StreamResult timeStream(const Launch& launch, const std::string& perf, AwaitEnd awaitEnd) {
    Child child(launch.arguments, launch.folder);
    auto buffer = std::make_unique<char[]>(clientReadSize);
    awaitLines(child, buffer.get(), 1);
    StreamResult result;
    SyscallCount syscalls(perf, child.pid());
    double cpuBefore = cpuSeconds(child.pid());
    Clock::time_point start = Clock::now();
    child.send("go\n");
    awaitEnd(child, buffer.get());
    result.seconds = secondsSince(start);
    result.cpuSeconds = cpuSeconds(child.pid()) - cpuBefore;
    result.syscalls = syscalls.stop();
    result.peakKiB = peakResidentKiB(child.pid());
    child.send("quit\n");
    child.finish();
    return result;
}

}  // namespace

StreamResult runStream(const Launch& launch, std::uint64_t lines, const std::string& perf) {
    return timeStream(launch, perf,
                      [&](Child& child, char* buffer) { awaitLines(child, buffer, lines); });
}

StreamResult runLongLine(const Launch& launch) {
    // The long line holds only longLineByte, so "done" cannot show before its own line.
    return timeStream(launch, {},
                      [](Child& child, char* buffer) { awaitEnding(child, buffer, "done\n"); });
}

WholeRun runWhole(const Launch& launch) {
    Clock::time_point start = Clock::now();
    Child child(launch.arguments, launch.folder);
    // The client keeps its side open, as one that waits for more would: the run ends
    // because the server did.
    char buffer[256];
    while (child.receive(buffer, sizeof buffer) > 0) {
    }
    WholeRun result;
    result.cpuSeconds = child.finish();
    result.seconds = secondsSince(start);
    result.peakKiB = child.peakKiB();
    return result;
}

double runRuleOutput(const Launch& launch, std::string_view line, std::uint64_t outputBytes) {
    // A short line first shows the chain is up; the same line after the long one is
    // counted even when the chain dropped the long one, so the run ends either way.
    constexpr std::string_view marker = "go\n";
    Child child(launch.arguments, launch.folder);
    child.send(marker);
    awaitAnswer(child);
    Clock::time_point start = Clock::now();
    child.send(line);
    child.send(marker);
    const std::string answers = awaitAnswer(child);
    double seconds = secondsSince(start);
    child.finish();
    const std::string counted = answers.substr(0, answers.find('\n'));
    if (counted != std::to_string(outputBytes)) {
        std::fprintf(stderr, "bench_relay: the server counted %s bytes, not %llu\n",
                     counted.c_str(), static_cast<unsigned long long>(outputBytes));
        return std::nan("");
    }
    return seconds;
}

namespace {

void roundTrip(Child& child) {
    const std::string_view line = roundTripLine;
    char buffer[256];
    child.send(line);
    for (std::size_t answered = 0; answered < line.size();) {
        std::size_t got = child.receive(buffer, sizeof buffer);
        if (got == 0) throw std::runtime_error("the chain ended early");
        answered += got;
    }
}

}  // namespace

std::vector<double> runRoundTrips(const Launch& launch, int count) {
    Child child(launch.arguments, launch.folder);
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < warmUpRoundTrips + count; ++i) {
        Clock::time_point start = Clock::now();
        roundTrip(child);
        if (i >= warmUpRoundTrips) micros.push_back(secondsSince(start) * 1e6);
    }
    child.send("quit\n");
    child.finish();
    return micros;
}

double roundTripSyscalls(const Launch& launch, int count, const std::string& perf) {
    Child child(launch.arguments, launch.folder);
    for (int i = 0; i < warmUpRoundTrips; ++i)
        roundTrip(child);
    SyscallCount syscalls(perf, child.pid());
    for (int i = 0; i < count; ++i)
        roundTrip(child);
    const double calls = syscalls.stop();
    child.send("quit\n");
    child.finish();
    return calls / count;
}

}  // namespace bench
