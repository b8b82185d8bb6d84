// The scanner of builds with Hyperscan: a literal database over the keys whose scans stop
// at the first match, and the automaton for whatever Hyperscan cannot do, a system
// without its library included.
// Hyperscan's functions come from a library the driver loaded and looked up.

#include <hs/hs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <optional>
#include <vector>

#include "rules/key_lines.h"
#include "rules/key_scanner.h"

namespace varimux {

struct HyperscanFunctions {
    decltype(&hs_compile_lit_multi) compileLiterals;
    decltype(&hs_free_compile_error) freeCompileError;
    decltype(&hs_free_database) freeDatabase;
    decltype(&hs_alloc_scratch) allocScratch;
    decltype(&hs_free_scratch) freeScratch;
    decltype(&hs_scan) scan;
};

const char* const hyperscanLibraryName = VARIMUX_HS_LIBRARY_NAME;

namespace {

constexpr std::size_t npos = std::string_view::npos;

// hs_scan takes the length as an unsigned int.
constexpr std::size_t longestScan = std::numeric_limits<unsigned int>::max();

template <typename Function>
bool find(const SymbolLookup& symbol, const char* name, Function& function) {
    function = reinterpret_cast<Function>(symbol(name));
    return function != nullptr;
}

// Serials tell databases apart where addresses cannot: a new database may take a freed
// one's address. 0 is never given out.
std::atomic<std::uint64_t> nextSerial{1};

// One scratch space per thread, grown for every database the thread scans. Growing checks
// the database each time, so the space remembers the last few it was grown for.
class ThreadScratch {
  public:
    ThreadScratch() = default;
    ThreadScratch(const ThreadScratch&) = delete;
    ThreadScratch& operator=(const ThreadScratch&) = delete;
    ~ThreadScratch() {
        if (space != nullptr) library->freeScratch(space);
    }

    // Null when the space cannot be had.
    hs_scratch_t* fitting(const std::shared_ptr<const HyperscanFunctions>& hyperscan,
                          const hs_database_t* database, std::uint64_t serial) {
        if (std::find(fitted.begin(), fitted.end(), serial) != fitted.end()) return space;
        // Kept for freeing the space at the thread's end, when the scanners may be gone.
        if (library == nullptr) library = hyperscan;
        if (hyperscan->allocScratch(database, &space) != HS_SUCCESS) return nullptr;
        fitted[nextSlot] = serial;
        nextSlot = (nextSlot + 1) % fitted.size();
        return space;
    }

