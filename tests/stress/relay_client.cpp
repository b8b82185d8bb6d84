/*
 * Runs Varimux as a child process with piped standard input and output. A reader thread collects
 * the output, so the test thread can write and read without deadlock. collect appends what it
 * reads to output under lock and signals changed, and readLine waits on changed for the next LF
 * after taken. pauseReading and closeOutput hold or stop the reader, and finish waits for the
 * process, then joins the reader. The destructor closes input and resumes reading before finish,
 * so a paused reader can drain the pipe and reach the end.
 */
#include "relay_client.h"

#include <chrono>
#include <stdexcept>

#include "platform/files.h"
#include "platform/io.h"
#include "platform/priority.h"

namespace stress {

namespace {

// How long readLine waits for a line before it gives up.
constexpr auto patience = std::chrono::seconds(60);
// finish waits up to 120000 ms, which is 2 minutes, for the process to exit.
constexpr std::uint32_t exitPatienceMs = 120000;
// What has been read is dropped from the front now and then, so long runs stay small.
constexpr std::size_t compactAt = 1 << 20;

}  // namespace

using namespace varimux;

RelayClient::RelayClient(const std::string& arguments, const std::filesystem::path& folder) {
    std::optional<platform::SpawnedChild> started =
        platform::spawnChild({std::string(VARIMUX_BINARY) + " " + arguments, folder.string(),
                              platform::currentPriorityClass(), platform::threadPriorityNormal});
    if (!started) throw std::runtime_error("varimux did not start");
    child = std::move(*started);
    // The reader starts only after child is filled in, because collect reads child.stdoutRead.
    reader = std::thread(&RelayClient::collect, this);
}

RelayClient::~RelayClient() {
    closeInput();
    resumeReading();
    finish();
}

void RelayClient::collect() {
    std::string buffer(65536, '\0');
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            // A paused reader leaves the pipe unread, so Varimux's writes back up. Closing wakes
            // the reader even while it is paused.
            changed.wait(hold, [this] { return !paused || closing; });
            if (closing) break;
        }
        long got = platform::readFile(child.stdoutRead.get(), buffer.data(), buffer.size());
        std::lock_guard<std::mutex> hold(lock);
        // A result of 0 or less means end of output or an error, and either one ends collection.
        if (got <= 0) break;
        output.append(buffer, 0, static_cast<std::size_t>(got));
        changed.notify_all();
    }
    std::lock_guard<std::mutex> hold(lock);
    // Dropping the read end under the lock takes away Varimux's reader. Setting ended wakes any
    // readLine that is waiting.
    child.stdoutRead.reset();
    ended = true;
    changed.notify_all();
}

bool RelayClient::send(std::string_view bytes) {
    return platform::writeAll(child.stdinWrite.get(), bytes);
}

void RelayClient::closeInput() {
    child.stdinWrite.reset();
}

std::optional<std::string> RelayClient::readLine() {
    std::unique_lock<std::mutex> hold(lock);
    std::size_t end = std::string::npos;
    // The search starts at taken, so lines already returned are skipped. The predicate is
    // rechecked on each notify until the patience runs out.
    changed.wait_for(hold, patience, [&] {
        end = output.find('\n', taken);
        return end != std::string::npos || ended;
    });
    // Without an LF, either the output ended or the patience ran out.
    if (end == std::string::npos) return std::nullopt;
    std::string line = output.substr(taken, end - taken);
    taken = end + 1;
    // Consumed bytes are erased only once taken reaches 1 MiB. For example, a 9-byte line ending
    // at 1048579 from taken 1048570 sets taken to 1048580 and erases that many bytes.
    if (taken >= compactAt) {
        output.erase(0, taken);
        taken = 0;
    }
    return line;
}

void RelayClient::pauseReading() {
    std::lock_guard<std::mutex> hold(lock);
    paused = true;
}

void RelayClient::resumeReading() {
    std::lock_guard<std::mutex> hold(lock);
    paused = false;
    changed.notify_all();
}

void RelayClient::closeOutput() {
    {
        std::lock_guard<std::mutex> hold(lock);
        closing = true;
        changed.notify_all();
    }
    // The join waits until collect has closed the read end and set ended.
    if (reader.joinable()) reader.join();
}

int RelayClient::finish() {
    if (child.process) {
        child.process.wait(exitPatienceMs);
        // A status that cannot be obtained becomes -1. code keeps the status, and it is what
        // finish returns once child.process no longer holds the process.
        code = child.process.exitStatus().value_or(-1);
        child.process.release();
    }
    // The reader is joined after the wait, once the exit has left collect at end of output.
    if (reader.joinable()) reader.join();
    return code;
}

}  // namespace stress
