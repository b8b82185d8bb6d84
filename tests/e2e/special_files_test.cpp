#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "varimux_session.h"

namespace e2e {
namespace {

// A FIFO nobody writes or reads held every open of it for ever: as the translation file,
// as the log, and as a file a rule reads. Each is refused now and the run goes on.
TEST(SpecialFiles, AFifoHoldsUpNothing) {
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    folder.write("Varimux.ini", "[Server2Client]\ngot[menu] := <readfile> fifo\n");
    for (const auto& [options, told] :
         {std::pair<std::string, std::string>{
              "/t fifo",
              "varimux: fifo: cannot be read (Not a regular file), so no rules are loaded.\n"},
          {"/l fifo",
           "varimux: the log fifo cannot be opened (Not a regular file), so this run keeps no "
           "log.\n"}}) {
        const SessionEnd end = runSession({.options = options, .server = "lines done"}, folder);
        EXPECT_EQ(end.output, "done\n") << options;
        EXPECT_EQ(end.errors, told);
        // Without the rules the run goes on as asked; without its log it did not do all.
        EXPECT_EQ(end.status, options == "/l fifo" ? 1 : 0) << options;
    }
    VarimuxSession varimux("/l run.log " + testServerCommand(), folder.path());
    varimux.waitForOutput("ready\n");
    varimux.send("menu\nafter\n");
    EXPECT_EQ(varimux.waitForOutput("ready\ngot[after]\n"), "ready\ngot[after]\n");
    varimux.send("quit\n");
    varimux.finish();
    std::vector<std::string> events = logEntries(folder.read("run.log"), '-');
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[3], "Open file:  fifo");
    EXPECT_EQ(events[4], "Error opening file: Not a regular file");
}

}  // namespace
}  // namespace e2e
