/*
 * Runs the startup path end to end. The arguments are scanned, the settings file text is parsed,
 * its keys are applied over the arguments, and the warnings that come out are compared. Each
 * warning names where its value came from, either the switch or the file and line.
 */
#include "driver/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varimux {
namespace {

using Sentences = std::vector<std::string>;

// Settings are judged as they stand in force: the file's word where the file gave one,
// with its line in order among the file's other warnings.
TEST(StartupWarnings, JudgeThePriorityAndDebugInForce) {
    // The file's keys are applied after the arguments are scanned, so a key in the file replaces
    // that switch's value.
    const auto warningsFor = [](const std::vector<std::string>& arguments,
                                const std::string& file) {
        RunSettings settings;
        scanArguments(arguments, settings);
        TranslationRules rules = parseTranslationText(file);
        applySettingsKeys(rules.settings, settings);
        return startupWarnings(settings, rules);
    };
    const std::string unknownWord =
        "the priority 'hihg' is no priority word (low, normal, high), so the server follows "
        "Varimux's own priority.";
    // A known priority word and a debug level from 0 to 3 produce no warning.
    EXPECT_EQ(warningsFor({"varimux", "/p", "high", "/d", "3", "x"}, ""), Sentences{});
    EXPECT_EQ(warningsFor({"varimux", "/p", "hihg", "/d", "7", "x"}, ""),
              (Sentences{"/p: " + unknownWord, "/d takes 0, 1, 2 or 3, not 7."}));
    EXPECT_EQ(warningsFor({"varimux", "/p", "hihg", "/d", "7", "x"},
                          "[Varimux]\nDebug := 1\nx\nPriority := low\n"),
              (Sentences{"Varimux.ini, line 3: the line has no ':=' and is ignored."}));
    // A bad priority in the file is reported with its own line number, ahead of the later bad
    // line.
    EXPECT_EQ(warningsFor({"varimux", "x"}, "[Varimux]\nPriority := hihg\nx\n"),
              (Sentences{"Varimux.ini, line 2: " + unknownWord,
                         "Varimux.ini, line 3: the line has no ':=' and is ignored."}));
}

}  // namespace
}  // namespace varimux
