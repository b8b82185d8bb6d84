#include "driver/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/arguments.h"

namespace varimux {
namespace {

using Sentences = std::vector<std::string>;

// Settings are judged as they stand in force: the file's word where the file gave one,
// with its line in order among the file's other warnings.
TEST(StartupWarnings, JudgeThePriorityAndDebugInForce) {
    const auto warningsFor = [](const std::vector<std::string>& arguments,
                                const std::string& file) {
        RunSettings settings;
        scanArguments(arguments, settings);
        TranslationRules rules = parseTranslationText(file);
        std::vector<LoadWarning> fromSettings = applyFileSettings(rules.settings, settings);
        rules.warnings.insert(rules.warnings.end(), fromSettings.begin(), fromSettings.end());
        return startupWarnings(settings, rules);
    };
    const std::string unknownWord =
        "the priority 'hihg' is no priority word (low, normal, high), so the server follows "
        "Varimux's own priority.";
    EXPECT_EQ(warningsFor({"varimux", "/p", "high", "/d", "3", "x"}, ""), Sentences{});
    EXPECT_EQ(warningsFor({"varimux", "/p", "hihg", "/d", "7", "x"}, ""),
              (Sentences{"/p: " + unknownWord,
                         // What a value past 3 shows is said, as callers may still give it.
                         "/d: Debug takes 0, 1, 2 or 3, not '7'; it counts as 7, which shows "
                         "what 3 shows."}));
    // An option's value that the file replaced is not in force; the replacement is told.
    EXPECT_EQ(warningsFor({"varimux", "/p", "hihg", "/d", "7", "x"},
                          "[Varimux]\nDebug := 1\nx\nPriority := low\n"),
              (Sentences{"Varimux.ini, line 2: Debug := 1 replaces /d 7.",
                         "Varimux.ini, line 3: the line has no ':=' and is ignored.",
                         "Varimux.ini, line 4: Priority := low replaces /p hihg."}));
    // The later of two options is the one in force.
    EXPECT_EQ(warningsFor({"varimux", "-d", "9", "-d", "1", "x"}, ""), Sentences{});
    EXPECT_EQ(warningsFor({"varimux", "x"}, "[Varimux]\nPriority := hihg\nx\n"),
              (Sentences{"Varimux.ini, line 2: " + unknownWord,
                         "Varimux.ini, line 3: the line has no ':=' and is ignored."}));
}

}  // namespace
}  // namespace varimux
