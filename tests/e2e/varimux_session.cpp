/*
 * Runs Varimux as a real child process for end-to-end tests and collects what it left behind:
 * standard output, standard error, exit status and run.log. runSession writes the session's files,
 * then builds the command line from the options, the words and the scripted server's command. It
 * then sends the input, closes it if asked, and waits for the end before reading the log.
 * rememberSelf must run first so that the server command names this binary. The log helpers split
 * run.log at the platform's line end and parse each line as a stamped entry.
 */
#include "varimux_session.h"

#include <stdexcept>
#include <utility>

#include "diag/log_entry.h"
#include "driver/log_entry.h"
#include "platform/files.h"

namespace e2e {

namespace fs = std::filesystem;
namespace {

// waitForOutput gives up after patience; finish allows the longer exitPatience for the process to
// end.
constexpr auto patience = std::chrono::seconds(30);
constexpr auto exitPatience = std::chrono::seconds(60);
// Empty until rememberSelf runs; testServerProgram and testServerCommand return it as it stands.
std::string selfPath;

}  // namespace

void rememberSelf(const char* argv0) {
    // Resolved against the current directory at the time of the call, so the path still works when
    // Varimux runs in a session's folder.
    selfPath = fs::absolute(argv0).string();
}

std::string testServerProgram() {
    return selfPath;
}

std::string testServerCommand(const std::string& mode) {
    return selfPath + " --server " + mode;
}

std::string asTranslationValue(const std::string& text) {
    std::string escaped;
    // Only backslashes change: "a\b" becomes "a\\b"; every other character is kept.
    for (char c : text)
        escaped += c == '\\' ? std::string(2, c) : std::string(1, c);
    return escaped;
}

std::string asHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        // High nibble first, so byte 0x0d gives "0d" and 0xff gives "ff".
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string asLogged(std::string_view text) {
    // The formatted line end is cut off so parseLogEntry sees a single line; if that fails, the
    // whole formatted entry is returned instead.
    std::string entry = varimux::formatLogEntry('-', text, 0);
    entry.resize(entry.size() - std::string_view(varimux::platform::textLineEnd).size());
    const std::optional<varimux::LogEntry> parsed = varimux::parseLogEntry(entry);
    return parsed ? std::string(parsed->text) : entry;
}

std::vector<std::string> logEntries(const std::string& log, char mark) {
    std::vector<std::string> entries = markedLogEntries(log, std::string_view(&mark, 1));
    for (std::string& entry : entries)
        entry.erase(0, 2);
    return entries;
}

std::vector<std::string> markedLogEntries(const std::string& log, std::string_view marks) {
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < log.size();) {
        const std::string_view lineEnd = varimux::platform::textLineEnd;
        // A trailing piece with no line end throws, so a log cut off mid-entry fails the test.
        std::size_t end = log.find(lineEnd, start);
        if (end == std::string::npos) throw std::runtime_error("log entry without its line end");
        const std::string_view line = std::string_view(log).substr(start, end - start);
        start = end + lineEnd.size();
        const std::optional<varimux::LogEntry> entry = varimux::parseLogEntry(line);
        // Every entry is one line, so a line without a stamp was put there by a text.
        if (!entry)
            throw std::runtime_error("a line of the log without a stamp: " + std::string(line));
        if (marks.find(entry->mark) != std::string_view::npos)
            entries.push_back(std::string{entry->mark, ' '}.append(entry->text));
    }
    return entries;
}

namespace {

std::vector<std::string> varimuxWords(std::vector<std::string> arguments) {
    // VARIMUX_BINARY becomes the program name, ahead of the given words.
    arguments.insert(arguments.begin(), VARIMUX_BINARY);
    return arguments;
}

}  // namespace

VarimuxSession::VarimuxSession(const std::string& arguments, const fs::path& folder)
    : VarimuxSession(varimux::testing::splitWords(arguments), folder) {}

VarimuxSession::VarimuxSession(const std::vector<std::string>& arguments, const fs::path& folder)
    : client(varimuxWords(arguments), folder) {}

void VarimuxSession::send(const std::string& bytes) {
    client.send(bytes);
}

void VarimuxSession::closeInput() {
    client.closeInput();
}

std::string VarimuxSession::waitForOutput(const std::string& expected) {
    return client.waitForOutput(
        [&](const std::string& output) { return output.size() >= expected.size(); }, patience);
}

std::string VarimuxSession::finish() {
    int ended = client.finish(exitPatience);
    // A negative result from client.finish leaves code at -1, which exitCode then reports.
    if (ended >= 0) code = ended;
    return client.output();
}

std::vector<std::string> SessionEnd::entries(char mark) const {
    return log ? logEntries(*log, mark) : std::vector<std::string>();
}

SessionEnd runSession(const Session& session, const ScratchFolder& folder) {
    for (const auto& [name, contents] : session.files)
        folder.write(name, contents);
    std::vector<std::string> arguments = varimux::testing::splitWords(session.options);
    arguments.insert(arguments.end(), session.words.begin(), session.words.end());
    // The server's command is split into words and appended last, after the options and the words.
    if (!session.server.empty()) {
        for (std::string& word : varimux::testing::splitWords(testServerCommand(session.server)))
            arguments.push_back(std::move(word));
    }
    VarimuxSession varimux(arguments, folder.path());
    // The whole input goes in one send, before any close of the input.
    if (!session.input.empty()) varimux.send(session.input);
    if (session.closesInput) varimux.closeInput();
    SessionEnd end;
    end.output = varimux.finish();
    end.errors = varimux.errors();
    end.status = varimux.exitCode();
    // Without run.log, end.log stays empty, so entries returns no entries.
    if (fs::exists(folder.path() / "run.log")) end.log = folder.read("run.log");
    return end;
}

SessionEnd runSession(const Session& session) {
    ScratchFolder folder;
    return runSession(session, folder);
}

}  // namespace e2e