  private:
    std::shared_ptr<const HyperscanFunctions> library;
    hs_scratch_t* space = nullptr;
    std::array<std::uint64_t, 4> fitted{};
    std::size_t nextSlot = 0;
};

thread_local ThreadScratch threadScratch;

int stopAtFirstMatch(unsigned int, unsigned long long, unsigned long long to, unsigned int,
                     void* context) {
    *static_cast<unsigned long long*>(context) = to;
    return 1;
}

// The end of one key occurrence, whichever Hyperscan meets first; npos when no key
// occurs; nothing when Hyperscan could not scan.
std::optional<std::size_t> someKeyEnd(const std::shared_ptr<const HyperscanFunctions>& hyperscan,
                                      const hs_database_t* database, std::uint64_t serial,
                                      std::string_view text) {
    // Keys are never empty; and an empty text may come without an address.
    if (text.empty()) return npos;
    if (text.size() > longestScan) return std::nullopt;
    hs_scratch_t* scratch = threadScratch.fitting(hyperscan, database, serial);
    if (scratch == nullptr) return std::nullopt;
    unsigned long long end = 0;
    switch (hyperscan->scan(database, text.data(), static_cast<unsigned int>(text.size()), 0,
                            scratch, stopAtFirstMatch, &end)) {
        case HS_SUCCESS:
            return npos;
        case HS_SCAN_TERMINATED:
            return static_cast<std::size_t>(end);
        default:
            return std::nullopt;
    }
}

// Null when Hyperscan cannot serve these keys. Only whether a key occurs, and where the
// first ends, matters here, so one match per key is all a scan needs.
hs_database_t* compileKeys(const HyperscanFunctions& hyperscan, const KeyMatcher& matcher) {
    const std::size_t count = matcher.ruleCount();
    if (count == 0 || count > std::numeric_limits<unsigned int>::max()) return nullptr;
    std::vector<const char*> keys(count);
    std::vector<std::size_t> lengths(count);
    std::vector<unsigned int> ids(count);
    const std::vector<unsigned int> flags(count, HS_FLAG_SINGLEMATCH);
    for (std::size_t i = 0; i < count; ++i) {
        keys[i] = matcher.rule(i).key.data();
        lengths[i] = matcher.rule(i).key.size();
        ids[i] = static_cast<unsigned int>(i);
    }
    hs_database_t* database = nullptr;
    hs_compile_error_t* error = nullptr;
    // Literals, not expressions: keys may hold any byte, NUL and regex syntax included.
    if (hyperscan.compileLiterals(keys.data(), flags.data(), ids.data(), lengths.data(),
                                  static_cast<unsigned int>(count), HS_MODE_BLOCK, nullptr,
                                  &database, &error) != HS_SUCCESS) {
        hyperscan.freeCompileError(error);
        return nullptr;
    }
    return database;
}

}  // namespace

std::shared_ptr<const HyperscanFunctions> findHyperscan(const SymbolLookup& symbol) {
    HyperscanFunctions functions{};
    decltype(&hs_valid_platform) validPlatform = nullptr;
    // Hyperscan needs SSSE3 at least, which it checks itself.
    if (find(symbol, "hs_valid_platform", validPlatform) && validPlatform() == HS_SUCCESS &&
        find(symbol, "hs_compile_lit_multi", functions.compileLiterals) &&
        find(symbol, "hs_free_compile_error", functions.freeCompileError) &&
        find(symbol, "hs_free_database", functions.freeDatabase) &&
        find(symbol, "hs_alloc_scratch", functions.allocScratch) &&
        find(symbol, "hs_free_scratch", functions.freeScratch) &&
        find(symbol, "hs_scan", functions.scan)) {
        return std::make_shared<const HyperscanFunctions>(functions);
    }
    return nullptr;
}

KeyScanner::KeyScanner(const KeyMatcher& matcher) : matcher(matcher) {}

KeyScanner::KeyScanner(const KeyMatcher& matcher,
                       std::shared_ptr<const HyperscanFunctions> hyperscan)
    : matcher(matcher) {
    // A table without keys has nothing to scan for.
    if (hyperscan == nullptr || matcher.ruleCount() == 0) return;
    database = compileKeys(*hyperscan, matcher);
    if (database == nullptr) return;
    this->hyperscan = std::move(hyperscan);
    serial = nextSerial.fetch_add(1, std::memory_order_relaxed);
}

KeyScanner::~KeyScanner() {
    if (database != nullptr) hyperscan->freeDatabase(database);
}

bool KeyScanner::holdsKey(std::string_view text) const {
    if (database != nullptr) {
        if (const auto end = someKeyEnd(hyperscan, database, serial, text)) return *end != npos;
    }
    return matcher.firstKeyEnd(text) != npos;
}

bool KeyScanner::provesKeyless(std::string_view text) const {
    if (database == nullptr) return false;
    const auto end = someKeyEnd(hyperscan, database, serial, text);
    return end && *end == npos;
}

void KeyScanner::keyLines(std::string_view text, std::vector<std::size_t>& lineEnds) const {
    if (database == nullptr) {
        keyLinesByAutomaton(matcher, text, lineEnds);
        return;
    }
    // Hyperscan reports literals by their end, in order: the first match of a scan is the
    // key that ends first, and the scan after a keyed line starts at the next line.
    keyLinesByFirstEnds(
        text,
        [this](std::string_view rest) {
            const auto end = someKeyEnd(hyperscan, database, serial, rest);
            return end ? *end : matcher.firstKeyEnd(rest);
        },
        lineEnds);
}

}  // namespace varimux
