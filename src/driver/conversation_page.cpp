#include "driver/conversation_page.h"

#include <algorithm>

namespace varimux {

namespace {

constexpr std::size_t stampWidth = 9;
constexpr std::size_t answerWidth = 8;
constexpr std::string_view afterTimes = "  ";
constexpr std::size_t timesWidth = stampWidth + 1 + answerWidth + afterTimes.size();
constexpr std::string_view bar = " | ";
// Before the rows a wrapped text goes on in, so its first row stands out.
constexpr std::string_view wrapIndent = "  ";

std::string seconds(std::uint32_t ms) {
    std::string text = std::to_string(ms / 1000) + ".";
    text += static_cast<char>('0' + ms / 100 % 10);
    text += static_cast<char>('0' + ms / 10 % 10);
    text += static_cast<char>('0' + ms % 10);
    return text;
}

std::string alignedRight(std::string_view text, std::size_t width) {
    std::string aligned(width > text.size() ? width - text.size() : 0, ' ');
    return aligned.append(text);
}

// A UTF-8 character takes one column of the screen; the bytes after its first take none.
bool continuesCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t columnsOf(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !continuesCharacter(c); }));
}

// How many bytes at the start of text fill at most the columns, ending between characters.
std::size_t fitting(std::string_view text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        if (continuesCharacter(text[at])) continue;
        if (used == columns) break;
        ++used;
    }
    return at;
}

// A tab would move the columns, so it is shown as the other control bytes are.
std::string shownText(std::string_view text, std::uint64_t unshown) {
    std::string shown;
    for (char c : visibleText(text))
        shown += c == '\t' ? std::string_view("^I") : std::string_view(&c, 1);
    if (unshown > 0) shown += " [" + std::to_string(unshown) + " more bytes not shown]";
    return shown;
}

}  // namespace

ConversationPage::ConversationPage(std::size_t width, PageOutput& out)
    : width(std::max(width, minimumWidth)),
      columnWidth((this->width - timesWidth - bar.size()) / 2),
      out(out) {}

void ConversationPage::heading() {
    std::string text = alignedRight("time", stampWidth) + " " +
                       alignedRight("answer", answerWidth) + std::string(afterTimes) + "client";
    text.append(timesWidth + columnWidth - text.size(), ' ').append(bar).append("server\n");
    out.write(text, Colour::plain);
}

void ConversationPage::row(std::string_view stamp, std::string_view answer, Column column,
                           std::string_view text, Colour colour, std::string_view indent) {
    std::string before;
    if (column != Column::whole) {
        before = alignedRight(stamp, stampWidth) + " " + alignedRight(answer, answerWidth);
        before += afterTimes;
    }
    if (column == Column::server) before.append(columnWidth, ' ').append(bar);
    out.write(before.append(indent), Colour::plain);
    out.write(text, colour);
    std::string after;
    if (column == Column::client) {
        after.append(columnWidth - indent.size() - columnsOf(text), ' ');
        after += bar.substr(0, 2);
    }
    out.write(after + "\n", Colour::plain);
}

void ConversationPage::show(const PlacedLine& line, std::uint64_t unshown) {
    if (!headed || line.beginsRun) {
        if (headed) out.write("\n", Colour::plain);
        heading();
        headed = true;
    }
    const std::size_t room = line.column == Column::whole    ? width
                             : line.column == Column::across ? 2 * columnWidth + bar.size()
                                                             : columnWidth;
    const std::string text = shownText(line.text, unshown);
    const std::string stamp = line.elapsedMs ? seconds(*line.elapsedMs) : "";
    const std::string answer = line.answerMs ? seconds(*line.answerMs).insert(0, 1, '+') : "";
    std::string_view rest = text;
    std::size_t first = fitting(rest, room);
    row(stamp, answer, line.column, rest.substr(0, first), line.colour, "");
    for (rest.remove_prefix(first); !rest.empty();) {
        const std::size_t next = fitting(rest, room - wrapIndent.size());
        row("", "", line.column, rest.substr(0, next), line.colour, wrapIndent);
        rest.remove_prefix(next);
    }
}

}  // namespace varimux
