#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cancellable_write.h"
#include "platform/child_process.h"
#include "platform/handle.h"
#include "platform/priority.h"
#include "platform/pseudo_terminal.h"

namespace varimux::platform {

// A started child, or the system's reason it could not start (the process then empty).
struct SpawnedChild {
    std::error_code error;
    ChildProcess process;
    OwnedHandle stdoutRead;  // the child's stdout, and its stderr unless that is Varimux's
    // The child's stdin, ready to write: made before the child, so that a child starts
    // only with everything Varimux needs to serve it.
    std::shared_ptr<CancellableWrite> stdinWrite;
    // The system's reason when it would not give the child its priorities; the child
    // runs all the same.
    std::error_code priorityRefused;
    // The child's terminal, when it runs on one of its own: its output and stdinWrite are
    // that terminal's, whose writes go through it (ServerTerminal::writeInput).
    std::shared_ptr<ServerTerminal> terminal;
};

struct SpawnRequest {
    // The program file to start; empty: the system finds it in commandLine.
    std::string program;
    // Where each program splits its own command line (programSplitsItsCommandLine), the
    // line it gets; elsewhere the words it gets one by one, its name as written first.
    std::string commandLine;
    std::vector<std::string> arguments;
    std::string workingDirectory;  // empty: Varimux's own
    PriorityClass priorityClass = PriorityClass::normal;
    int threadPriority = threadPriorityNormal;
    // True: the child writes its diagnostics where Varimux writes its own, apart from the
    // lines it sends; false: into the pipe of its output, among them.
    bool ownStandardError = false;
    // True: the child runs on a terminal of its own, as the leader of its session, with
    // the terminal in place of the pipes (where pseudoTerminalsAvailable).
    bool ownTerminal = false;
};

// Starts the child without a console or terminal (in a session of its own on POSIX, a
// process group of its own on Windows), with pipes on its standard handles (or Varimux's
// standard error on its own, when asked) or the terminal it asked for, and nothing else
// of Varimux's inherited.
SpawnedChild spawnChild(const SpawnRequest& request);

// True where a program gets its command line as one text that it splits itself, and the
// system finds the program in a text it is given (Windows); false where it gets its words
// one by one (POSIX's exec).
extern const bool programSplitsItsCommandLine;

// The program file a name stands for, found where a start looks for it; empty: none.
std::string locateProgram(const std::string& name);

// Why a start cannot run what the name stands for although something is there, as a shell
// tells it (a folder, a file without execute permission); no error otherwise.
std::error_code programRefusal(const std::string& name);

// After a start of the program file failed for want of a file: the interpreter that its
// "#!" line names when it is missing, as a shell names it; empty otherwise.
std::string missingInterpreter(const std::string& program);

// No error for a folder a server can start in, or an empty name (Varimux's own);
// otherwise the system's reason, "not a directory" for a file.
std::error_code folderProblem(const std::string& name);

// Ending a program's file name, as the system's program search adds it.
extern const char* const executableSuffix;
// name made absolute against the current directory; empty on failure.
std::string fullPathName(const std::string& name);
// True for a file that could be a program; a folder is none.
bool programFileExists(const std::string& name);
bool isPathSeparator(char c);

}  // namespace varimux::platform
