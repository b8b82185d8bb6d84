#include "diag/log_entry.h"

#include <cstring>

#include "platform/files.h"

namespace varimux {

namespace {

// Read once: the line end is the same for every entry.
const std::string_view entryEnd = platform::textLineEnd;

// A byte the file cannot show as it is inside an entry: control bytes but the tab.
bool shownAsForm(unsigned char byte) {
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
}

// A byte the text cannot simply be copied past: one shown as a form, or a backslash,
// which may have to be doubled.
bool needsCare(unsigned char byte) {
    return shownAsForm(byte) || byte == '\\';
}

// Bytes with the top bit set where a byte of word may be below 0x20, 0x7f or a
// backslash; zero when none is. Whole words at a time: most texts hold no such byte,
// and this is the one pass over them.
std::uint64_t mayNeedCare(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t tops = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t w) { return (w - ones) & ~w; };
    const std::uint64_t below0x20 = (word - ones * 0x20) & ~word;
    return (below0x20 | hasZero(word ^ (ones * 0x7f)) | hasZero(word ^ (ones * '\\'))) & tops;
}

// How many bytes at the start of text are copied as they are.
std::size_t plainPrefix(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if (mayNeedCare(word) == 0) continue;
        // A tab, or a byte of a multibyte character, can raise the alarm too.
        for (std::size_t i = at; i < at + 8; ++i) {
            if (needsCare(bytes[i])) return i;
        }
    }
    while (at < text.size() && !needsCare(bytes[at]))
        ++at;
    return at;
}

void appendForm(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    if (byte == '\n') {
        out += "\\n";
    } else if (byte == '\r') {
        out += "\\r";
    } else {
        const char form[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xf]};
        out.append(form, sizeof form);
    }
}

bool readsAsForm(unsigned char next) {
    return next == 'n' || next == 'r' || next == 'x' || next == '\\' || shownAsForm(next);
}

// "s.mmm: m " by hand and in one append: the log stamps every line, and snprintf would
// cost more than the rest of the entry.
void appendStamp(std::string& out, char mark, std::uint32_t elapsedMs) {
    char stamp[20];
    char* const end = stamp + sizeof stamp;
    char* first = end;
    *--first = ' ';
    *--first = mark;
    *--first = ' ';
    *--first = ':';
    std::uint32_t ms = elapsedMs % 1000;
    for (int i = 0; i < 3; ++i, ms /= 10)
        *--first = static_cast<char>('0' + ms % 10);
    *--first = '.';
    std::uint32_t seconds = elapsedMs / 1000;
    do {
        *--first = static_cast<char>('0' + seconds % 10);
        seconds /= 10;
    } while (seconds != 0);
    out.append(first, end);
}

std::string_view withoutOwnLineEnd(std::string_view text) {
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
        return text.substr(0, text.size() - 2);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
}

}  // namespace

void appendLogEntry(std::string& out, char mark, std::string_view text, std::uint32_t elapsedMs) {
    appendStamp(out, mark, elapsedMs);
    std::string_view rest = withoutOwnLineEnd(text);
    for (;;) {
        const std::size_t plain = plainPrefix(rest);
        out.append(rest.data(), plain);
        if (plain == rest.size()) break;
        const auto byte = static_cast<unsigned char>(rest[plain]);
        rest.remove_prefix(plain + 1);
        if (byte != '\\') {
            appendForm(out, byte);
        } else {
            out += '\\';
            if (!rest.empty() && readsAsForm(static_cast<unsigned char>(rest.front()))) out += '\\';
        }
    }
    out += entryEnd;
}

std::string formatLogEntry(char mark, std::string_view text, std::uint32_t elapsedMs) {
    std::string entry;
    appendLogEntry(entry, mark, text, elapsedMs);
    return entry;
}

}  // namespace varimux
