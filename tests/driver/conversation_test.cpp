#include "driver/conversation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "diag/log.h"
#include "driver/conversation_page.h"
#include "driver/log_entry.h"

namespace varimux {
namespace {

// Every entry the log writes reads back as it was written, whatever its stamp and mark.
TEST(LogEntry, ReadsBackWhatTheLogWrites) {
    const std::uint32_t stamps[] = {0,    5,     999,
                                    1000, 65007, std::numeric_limits<std::uint32_t>::max()};
    for (std::uint32_t ms : stamps) {
        for (char mark :
             {clientMark, serverMark, eventMark, sentToServerMark, sentToClientMark, answerMark}) {
            for (std::string_view text : {"", "hello world", "a: > b"}) {
                std::string line = formatLogEntry(mark, text, ms);
                line.erase(line.find_last_not_of("\r\n") + 1);
                const std::optional<LogEntry> entry = parseLogEntry(line);
                ASSERT_TRUE(entry) << line;
                EXPECT_EQ(entry->elapsedMs, ms) << line;
                EXPECT_EQ(entry->mark, mark) << line;
                EXPECT_EQ(entry->text, text) << line;
            }
        }
    }
}

TEST(LogEntry, ALineThatIsNoEntryIsNone) {
    for (std::string_view line :
         {"", "hello", "1.00: > short milliseconds", ".005: > no seconds", "0.005:> no blank",
          "0.005: x unknown mark", "0.005: >no blank", "0.005: >", "-1.000: > signed",
          "4294967.296: > past 32 bits", "12345678.000: > eight digits", " 0.005: > indented"}) {
        EXPECT_FALSE(parseLogEntry(line)) << line;
    }
}

struct Placed {
    std::string line;
    Column column;
    Colour colour;
    std::optional<std::uint32_t> answerMs = std::nullopt;
    bool beginsRun = false;
};

// Each side's line answers the other side's last line of the same run; what Varimux sent
// stands with the side that got it, its answers with the side that asked.
TEST(Conversation, PlacesEachLineWithItsSideAndAnswerTime) {
    const Placed lines[] = {
        {"0.001: - Starting server: srv", Column::across, eventColour, {}, true},
        {"0.002: < ready", Column::server, clientBoundColour},
        {"0.003: { ready", Column::client, clientBoundColour},
        {"0.010: > hello", Column::client, serverBoundColour, 8},
        {"0.010: } bonjour", Column::server, serverBoundColour},
        {"0.012: > name", Column::client, serverBoundColour},
        {"0.012: = Varimux", Column::client, answerColour},
        {"0.020: < salut", Column::server, clientBoundColour, 8},
        {"0.021: < again", Column::server, clientBoundColour},
        {"0.021: = to the server", Column::server, answerColour},
        // Another thread's batch stamped before the line it follows answers nothing.
        {"0.019: > late", Column::client, serverBoundColour},
        {"0.030: > more", Column::client, serverBoundColour},
        // A rule's restart starts a server within the run, its clock going on.
        {"0.030: - Starting server: srv", Column::across, eventColour},
        {"0.030: < ready", Column::server, clientBoundColour, 0},
        {"garbage", Column::whole, Colour::plain},
        {"0.031: - Closing log", Column::across, eventColour},
        // A second run appended: nothing of the first is answered.
        {"0.000: - Starting server: srv", Column::across, eventColour, {}, true},
        {"0.004: < ready", Column::server, clientBoundColour},
    };
    Conversation conversation;
    for (const Placed& expected : lines) {
        const PlacedLine placed = conversation.place(expected.line);
        EXPECT_EQ(placed.column, expected.column) << expected.line;
        EXPECT_EQ(placed.colour, expected.colour) << expected.line;
        EXPECT_EQ(placed.answerMs, expected.answerMs) << expected.line;
        EXPECT_EQ(placed.beginsRun, expected.beginsRun) << expected.line;
        const std::size_t mark = expected.line.find(": ");
        EXPECT_EQ(placed.text,
                  mark == std::string::npos ? expected.line : expected.line.substr(mark + 2));
    }
}

// The page as text, each coloured piece in brackets with its colour's initial.
class RecordedPage final : public PageOutput {
  public:
    void write(std::string_view text, Colour colour) override {
        if (colour == Colour::plain) {
            page.append(text);
        } else {
            const char initial = colour == serverBoundColour   ? 'B'
                                 : colour == clientBoundColour ? 'R'
                                 : colour == answerColour      ? 'Y'
                                                               : 'G';
            page.append({'[', initial, ' '}).append(text).append("]");
        }
    }
    std::string page;
};

// Texts wider than their column wrap under their first row; control bytes and tabs show
// visibly; what the reader left out is told.
TEST(ConversationPage, WrapsEachColumnWithinTheWidth) {
    RecordedPage recorded;
    ConversationPage page(40, recorded);  // columns of 8, events over 19
    Conversation conversation;
    page.show(conversation.place("0.001: - Starting server: srv"), 0);
    page.show(conversation.place("0.002: > hello\tworld"), 0);
    page.show(conversation.place("1.250: < \xc3\xa9t\xc3\xa9\x1b[2J"), 3);
    page.show(conversation.place("junk"), 0);
    page.show(conversation.place("0.000: - Starting server: srv"), 0);
    EXPECT_EQ(recorded.page,
              "     time   answer  client   | server\n"
              "    0.001           [G - Starting server: ]\n"
              "                      [G srv]\n"
              "    0.002           [B > hello^] |\n"
              "                      [B Iworld] |\n"
              "    1.250   +1.248           | [R < \xc3\xa9t\xc3\xa9^[[]\n"
              "                             |   [R 2J [3 ]\n"
              "                             |   [R more b]\n"
              "                             |   [R ytes n]\n"
              "                             |   [R ot sho]\n"
              "                             |   [R wn]]\n"
              "junk\n"
              "\n"
              "     time   answer  client   | server\n"
              "    0.000           [G - Starting server: ]\n"
              "                      [G srv]\n");
}

}  // namespace
}  // namespace varimux
