#include "driver/conversation_page.h"

#include <algorithm>

#include "diag/log.h"
#include "driver/log_entry.h"

namespace varimux {

namespace {

constexpr std::size_t stampWidth = 9;
constexpr std::size_t answerWidth = 8;
constexpr std::string_view afterTimes = "  ";
constexpr std::size_t timesWidth = stampWidth + 1 + answerWidth + afterTimes.size();
constexpr std::string_view bar = " | ";
// An entry's mark and the blank after it.
constexpr std::size_t markWidth = 2;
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

// What of text goes on a row of the columns: up to the last blank that fits, so words
// stay whole, a word wider than the row cut. The blank where a text wraps shows on neither
// row. The first bytes of the text, an entry's mark and its blank, break nowhere.
struct RowCut {
    std::size_t shown;
    std::size_t taken;
};
RowCut rowOf(std::string_view text, std::size_t columns, std::size_t unbroken) {
    const std::size_t fits = fitting(text, columns);
    if (fits == text.size()) return {fits, fits};
    if (text[fits] == ' ') return {fits, fits + 1};
    const std::size_t blank = text.substr(0, fits).find_last_of(' ');
    if (blank == std::string_view::npos || blank < std::max<std::size_t>(unbroken, 1))
        return {fits, fits};
    return {blank, blank + 1};
}

// The entry's text as it was written, the log's forms read back; the control bytes, the
// tab and the line ends too, as ^X, so nothing the peers sent can move the columns or
// reach the terminal as a command.
std::string shownText(std::string_view text, bool entry, std::uint64_t unshown) {
    std::string plain;
    for (char c : entry ? loggedText(text) : std::string(text)) {
        if (c == '\t' || c == '\n' || c == '\r') {
            plain += '^';
            plain += static_cast<char>(c + 0x40);
        } else {
            plain += c;
        }
    }
    std::string shown = visibleText(plain);
    if (unshown > 0) shown += " [" + std::to_string(unshown) + " more bytes not shown]";
    return shown;
}

std::string sideName(char mark) {
    return mark == clientMark ? "client" : "server";
}

// Which side waited for a reply of several lines, and for how long.
std::string exchangeText(const Exchange& exchange) {
    std::string text = sideName(exchange.askedBy) + " waited ";
    if (!exchange.pairedMs.empty()) {
        for (std::size_t i = 0; i < exchange.pairedMs.size(); ++i)
            text.append(i == 0 ? "+" : ", +").append(seconds(exchange.pairedMs[i]));
        return text + " for its " + std::to_string(exchange.askedLines) +
               " lines' replies, a line each, paired in order";
    }
    return text + "+" + seconds(exchange.firstMs) + " for the first of " +
           std::to_string(exchange.replyLines) + " lines, +" + seconds(exchange.lastMs) +
           " for the last";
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

void ConversationPage::rows(std::string_view stamp, std::string_view answer, Column column,
                            std::string_view text, Colour colour) {
    const std::size_t room = column == Column::whole    ? width
                             : column == Column::across ? 2 * columnWidth + bar.size()
                                                        : columnWidth;
    const RowCut first = rowOf(text, room, column == Column::whole ? 0 : markWidth);
    row(stamp, answer, column, text.substr(0, first.shown), colour, "");
    for (text.remove_prefix(first.taken); !text.empty();) {
        const RowCut next = rowOf(text, room - wrapIndent.size(), 0);
        row("", "", column, text.substr(0, next.shown), colour, wrapIndent);
        text.remove_prefix(next.taken);
    }
}

void ConversationPage::tell(const Exchange& exchange) {
    if (headed) rows("", "", Column::across, exchangeText(exchange), Colour::plain);
}

void ConversationPage::show(const PlacedLine& line, std::uint64_t unshown) {
    if (line.ended) tell(*line.ended);
    if (!headed || line.beginsRun) {
        if (headed) out.write("\n", Colour::plain);
        heading();
        headed = true;
    }
    const std::string text = shownText(line.text, line.elapsedMs.has_value(), unshown);
    const std::string stamp = line.elapsedMs ? seconds(*line.elapsedMs) : "";
    const std::string answer = line.answerMs ? seconds(*line.answerMs).insert(0, 1, '+') : "";
    rows(stamp, answer, line.column, text, line.colour);
}

}  // namespace varimux
