#include "platform/read_decision.h"

#include <gtest/gtest.h>

namespace varimux::platform {
namespace {

struct Case {
    const char* name;
    ReadCall call;
    bool cancelRequested;
    ReadStep step;
};

// Wine's console never interrupts a read, so this table is where the Ctrl+C case of a
// Windows console is checked.
TEST(ReadDecision, AnInterruptedReadIsNoEnd) {
    const Case cases[] = {
        {"data", {true, 5, false, false}, false, ReadStep::deliver},
        {"data before a cancel", {true, 5, false, false}, true, ReadStep::deliver},
        {"end of a file or console", {true, 0, false, false}, false, ReadStep::end},
        {"Ctrl+C on a console", {true, 0, true, false}, false, ReadStep::retry},
        {"Ctrl+C while cancelling", {true, 0, true, false}, true, ReadStep::cancelled},
        {"cancelled read", {false, 0, true, false}, true, ReadStep::cancelled},
        {"aborted read nobody cancelled", {false, 0, true, false}, false, ReadStep::retry},
        {"broken pipe", {false, 0, false, true}, false, ReadStep::end},
        {"other failure", {false, 0, false, false}, false, ReadStep::failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decideReadStep(c.call, c.cancelRequested), c.step) << c.name;
}

}  // namespace
}  // namespace varimux::platform
