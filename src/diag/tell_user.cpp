/*
 * Writes a sentence for the person running Varimux to standard error after a fixed prefix, and
 * turns a system error code into reason text that can sit inside such a sentence.
 */
#include "diag/tell_user.h"

#include <algorithm>
#include <array>

#include "platform/io.h"
#include "platform/system_error.h"
#include "rules/text_utils.h"

namespace varimux {

void tellUser(std::string_view sentence) {
    constexpr std::string_view prefix = "varimux: ";
    // Put together on the stack where it fits, so a run short of memory can still say why.
    std::array<char, 1024> room;
    // The strict less-than leaves room for the line end: a 1014-byte sentence gives 9 + 1014 + 1 =
    // 1024 bytes, exactly the array.
    if (prefix.size() + sentence.size() < room.size()) {
        char* end = std::copy(prefix.begin(), prefix.end(), room.data());
        end = std::copy(sentence.begin(), sentence.end(), end);
        *end++ = '\n';
        platform::writeAll(
            platform::standardError(),
            std::string_view(room.data(), static_cast<std::size_t>(end - room.data())));
        return;
    }
    // Longer sentences are built on the heap instead.
    std::string told(prefix);
    told.append(sentence).push_back('\n');
    platform::writeAll(platform::standardError(), told);
}

std::string reasonText(std::error_code reason) {
    // Trimming comes first so a full stop followed by trailing blanks is still the last character;
    // only one full stop is dropped.
    std::string text = trim(platform::systemErrorText(reason));
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace varimux
