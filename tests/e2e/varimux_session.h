#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"
#include "test_client.h"

namespace e2e {

using varimux::testing::ScratchFolder;

// Called once from main with argv[0], so the server command can name this binary.
void rememberSelf(const char* argv0);

// This binary's own path.
std::string testServerProgram();

// The command line that starts this test binary as the scripted server.
std::string testServerCommand(const std::string& mode = "echo");

// The text as a value of the translation file, which reads a backslash as the start of
// an escape: a Windows path keeps its separators when each is written twice.
std::string asTranslationValue(const std::string& text);

// The text as an entry of the log shows it: a backslash that would read as an escape
// (as in a Windows path's "\\root") doubled.
std::string asLogged(std::string_view text);

// The bytes as the scripted server's "emit:" command takes them: two hexadecimal digits each.
std::string asHex(std::string_view bytes);

// The texts of the log's entries with one mark, in file order; each entry's stamp and
// line end (the system's own) are checked on the way, and a line without a stamp throws.
std::vector<std::string> logEntries(const std::string& log, char mark);
// The entries with any of the marks, in file order, each as its mark, a blank and its text.
std::vector<std::string> markedLogEntries(const std::string& log, std::string_view marks);

// Varimux running as a real process with pipes on its standard input, output and error.
class VarimuxSession {
  public:
    // arguments: Varimux's command line after the program name, split at blanks (double
    // quotes keep blanks in a word).
    VarimuxSession(const std::string& arguments, const std::filesystem::path& folder);
    // The words after the program name, passed as they are.
    VarimuxSession(const std::vector<std::string>& arguments, const std::filesystem::path& folder);

    void send(const std::string& bytes);
    void closeInput();
    // A client that reads late, or that goes away: it stops reading and closes its end.
    void pauseReading() { client.pauseReading(); }
    void resumeReading() { client.resumeReading(); }
    void closeOutput() { client.closeOutput(); }
    // Waits until the client's side has received at least expected's length and
    // returns what arrived; generous timeouts only keep a broken run from hanging.
    std::string waitForOutput(const std::string& expected);
    // Waits until Varimux ends; returns everything it wrote to its standard output.
    std::string finish();
    // What Varimux wrote to its standard error so far.
    std::string errors() { return client.errors(); }
    int exitCode() const { return code; }
    std::uint32_t processId() const { return client.processId(); }

  private:
    varimux::testing::TestClient client;
    int code = -1;
};

// A run of the shape most tests share, as a row of a table: files in the folder, Varimux
// started with the options, the words and the scripted server in a mode, the client's
// input sent at once, and the run left to end by itself.
struct Session {
    // Split at blanks, as VarimuxSession splits its arguments.
    std::string options{};
    // After the options, each passed as it is.
    std::vector<std::string> words{};
    // The scripted server's mode; no server on the command line when empty.
    std::string server{};
    std::string input{};
    // As a client that has said everything; otherwise the input stays open to the end.
    bool closesInput = false;
    // Written to the folder first, as (name, contents).
    std::vector<std::pair<std::string, std::string>> files{};
};

// What the run left behind.
struct SessionEnd {
    std::string output;
    std::string errors;
    int status = -1;
    // run.log as the run left it; none when there is no such file.
    std::optional<std::string> log;

    // The log's entries with one mark (see logEntries); none without a log.
    std::vector<std::string> entries(char mark) const;
};

// Runs session in folder, which may hold more files the session needs.
SessionEnd runSession(const Session& session, const ScratchFolder& folder);
// The same in a folder of its own.
SessionEnd runSession(const Session& session);

}  // namespace e2e
