/*
 * Chooses, for each table of keys, between Hyperscan and the automaton by the keys' count and
 * bytes. Hyperscan's library is loaded once, the first time a table needs it, and runKeyScanners
 * hands that choice on as a factory that each table's matcher goes through.
 */
#include "driver/key_scanner_factory.h"

#include <memory>

#include "platform/shared_library.h"
#include "rules/key_matcher.h"
#include "rules/key_scanner.h"

namespace varimux {

namespace {

// Sums the bytes of every rule's key: rules with keys "ab" and "cde" give {2, 5}.
KeySetSize sizeOf(const KeyMatcher& matcher) {
    KeySetSize size{matcher.ruleCount(), 0};
    for (std::size_t i = 0; i < size.keys; ++i)
        size.keyBytes += matcher.rule(i).key.size();
    return size;
}

}  // namespace

std::shared_ptr<const HyperscanFunctions> loadedHyperscan() {
    // A function-local static, so the lambda runs once, on the first call, and every later call
    // returns the same pointer, null included.
    static const std::shared_ptr<const HyperscanFunctions> loaded =
        []() -> std::shared_ptr<const HyperscanFunctions> {
        if (hyperscanLibraryName == nullptr) return nullptr;
        const platform::SharedLibrary library = platform::SharedLibrary::load(hyperscanLibraryName);
        if (!library) return nullptr;
        return findHyperscan([&library](const char* name) { return library.symbol(name); });
    }();
    return loaded;
}

KeyScannerEngine engineForKeys(KeySetSize size) {
    const bool compilesQuickly =
        size.keys <= mostKeysForHyperscan.keys && size.keyBytes <= mostKeysForHyperscan.keyBytes;
    return size.keys > 0 && compilesQuickly ? KeyScannerEngine::hyperscan
                                            : KeyScannerEngine::automaton;
}

KeyScannerFactory runKeyScanners() {
    return [](const KeyMatcher& matcher) {
        if (engineForKeys(sizeOf(matcher)) == KeyScannerEngine::automaton)
            return std::make_unique<KeyScanner>(matcher);
        return std::make_unique<KeyScanner>(matcher, loadedHyperscan());
    };
}

}  // namespace varimux
