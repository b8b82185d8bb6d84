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

// What the log escaped reads back as the bytes the side sent.
TEST(LogEntry, ReadsBackTheTextAnEntryWasWrittenFrom) {
    for (std::string_view text :
         {"plain", "a\\b", "\\n as text", "\x1b[?2004l42", "&\"Quit\\n\"", "tab\there",
          "line\rend\nnext", "\\\x01", "\\x41", "ends in \\", "\x7f\\\\"}) {
        std::string line = formatLogEntry(serverMark, text, 5);
        line.erase(line.find_last_not_of("\r\n") + 1);
        EXPECT_EQ(loggedText(parseLogEntry(line)->text), text) << line;
    }
    // A log of an older Varimux wrote its texts as they came.
    EXPECT_EQ(loggedText("C:\\dir\\x.txt \\q \\xZZ"), "C:\\dir\\x.txt \\q \\xZZ");
}

struct Placed {
    std::string line;
    Column column;
    Colour colour;
    std::optional<std::uint32_t> answerMs = std::nullopt;
    bool beginsRun = false;
    // The reply this line ends: who asked, its first and last figures, the paired ones.
    std::optional<Exchange> ended = std::nullopt;
};

// Each side's line answers the other side's last line of the same run, every line of a
// reply counting from it; lines sent ahead that got one line each are paired in order;
// what Varimux sent stands with the side that got it, its answers with the side that asked.
TEST(Conversation, PlacesEachLineWithItsSideAndAnswerTime) {
    const Placed lines[] = {
        {"0.001: - Starting server: srv", Column::across, eventColour, {}, true},
        {"0.002: < ready", Column::server, clientBoundColour},
        {"0.003: { ready", Column::client, clientBoundColour},
        {"0.010: > hello", Column::client, serverBoundColour, 8},
        {"0.010: } bonjour", Column::server, serverBoundColour},
        {"0.012: > name", Column::client, serverBoundColour, 10},
        {"0.012: = Varimux", Column::client, answerColour},
        // The server waited for the client's two lines; each got a line back.
        {"0.020: < salut", Column::server, clientBoundColour, 8, false,
         Exchange{serverMark, 1, 2, 8, 10, {}}},
        {"0.021: < again", Column::server, clientBoundColour, 9},
        {"0.021: = to the server", Column::server, answerColour},
        // Another thread's batch stamped before the line it follows answers nothing.
        {"0.019: > late",
         Column::client,
         serverBoundColour,
         {},
         false,
         Exchange{clientMark, 2, 2, 8, 9, {10, 9}}},
        {"0.030: > more", Column::client, serverBoundColour, 9},
        // A rule's restart starts a server within the run, its clock going on.
        {"0.030: - Starting server: srv", Column::across, eventColour},
        {"0.030: < ready", Column::server, clientBoundColour, 0, false,
         Exchange{serverMark, 2, 2, 0, 9, {0, 9}}},
        {"garbage", Column::whole, Colour::plain},
        {"0.031: - Closing log", Column::across, eventColour},
        // A second run appended: nothing of the first is answered.
        {"0.000: - Starting server: srv", Column::across, eventColour, {}, true},
        {"0.004: < ready", Column::server, clientBoundColour},
        {"0.005: > go", Column::client, serverBoundColour, 1},
        {"0.009: < info", Column::server, clientBoundColour, 4},
        {"0.180: < bestmove", Column::server, clientBoundColour, 175},
    };
    Conversation conversation;
    for (const Placed& expected : lines) {
        const PlacedLine placed = conversation.place(expected.line);
        EXPECT_EQ(placed.column, expected.column) << expected.line;
        EXPECT_EQ(placed.colour, expected.colour) << expected.line;
        EXPECT_EQ(placed.answerMs, expected.answerMs) << expected.line;
        EXPECT_EQ(placed.beginsRun, expected.beginsRun) << expected.line;
        EXPECT_EQ(placed.ended, expected.ended) << expected.line;
        const std::size_t mark = expected.line.find(": ");
        EXPECT_EQ(placed.text,
                  mark == std::string::npos ? expected.line : expected.line.substr(mark + 2));
    }
    // The page's end ends the reply still open.
    EXPECT_EQ(conversation.finish(), (Exchange{clientMark, 1, 2, 4, 175, {}}));
    EXPECT_EQ(conversation.finish(), std::nullopt);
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

// Texts wider than their column wrap under their first row at a blank, a word wider than
// the row cut; control bytes, tabs and line ends show as ^X, the log's escapes read back
// first; what the reader left out is told; a reply of several lines is summed up.
TEST(ConversationPage, WrapsEachColumnWithinTheWidth) {
    RecordedPage recorded;
    ConversationPage page(40, recorded);  // columns of 8, events over 19
    Conversation conversation;
    const std::pair<const char*, std::uint64_t> lines[] = {
        {"0.001: - Starting server: srv", 0},
        {"0.002: > hello\tworld", 0},
        {"1.250: < \xc3\xa9t\xc3\xa9\x1b[2J", 3},
        {"1.300: < a\\x1b\\\\ \\n", 0},
        {"junk", 0},
    };
    for (const auto& [line, unshown] : lines)
        page.show(conversation.place(line), unshown);
    page.show(conversation.place("0.000: - Starting server: srv"), 0);
    EXPECT_EQ(recorded.page,
              "     time   answer  client   | server\n"
              "    0.001           [G - Starting server:]\n"
              "                      [G srv]\n"
              "    0.002           [B > hello^] |\n"
              "                      [B Iworld] |\n"
              "    1.250   +1.248           | [R < \xc3\xa9t\xc3\xa9^[[]\n"
              "                             |   [R 2J [3]\n"
              "                             |   [R more]\n"
              "                             |   [R bytes]\n"
              "                             |   [R not]\n"
              "                             |   [R shown]]\n"
              "    1.300   +1.298           | [R < a^[\\]\n"
              "                             |   [R ^J]\n"
              "junk\n"
              "                    client waited\n"
              "                      +1.248 for the\n"
              "                      first of 2 lines,\n"
              "                      +1.298 for the\n"
              "                      last\n"
              "\n"
              "     time   answer  client   | server\n"
              "    0.000           [G - Starting server:]\n"
              "                      [G srv]\n");
}

}  // namespace
}  // namespace varimux
