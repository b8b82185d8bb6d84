#include "varimux_session.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/files.h"
#include "platform/io.h"
#include "platform/priority.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace varimux;

namespace {

constexpr auto patience = std::chrono::seconds(30);
std::string selfPath;

}  // namespace

void rememberSelf(const char* argv0) {
    selfPath = fs::absolute(argv0).string();
}

ScratchFolder::ScratchFolder() {
    std::random_device entropy;
    root = fs::temp_directory_path() / ("varimux-e2e-" + std::to_string(entropy()));
    fs::create_directories(root);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

fs::path ScratchFolder::write(const std::string& name, const std::string& contents) const {
    fs::path file = root / name;
    std::ofstream(file, std::ios::binary) << contents;
    return file;
}

std::string ScratchFolder::read(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::string testServerProgram() {
    return selfPath;
}

std::string testServerCommand(const std::string& mode) {
    return selfPath + " --server " + mode;
}

std::string asTranslationValue(const std::string& text) {
    std::string escaped;
    for (char c : text)
        escaped += c == '\\' ? std::string(2, c) : std::string(1, c);
    return escaped;
}

namespace {

// The length of the stamp "s.mmm: m " at the start of line, or 0 when there is none.
std::size_t stampLength(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
        ++i;
    bool seconds = i > 0;
    bool milliseconds = i + 4 <= line.size() && line[i] == '.' &&
                        std::all_of(line.begin() + i + 1, line.begin() + i + 4,
                                    [](unsigned char c) { return std::isdigit(c); });
    i += 4;
    bool rest = i + 4 <= line.size() && line.compare(i, 2, ": ") == 0 &&
                std::string_view("<>-").find(line[i + 2]) != std::string_view::npos &&
                line[i + 3] == ' ';
    return seconds && milliseconds && rest ? i + 4 : 0;
}

}  // namespace

std::vector<std::string> logEntries(const std::string& log, char mark) {
    std::vector<std::string> entries;
    bool continuesMine = false;
    for (std::size_t start = 0; start < log.size();) {
        std::size_t end = log.find("\r\n", start);
        if (end == std::string::npos) throw std::runtime_error("log entry without CR LF");
        std::string line = log.substr(start, end - start);
        start = end + 2;
        std::size_t stamp = stampLength(line);
        if (stamp == 0) {
            // A line of a multi-line entry carries no stamp of its own.
            if (continuesMine) entries.back() += "\n" + line;
            continue;
        }
        continuesMine = line[stamp - 2] == mark;
        if (continuesMine) entries.push_back(line.substr(stamp));
    }
    return entries;
}

VarimuxSession::VarimuxSession(const std::string& arguments, const fs::path& folder) {
    std::optional<platform::SpawnedChild> started =
        platform::spawnChild({std::string(VARIMUX_BINARY) + " " + arguments, folder.string(),
                              platform::currentPriorityClass(), platform::threadPriorityNormal});
    if (!started) throw std::runtime_error("varimux did not start");
    child = std::move(*started);
    reader = std::thread(&VarimuxSession::collect, this);
}

VarimuxSession::~VarimuxSession() {
    closeInput();
    finish();
}

void VarimuxSession::collect() {
    char buffer[65536];
    for (long got; (got = platform::readFile(child.stdoutRead.get(), buffer, sizeof buffer)) > 0;) {
        std::lock_guard<std::mutex> hold(lock);
        output.append(buffer, static_cast<std::size_t>(got));
        grew.notify_all();
    }
    std::lock_guard<std::mutex> hold(lock);
    ended = true;
    grew.notify_all();
}

void VarimuxSession::send(const std::string& bytes) {
    platform::writeAll(child.stdinWrite.get(), bytes);
}

void VarimuxSession::closeInput() {
    child.stdinWrite.reset();
}

std::string VarimuxSession::waitForOutput(const std::string& expected) {
    std::unique_lock<std::mutex> hold(lock);
    grew.wait_for(hold, patience, [&] { return ended || output.size() >= expected.size(); });
    return output;
}

std::string VarimuxSession::finish() {
    if (reader.joinable()) {
        if (child.process) {
            child.process.wait(60000);
            code = child.process.exitStatus().value_or(-1);
            child.process.release();
        }
        reader.join();
    }
    std::lock_guard<std::mutex> hold(lock);
    return output;
}

}  // namespace e2e
