#include "diag/tell_user.h"

#include "platform/io.h"
#include "platform/system_error.h"
#include "rules/text_utils.h"

namespace varimux {

void tellUser(std::string_view sentence) {
    std::string told = "varimux: ";
    told.append(sentence).push_back('\n');
    platform::writeAll(platform::standardError(), told);
}

std::string reasonText(std::error_code reason) {
    std::string text = trim(platform::systemErrorText(reason));
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace varimux
