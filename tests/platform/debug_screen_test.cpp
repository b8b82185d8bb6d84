/*
 * Checks that openDebugScreen gives a handle, other than standard output, that accepts text in a
 * colour and can then be closed; under Wine the test is skipped.
 */
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/io.h"
#include "test_platform.h"

namespace varimux {
namespace {

TEST(DebugScreen, IsAScreenOfItsOwnThatTakesColouredText) {
    if (testing::runningUnderWine()) {
        GTEST_SKIP() << "Wine gives no console here: CreateConsoleScreenBuffer fails";
    }
    platform::Handle screen = platform::openDebugScreen();
    ASSERT_NE(screen, platform::noHandle);
    EXPECT_NE(screen, platform::standardOutput());
    EXPECT_TRUE(platform::writeDebugScreen(screen, "text\n", platform::ScreenColour::brightGreen));
    platform::closeDebugScreen(screen);
}

}  // namespace
}  // namespace varimux
