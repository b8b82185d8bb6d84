#include "rules/text_rebuild.h"

namespace varimux {

namespace {

thread_local std::string spareText;

// Empty, with room for at least size bytes. A buffer that must grow is taken anew at the
// exact size, since reserve would round a growing capacity up to twice the old one.
std::string& roomFor(std::size_t size) {
    spareText.clear();
    if (spareText.capacity() < size) {
        std::string().swap(spareText);
        spareText.reserve(size);
    }
    return spareText;
}

}  // namespace

TextRebuild::TextRebuild(std::string& text, std::size_t size, RuleWritten* written)
    : text(text), room(roomFor(size)) {
    if (written != nullptr) marks.emplace(*written);
}

void TextRebuild::keep(std::size_t begin, std::size_t end) {
    if (marks) marks->copy(begin, end, room.size());
    room.append(text, begin, end - begin);
}

void TextRebuild::add(std::string_view piece, bool writtenByRule) {
    if (marks && writtenByRule) marks->written(room.size(), room.size() + piece.size());
    room.append(piece);
}

void TextRebuild::finish() {
    if (marks) marks->finish();
    text.swap(room);
}

}  // namespace varimux
