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

// Sixteen bytes at a time: most texts hold no byte that needs care, and this is the one
// pass over them. The compiler's vector types work on every processor it builds for.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Of sixteen bytes, those that need care; passing: a control byte let through as well as
// the tab.
Bytes16 careIn(const unsigned char* bytes, unsigned char passing) {
    Bytes16 v;
    std::memcpy(&v, bytes, sizeof v);
    return ((v < 0x20) & (v != '\t') & (v != passing)) | (v == 0x7f) | (v == '\\');
}

bool any(Bytes16 marks) {
    std::uint64_t halves[2];
    std::memcpy(halves, &marks, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

bool anyNeedsCare(const unsigned char* bytes, unsigned char passing = '\t') {
    return any(careIn(bytes, passing));
}

// How many bytes at the start of text are copied as they are.
std::size_t plainPrefix(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at + 16 <= text.size() && !anyNeedsCare(bytes + at))
        at += 16;
    // The last sixteen bytes at once, over some already seen, instead of one by one.
    if (at + 16 > text.size() && text.size() >= 16 && !anyNeedsCare(bytes + text.size() - 16))
        return text.size();
    while (at < text.size() && !needsCare(bytes[at]))
        ++at;
    return at;
}

// True when no byte of lines but their LFs needs care: each line is its entry's text as it is.
bool plainLines(std::string_view lines) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(lines.data());
    std::size_t at = 0;
    // Four at a time, so the one branch comes every 64 bytes.
    for (; at + 64 <= lines.size(); at += 64) {
        if (any(careIn(bytes + at, '\n') | careIn(bytes + at + 16, '\n') |
                careIn(bytes + at + 32, '\n') | careIn(bytes + at + 48, '\n')))
            return false;
    }
    for (; at + 16 <= lines.size(); at += 16) {
        if (anyNeedsCare(bytes + at, '\n')) return false;
    }
    for (; at < lines.size(); ++at) {
        if (bytes[at] != '\n' && needsCare(bytes[at])) return false;
    }
    return true;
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

std::string_view withoutOwnLineEnd(std::string_view text) {
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
        return text.substr(0, text.size() - 2);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
}

void appendHead(std::string& out, const LogStamp& stamp, char mark) {
    out.append(stamp.text());
    out += mark;
    out += ' ';
}

}  // namespace

// By hand: the log stamps every read, and snprintf would cost more than a short entry.
LogStamp::LogStamp(std::uint32_t elapsedMs) {
    char* const end = chars + sizeof chars;
    char* at = end;
    *--at = ' ';
    *--at = ':';
    std::uint32_t ms = elapsedMs % 1000;
    for (int i = 0; i < 3; ++i, ms /= 10)
        *--at = static_cast<char>('0' + ms % 10);
    *--at = '.';
    std::uint32_t seconds = elapsedMs / 1000;
    do {
        *--at = static_cast<char>('0' + seconds % 10);
        seconds /= 10;
    } while (seconds != 0);
    first = static_cast<unsigned char>(at - chars);
}

void appendLogEntry(std::string& out, const LogStamp& stamp, char mark, std::string_view text) {
    appendHead(out, stamp, mark);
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

void appendLogEntry(std::string& out, char mark, std::string_view text, std::uint32_t elapsedMs) {
    appendLogEntry(out, LogStamp(elapsedMs), mark, text);
}

void appendLineEntries(std::string& out, const LogStamp& stamp, std::string_view marks,
                       std::string_view lines) {
    if (marks.empty()) return;
    // One pass over all the lines tells whether any of them needs a form; most reads hold
    // none, and then each line is copied as it is.
    const bool plain = plainLines(lines);
    for (std::size_t at = 0; at < lines.size();) {
        std::size_t end = lines.find('\n', at);
        if (end == std::string_view::npos) end = lines.size();
        const std::string_view line = lines.substr(at, end - at);
        const std::size_t first = out.size();
        if (plain) {
            appendHead(out, stamp, marks.front());
            out.append(line);
            out += entryEnd;
        } else {
            appendLogEntry(out, stamp, marks.front(), line);
        }
        // The other marks' entries differ from the first in the mark alone.
        const std::size_t entry = out.size() - first;
        for (char mark : marks.substr(1)) {
            out.append(out, first, entry);
            out[out.size() - entry + stamp.text().size()] = mark;
        }
        at = end + 1;
    }
}

std::string formatLogEntry(char mark, std::string_view text, std::uint32_t elapsedMs) {
    std::string entry;
    appendLogEntry(entry, mark, text, elapsedMs);
    return entry;
}

}  // namespace varimux
