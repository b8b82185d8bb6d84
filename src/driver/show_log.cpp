#include "driver/show_log.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "diag/debug_console.h"
#include "diag/tell_user.h"
#include "driver/conversation_page.h"
#include "driver/log_lines.h"
#include "driver/usage.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/io.h"
#include "platform/terminal.h"

namespace varimux {

namespace {

constexpr int exitOk = 0;
constexpr int exitUnreadable = 1;
constexpr int exitUsageError = 2;
constexpr const char* showUsage = "Usage: varimux --show [--follow] logfile\n";

// The width of a terminal nobody asked, as programs that lay out text take it.
constexpr std::size_t usualWidth = 80;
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

// COLUMNS, as a shell sets it, wins over the terminal's own width: the page may be meant
// for another screen, or for a pager.
std::size_t pageWidth(std::optional<std::size_t> terminal) {
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const unsigned long width = std::strtoul(columns, &end, 10);
        if (end != columns && *end == '\0' && width > 0 && width < 100000) return width;
    }
    return terminal && *terminal > 0 ? *terminal : usualWidth;
}

}  // namespace

int showLog(const std::vector<std::string>& operands, bool follow,
            std::chrono::milliseconds period) {
    if (operands.size() != 1) {
        tellUser("--show needs the one log to show.");
        platform::writeAll(platform::standardError(), std::string(showUsage) + helpPointer);
        return exitUsageError;
    }
    LogLines log;
    if (std::error_code failed = log.open(operands[0])) {
        tellUser("the log " + operands[0] + " cannot be read (" + reasonText(failed) + ").");
        return exitUnreadable;
    }
    platform::ignoreBrokenPipes();
    const std::optional<std::size_t> terminal =
        platform::terminalColumns(platform::standardOutput());
    ScreenOutput screen(terminal && !colourRefused());
    ConversationPage page(pageWidth(terminal), screen);
    Conversation conversation;
    std::string line;
    std::uint64_t unshown = 0;
    for (;;) {
        // Nobody reads the page: the rest of the log need not be read.
        while (!screen.abandoned() && log.next(line, unshown, !follow))
            page.show(conversation.place(line), unshown);
        if (!follow || screen.abandoned()) break;
        screen.flush();
        platform::sleepFor(period);
    }
    if (std::optional<Exchange> ended = conversation.finish()) page.tell(*ended);
    return exitOk;
}

}  // namespace varimux
