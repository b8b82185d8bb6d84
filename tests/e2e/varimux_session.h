#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace e2e {

// A scratch folder of the test's own, removed with it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return root; }
    std::filesystem::path write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;

  private:
    std::filesystem::path root;
};

// Called once from main with argv[0], so the server command can name this binary.
void rememberSelf(const char* argv0);

// This binary's own path.
std::string testServerProgram();

// The command line that starts this test binary as the scripted server.
std::string testServerCommand(const std::string& mode = "echo");

// The text as a value of the translation file, which reads a backslash as the start of
// an escape: a Windows path keeps its separators when each is written twice.
std::string asTranslationValue(const std::string& text);

// The texts of the log's entries with one mark, in file order; each entry's stamp and
// CR LF are checked on the way.
std::vector<std::string> logEntries(const std::string& log, char mark);

// Varimux running as a real process with pipes on its standard input and output.
class VarimuxSession {
  public:
    // arguments: Varimux's command line after the program name.
    VarimuxSession(const std::string& arguments, const std::filesystem::path& folder);
    ~VarimuxSession();

    void send(const std::string& bytes);
    void closeInput();
    // Waits until the client's side has received at least expected's length and
    // returns what arrived; generous timeouts only keep a broken run from hanging.
    std::string waitForOutput(const std::string& expected);
    // Waits until Varimux ends; returns everything it wrote.
    std::string finish();
    int exitCode() const { return code; }
    std::uint32_t processId() const { return child.process.processId().value; }

  private:
    void collect();

    varimux::platform::SpawnedChild child;
    std::thread reader;
    std::mutex lock;
    std::condition_variable grew;
    std::string output;
    bool ended = false;
    int code = -1;
};

}  // namespace e2e
