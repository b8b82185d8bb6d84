/*
 * Runs a program through LaunchedProcess, with one thread that reads stdout and one that reads
 * stderr into strings guarded by lock. Tests wait on the changed condition for output or for whole
 * lines. pauseReading stops the stdout reader, which lets a pipe fill up, and resumeReading
 * restarts it. closeOutput asks the reader to close its end and waits for it to do so. finish
 * waits for the exit code and then joins both readers. splitWords turns a command string into the
 * word list the constructor takes.
 */
#include "test_client.h"

namespace varimux::testing {

namespace {

// What has been read line by line is dropped from the front now and then, so long runs
// stay small.
constexpr std::size_t compactAt = 1 << 20;
// Each read takes at most 64 KiB.
constexpr std::size_t chunk = 65536;

}  // namespace

// Splits on spaces and tabs, with double quotes grouping blanks into one word and then dropped.
// For example, a "b c" d gives a, b c and d. A lone "" gives an empty word.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i == text.size()) return words;
        std::string word;
        bool quoted = false;
        for (; i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t')); ++i) {
            if (text[i] == '"') {
                quoted = !quoted;
            } else {
                word += text[i];
            }
        }
        words.push_back(std::move(word));
    }
}

// Both reader threads start as soon as the program is running, and each runs until its stream
// ends.
TestClient::TestClient(const std::vector<std::string>& words, const std::filesystem::path& folder)
    : program(words, folder),
      outputReader(&TestClient::collectOutput, this),
      errorReader(&TestClient::collectErrors, this) {}

TestClient::~TestClient() {
    // The program's input is closed so it sees end of file. Reading is resumed so that a program
    // blocked writing to a full pipe can go on and end.
    closeInput();
    resumeReading();
    // If the program has not ended after two minutes, it is killed and waited for again, so that
    // the reader threads can be joined.
    if (finish(std::chrono::minutes(2)) < 0) {
        program.kill();
        finish(std::chrono::minutes(2));
    }
}

void TestClient::collectOutput() {
    std::string buffer(chunk, '\0');
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            // A paused reader sleeps here until it is resumed or asked to close.
            changed.wait(hold, [this] { return !paused || closing; });
            if (closing) break;
        }
        // Never blocked in a read for long, so a client that closes its end closes it
        // at once, even while Varimux writes nothing.
        if (!program.outputReady(std::chrono::milliseconds(20))) continue;
        std::size_t got = program.readOutput(buffer.data(), buffer.size());
        std::lock_guard<std::mutex> hold(lock);
        // A read of 0 means end of stream, or a read error.
        if (got == 0) break;
        outputSoFar.append(buffer, 0, got);
        changed.notify_all();
    }
    // Closing the test's end means that further writes by the program fail instead of blocking.
    program.closeOutput();
    std::lock_guard<std::mutex> hold(lock);
    // ended wakes any waiter in waitForOutput or readLine, so none of them waits out its full
    // patience for output that will never come.
    ended = true;
    changed.notify_all();
}

void TestClient::collectErrors() {
    std::string buffer(chunk, '\0');
    // stderr is read with blocking reads and no pausing until its end, so it can never fill up and
    // stall the program.
    while (std::size_t got = program.readErrors(buffer.data(), buffer.size())) {
        std::lock_guard<std::mutex> hold(lock);
        errorsSoFar.append(buffer, 0, got);
    }
}

bool TestClient::send(std::string_view bytes) {
    return program.write(bytes);
}

void TestClient::closeInput() {
    program.closeInput();
}

std::string TestClient::waitForOutput(const std::function<bool(const std::string&)>& enough,
                                      std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> hold(lock);
    // Returns everything read so far, whether enough became true, the stream ended or the patience
    // ran out.
    changed.wait_for(hold, patience, [&] { return ended || enough(outputSoFar); });
    return outputSoFar;
}

std::optional<std::string> TestClient::readLine(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> hold(lock);
    std::size_t end = std::string::npos;
    // taken marks the start of the first line not yet returned. The wait ends once a full line
    // follows it or the stream has ended.
    changed.wait_for(hold, patience, [&] {
        end = outputSoFar.find('\n', taken);
        return end != std::string::npos || ended;
    });
    // A timeout, or an end of stream without a final LF, gives none. A trailing partial line is
    // never returned.
    if (end == std::string::npos) return std::nullopt;
    std::string line = outputSoFar.substr(taken, end - taken);
    taken = end + 1;
    // Returned lines are dropped from the front only after 1 MiB of them has built up, so long
    // runs are not copying the buffer on every line.
    if (taken >= compactAt) {
        outputSoFar.erase(0, taken);
        taken = 0;
    }
    return line;
}

void TestClient::pauseReading() {
    std::lock_guard<std::mutex> hold(lock);
    paused = true;
}

void TestClient::resumeReading() {
    std::lock_guard<std::mutex> hold(lock);
    paused = false;
    changed.notify_all();
}

void TestClient::closeOutput() {
    {
        std::lock_guard<std::mutex> hold(lock);
        closing = true;
        changed.notify_all();
    }
    // Joining here means that the end is closed by the time closeOutput returns.
    if (outputReader.joinable()) outputReader.join();
}

int TestClient::finish(std::chrono::milliseconds patience) {
    if (!code) code = program.wait(patience);
    // -1 means the program is still running. The readers are joined only after it has ended, since
    // they run until its streams close.
    if (!code) return -1;
    if (outputReader.joinable()) outputReader.join();
    if (errorReader.joinable()) errorReader.join();
    return *code;
}

std::string TestClient::output() {
    std::lock_guard<std::mutex> hold(lock);
    return outputSoFar;
}

std::string TestClient::errors() {
    std::lock_guard<std::mutex> hold(lock);
    return errorsSoFar;
}

}  // namespace varimux::testing
