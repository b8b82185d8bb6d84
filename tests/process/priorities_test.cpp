/*
 * Checks how priorities are named and chosen. priorityClassName and threadPriorityName give names
 * that end in a line end. resolvePriorityWord maps a word to a fixed class, or gives nothing,
 * which means the server follows Varimux. The class table holds both a plain name and a Windows
 * name, and the test picks one of them by whether the platform gives the class a number.
 */
#include "process/priorities.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "process/control_signal_handler.h"

namespace varimux {
namespace {

using platform::PriorityClass;

struct ClassNameCase {
    PriorityClass priorityClass;
    const char* name;
    const char* windowsName;  // Windows people know these two by their numbers
};

// Test names show the expected name instead of the case's bytes.
void PrintTo(const ClassNameCase& c, std::ostream* out) {
    // Every name in the table ends in '\n', so dropping the last character prints, for example,
    // normal instead of normal\n.
    std::string_view name = c.name;
    *out << name.substr(0, name.size() - 1);
}

class PriorityClassName : public ::testing::TestWithParam<ClassNameCase> {};

TEST_P(PriorityClassName, NamesTheClassWithItsLineEnd) {
    const ClassNameCase& c = GetParam();
    // Where the platform gives a class a number, below normal and above normal are named by that
    // number; the other four classes have the same name either way.
    bool byNumber = platform::priorityClassNumber(c.priorityClass).has_value();
    EXPECT_EQ(priorityClassName(c.priorityClass), byNumber ? c.windowsName : c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PriorityClassName,
    ::testing::Values(ClassNameCase{PriorityClass::normal, "normal\n", "normal\n"},
                      ClassNameCase{PriorityClass::idle, "idle\n", "idle\n"},
                      ClassNameCase{PriorityClass::high, "high\n", "high\n"},
                      ClassNameCase{PriorityClass::realtime, "realtime\n", "realtime\n"},
                      ClassNameCase{PriorityClass::belowNormal, "below normal\n", "16384\n"},
                      ClassNameCase{PriorityClass::aboveNormal, "above normal\n", "32768\n"}));

struct ThreadNameCase {
    int priority;
    const char* name;
};

class ThreadPriorityName : public ::testing::TestWithParam<ThreadNameCase> {};

TEST_P(ThreadPriorityName, NamesThePriorityWithItsLineEnd) {
    EXPECT_EQ(threadPriorityName(GetParam().priority), GetParam().name);
}

// The seven named values are printed by name. Any other value, including -7, 3 and -16 just beside
// the named ones, is printed as its number.
INSTANTIATE_TEST_SUITE_P(
    Table, ThreadPriorityName,
    ::testing::Values(ThreadNameCase{-15, "idle\n"}, ThreadNameCase{-2, "lowest\n"},
                      ThreadNameCase{-1, "below normal\n"}, ThreadNameCase{0, "normal\n"},
                      ThreadNameCase{1, "above normal\n"}, ThreadNameCase{2, "highest\n"},
                      ThreadNameCase{15, "time critical\n"}, ThreadNameCase{-7, "-7\n"},
                      ThreadNameCase{3, "3\n"}, ThreadNameCase{-16, "-16\n"}));

struct WordCase {
    const char* word;
    std::optional<PriorityClass> priorityClass;  // empty: the server follows Varimux
};

void PrintTo(const WordCase& c, std::ostream* out) {
    *out << '"' << c.word << '"';
}

class ResolvePriorityWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(ResolvePriorityWord, FixesTheClassOrFollows) {
    const WordCase& c = GetParam();
    std::optional<PriorityChoice> choice = resolvePriorityWord(c.word);
    // When no class is expected, nothing more is checked; any class found must come with thread
    // priority 0.
    ASSERT_EQ(choice.has_value(), c.priorityClass.has_value());
    if (choice) {
        EXPECT_EQ(choice->priorityClass, *c.priorityClass);
        EXPECT_EQ(choice->threadPriority, 0);
    }
}

// Only low, normal and high are accepted, in any letter case, with no blanks and no shortening.
// realtime and idle are class names, yet they are not accepted as words.
INSTANTIATE_TEST_SUITE_P(Table, ResolvePriorityWord,
                         ::testing::Values(WordCase{"LOW", PriorityClass::idle},
                                           WordCase{"low", PriorityClass::idle},
                                           WordCase{"normal", PriorityClass::normal},
                                           WordCase{"NoRmAl", PriorityClass::normal},
                                           WordCase{"High", PriorityClass::high},
                                           WordCase{"realtime", {}}, WordCase{"idle", {}},
                                           WordCase{"", {}}, WordCase{" low", {}},
                                           WordCase{"lo", {}}, WordCase{"highest", {}}));

}  // namespace
}  // namespace varimux
