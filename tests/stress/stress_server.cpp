/*
 * Acts as a sink server for the stress tests. It announces "ready <pid>", then reads stdin line by
 * line and hands each line to one Sink. The Sink acts on the command lines and counts every other
 * line into a Report. At the end of input the Report is written to <folder>/report.<pid>. A
 * "quit-after:" line exits at once, so that file is never written. stressServerCommand builds the
 * command line that starts this mode, and readyPid reads the pid back from the announcement.
 */
#include "stress_server.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "stress_data.h"
#include "varimux_session.h"

namespace {

// Emitted lines are gathered until a block reaches 64 KiB before it is written, so a large burst
// does not cost one write per line.
constexpr std::size_t emitBlock = 65536;

// The flush makes each block reach the pipe at once, rather than sit in stdio's buffer while the
// server waits for input.
void writeOut(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// atol gives 0 when no number follows the prefix. For "emit-seq:" that means emitting for ever.
long numberAfter(std::string_view line, std::string_view prefix) {
    return std::atol(std::string(line.substr(prefix.size())).c_str());
}

// Writes the lines that make(i) gives for i below count (for ever when count is 0), in
// blocks, then says so.
template <typename Make>
void emit(long count, Make make) {
    std::string block;
    // With count 0 this loop only ends when the process does.
    for (long i = 0; count == 0 || i < count; ++i) {
        block += make(i);
        block += '\n';
        if (block.size() >= emitBlock) {
            writeOut(block);
            block.clear();
        }
    }
    // The trailing "emitted" line tells the reader that the burst is complete, even when the last
    // block was empty.
    writeOut(block + "emitted\n");
}

// Holds the running Report for one server run. take dispatches each line by its prefix, and any
// line that matches no command is counted as data.
class Sink {
  public:
    Sink() { report.pid = static_cast<long>(::getpid()); }

    void take(std::string_view line) {
        // "n <number>" lines go only to the sequence check. They are counted neither in lines nor
        // in bytes nor in the hash.
        if (line.rfind("n ", 0) == 0) return sequence(numberAfter(line, "n "));
        if (line == "report") return writeOut(stress::formatReport(report) + "\n");
        if (line.rfind("quit-after:", 0) == 0) {
            writeOut(stress::formatReport(report) + "\n");
            std::this_thread::sleep_for(
                std::chrono::milliseconds(numberAfter(line, "quit-after:")));
            // The report goes to stdout first, then the delay passes, then the process exits. It
            // never returns to runStressServer, so no report file is left.
            std::exit(0);
        }
        if (line.rfind("emit-seq:", 0) == 0) {
            return emit(numberAfter(line, "emit-seq:"),
                        [](long i) { return "b " + std::to_string(i); });
        }
        if (line.rfind("emit-empty:", 0) == 0) {
            return emit(numberAfter(line, "emit-empty:"), [](long) { return std::string(); });
        }
        if (line.rfind("emit-big:", 0) == 0) {
            std::string big(static_cast<std::size_t>(numberAfter(line, "emit-big:")), '\0');
            for (std::size_t i = 0; i < big.size(); ++i)
                big[i] = static_cast<char>('a' + i % 26);
            // emit-big:N sends one line of N letters cycling a..z. For example, N=3 gives "abc".
            return emit(1, [&](long) { return big; });
        }
        if (line == "emit-binary") {
            return emit(256,
                        [](long i) { return stress::binaryLine(static_cast<unsigned char>(i)); });
        }
        // A line cut in two by the server's end, preceded by a whole one to wait for.
        if (line == "half") return writeOut("whole line\nhalf a li");
        ++report.lines;
        report.bytes += static_cast<long long>(line.size());
        // Each counted line is hashed followed by an LF. The hash therefore covers the data lines
        // as the server received them, with their separators.
        report.hash = stress::fingerprint("\n", stress::fingerprint(line, report.hash));
    }

    const stress::Report& result() const { return report; }

  private:
    // The first number sets first and starts intact as true. A later gap clears it for good. For
    // example, 5, 6, 8 gives first=5, sequenced=3, intact=false.
    void sequence(long number) {
        if (report.sequenced == 0) {
            report.first = number;
            report.intact = true;
        } else if (number != last + 1) {
            report.intact = false;
        }
        last = number;
        ++report.sequenced;
    }

    // The hash starts at fingerprint(""), the FNV-1a starting value, so a sink that counted
    // nothing reports the hash of no bytes.
    stress::Report report{0, 0, -1, false, 0, 0, stress::fingerprint("")};
    long last = 0;
};

}  // namespace

int runStressServer(int argc, char** argv) {
    // The report folder is the third argument, or the working folder when it is absent.
    const std::string folder = argc > 3 ? argv[3] : ".";
    // This line goes out before any input is read, so a client can wait for it to know that the
    // server is up.
    writeOut("ready " + std::to_string(::getpid()) + "\n");
    Sink sink;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    // getline returns -1 at end of input or on error, and either one ends the loop. The length it
    // returns keeps any embedded NULs in the line.
    for (ssize_t got; (got = ::getline(&buffer, &capacity, stdin)) > 0;) {
        std::string_view line(buffer, static_cast<std::size_t>(got));
        // Only the last line of the input can lack its LF.
        if (line.back() == '\n') line.remove_suffix(1);
        sink.take(line);
    }
    std::free(buffer);
    // The pid in the name keeps reports from several server processes sharing one folder apart.
    std::ofstream(folder + "/report." + std::to_string(::getpid()))
        << stress::formatReport(sink.result()) << "\n";
    return 0;
}

std::string stressServerCommand(const std::filesystem::path& folder) {
    return e2e::testServerProgram() + " --server stress " + folder.string();
}

long readyPid(const std::optional<std::string>& line) {
    if (!line || line->rfind("ready ", 0) != 0) return 0;
    // The 6 skips "ready ". atol yields 0 when no number follows.
    return std::atol(line->c_str() + 6);
}
