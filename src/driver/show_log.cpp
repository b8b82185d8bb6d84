#include "driver/show_log.h"

#include <cstdint>
#include <optional>
#include <string>

#include "diag/debug_console.h"
#include "diag/tell_user.h"
#include "driver/conversation_page.h"
#include "platform/console.h"
#include "platform/io.h"
#include "platform/terminal.h"
#include "relay/text_file.h"

namespace varimux {

namespace {

constexpr int exitOk = 0;
constexpr int exitUnreadable = 1;
constexpr int exitUsageError = 2;
constexpr const char* showUsage = "Usage: varimux --show logfile\n";

// A page that is not on a terminal has room for two columns of a usual line each.
constexpr std::size_t fixedWidth = 100;
// How much of an entry the page shows: a line of a log can be as long as the longest
// line a side sent, and the page is read by a person.
constexpr std::size_t keptOfLine = 4096;
// The rest of a longer line is read past in pieces of this size.
constexpr std::size_t skippedPiece = 65536;
// How much of the page is gathered before it is written.
constexpr std::size_t writtenPiece = 65536;

// Gathers the page and writes it in few calls: plain pieces together, and on a terminal
// each run of pieces of one colour in that colour.
class ScreenOutput final : public PageOutput {
  public:
    explicit ScreenOutput(bool coloured) : coloured(coloured) {}
    ~ScreenOutput() override { flush(); }

    void write(std::string_view text, Colour colour) override {
        if (coloured && colour != pendingColour) flush();
        pendingColour = colour;
        pending.append(text);
        if (pending.size() >= writtenPiece) flush();
    }

    void flush() {
        if (!pending.empty() && !gone) {
            gone = coloured ? !platform::writeDebugScreen(platform::standardOutput(), pending,
                                                          pendingColour)
                            : !platform::writeAll(platform::standardOutput(), pending);
        }
        pending.clear();
    }

    // True once nobody reads the page any more.
    bool abandoned() const { return gone; }

  private:
    const bool coloured;
    std::string pending;
    Colour pendingColour = Colour::plain;
    bool gone = false;
};

// The next line of the log without its line end, LF or CR LF whichever system wrote it,
// with at most keptOfLine bytes kept; gives how many bytes were left out, or none at
// the end of the file.
std::optional<std::uint64_t> nextLine(TextFile& log, std::string& line, std::string& skipped) {
    TextFile::Read read = log.readLine(line, keptOfLine);
    if (read == TextFile::Read::ended) return std::nullopt;
    std::uint64_t unshown = 0;
    bool endsInCr = !line.empty() && line.back() == '\r';
    while (read == TextFile::Read::cut) {
        read = log.readLine(skipped, skippedPiece);
        if (read == TextFile::Read::ended) break;
        unshown += skipped.size();
        if (!skipped.empty()) endsInCr = skipped.back() == '\r';
    }
    if (endsInCr) {
        if (unshown > 0) {
            --unshown;
        } else {
            line.pop_back();
        }
    }
    return unshown;
}

}  // namespace

int showLog(const std::vector<std::string>& operands) {
    if (operands.size() != 1) {
        tellUser("--show needs the one log to show.");
        platform::writeAll(platform::standardError(), showUsage);
        return exitUsageError;
    }
    TextFile log;
    if (std::error_code failed = log.open(operands[0])) {
        tellUser("the log " + operands[0] + " cannot be read (" + reasonText(failed) + ").");
        return exitUnreadable;
    }
    platform::ignoreBrokenPipes();
    const std::optional<std::size_t> terminal =
        platform::terminalColumns(platform::standardOutput());
    ScreenOutput screen(terminal && !colourRefused());
    ConversationPage page(terminal && *terminal > 0 ? *terminal : fixedWidth, screen);
    Conversation conversation;
    std::string line, skipped;
    while (std::optional<std::uint64_t> unshown = nextLine(log, line, skipped)) {
        page.show(conversation.place(line), *unshown);
        // Nobody reads the page: the rest of the log need not be read.
        if (screen.abandoned()) break;
    }
    return exitOk;
}

}  // namespace varimux
