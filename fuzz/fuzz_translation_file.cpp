#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "rules/translation_file.h"
#include "rules/value_readers.h"

namespace {

void checkTable(const varimux::TranslationTable& table) {
    if (table.matcher() == nullptr) std::abort();
    for (const auto& pair : table) {
        if (pair.first.empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const varimux::TranslationRules rules = varimux::parseTranslationText(bytes);
    checkTable(rules.client2Server);
    checkTable(rules.server2Client);
    checkTable(rules.client2Client);
    checkTable(rules.server2Server);

    // Every warning names a line the file has, in file order, and a line that ends the
    // loading is the last one warned about.
    const std::size_t lines =
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    std::size_t previous = 0;
    for (const varimux::LoadWarning& warning : rules.warnings) {
        if (warning.line == 0 || warning.line > lines || warning.line < previous) std::abort();
        if (warning.text.empty()) std::abort();
        previous = warning.line;
    }

    // Decoding works in place and must never grow the text.
    std::string buffer(bytes);
    const std::size_t length = std::strlen(buffer.c_str());
    if (std::strlen(varimux::decodeEscapes(buffer.data())) > length) std::abort();
    return 0;
}
