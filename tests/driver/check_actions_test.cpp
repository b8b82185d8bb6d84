#include <gtest/gtest.h>

#include <string>

#include "driver/check.h"
#include "driver/run_settings.h"
#include "rules/translation_file.h"

namespace varimux {
namespace {

// The check names what each rule asks to be done, line by line, and says which actions
// stay text because the side of the rule cannot ask for them.
TEST(CheckActions, EachRuleThatAsksForActionsIsARow) {
    TranslationRules rules;
    rules.client2Server.add("restart", "<stop>\n<start>");
    rules.client2Server.add("get", "<readfile> menu.txt\nthen");
    rules.client2Server.add("plain", "text");
    rules.client2Server.add("tail", "text <stop>");
    rules.server2Client.add("backup", "<copy> a.txt b.txt");
    rules.server2Client.add("show", "<READFILE> reply.txt");
    const std::string summary = checkSummary(RunSettings(), rules);
    EXPECT_NE(summary.find("Rule actions:\n"
                           "  [Client2Server] get: send the file menu.txt\n"
                           "  [Client2Server] restart: stop the server, then start the server\n"
                           "  [Server2Client] backup: <copy> stays text (only client lines ask "
                           "for it)\n"
                           "  [Server2Client] show: send the file reply.txt\n"),
              std::string::npos)
        << summary;
}

}  // namespace
}  // namespace varimux
