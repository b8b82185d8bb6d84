#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "busy_loops.h"
#include "test_server.h"
#include "varimux_session.h"

namespace e2e {
namespace {

using varimux::testing::BusyLoops;

// The lines of a flood with answers mixed in: how many came out cut or spliced, how many
// flood lines arrived in their place, and how many answers.
struct FloodCheck {
    int broken = 0;
    int floodInOrder = 0;
    int answers = 0;
};

bool isFloodLine(std::string_view line) {
    std::size_t numberEnd = line.find(' ', 6);
    return line.substr(0, 6) == "flood " && numberEnd != std::string_view::npos &&
           line == floodLine(std::atoi(std::string(line.substr(6, numberEnd - 6)).c_str()));
}

FloodCheck checkFlood(std::string_view received, std::string_view answer) {
    FloodCheck check;
    for (std::size_t end; (end = received.find('\n')) != std::string_view::npos;) {
        std::string_view line = received.substr(0, end + 1);
        received.remove_prefix(end + 1);
        if (line.substr(0, end) == answer) {
            ++check.answers;
        } else if (isFloodLine(line)) {
            if (line == floodLine(check.floodInOrder)) ++check.floodInOrder;
        } else if (line != "ready\n" && ++check.broken <= 3) {
            ADD_FAILURE() << "broken line: " << line.substr(0, 40);
        }
    }
    if (!received.empty()) ++check.broken;
    return check;
}

// Both relay threads write to the client: the server's lines and Varimux's answers to
// the client. However the writes interleave, every line must arrive whole.
TEST(OutputOrder, AnswersMixedIntoAFloodLeaveEveryLineWhole) {
    constexpr int runs = 3;
    constexpr int floodCount = 100000;
    constexpr int pingCount = 50000;
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Client]\nping := pong\n");
    BusyLoops busy;
    for (int run = 0; run < runs && !HasFailure(); ++run) {
        VarimuxSession varimux(testServerCommand(), folder.path());
        varimux.waitForOutput("ready\n");
        // One ping per write, so the answers spread over the whole flood.
        std::thread client([&] {
            varimux.send("flood:" + std::to_string(floodCount) + "\n");
            for (int i = 0; i < pingCount; ++i)
                varimux.send("ping\n");
        });
        std::string size(std::string_view("ready\n").size() + floodCount * (floodLineLength + 1) +
                             pingCount * std::string_view("pong\n").size(),
                         '.');
        varimux.waitForOutput(size);
        client.join();
        varimux.send("quit\n");
        FloodCheck check = checkFlood(varimux.finish(), "pong");
        EXPECT_EQ(check.broken, 0) << "run " << run;
        EXPECT_EQ(check.floodInOrder, floodCount) << "run " << run;
        EXPECT_EQ(check.answers, pingCount) << "run " << run;
    }
}

// The lines of one read are batched, but never at the price of order: the answer to a
// client line reaches the client before the server even receives the client's next line.
TEST(OutputOrder, AnAnswerGoesOutBeforeTheLinesThatFollowIt) {
    constexpr int runs = 10;
    constexpr int rounds = 5000;
    ScratchFolder folder;
    folder.write("Varimux.ini", "[Client2Client]\nping := pong\n");
    std::string lines;
    std::string size = "ready\n";
    for (int i = 0; i < rounds; ++i) {
        std::string before = "a" + std::to_string(i), after = "b" + std::to_string(i);
        lines += before + "\nping\n" + after + "\n";
        size += "got[" + before + "]\npong\ngot[" + after + "]\n";
    }
    BusyLoops busy;
    for (int run = 0; run < runs && !HasFailure(); ++run) {
        VarimuxSession varimux(testServerCommand(), folder.path());
        varimux.waitForOutput("ready\n");
        varimux.send(lines);
        varimux.waitForOutput(size);
        varimux.send("quit\n");
        std::string received = varimux.finish();

        // The server's reply to b<i> can only follow the i+1-th pong.
        int pongs = 0, late = 0;
        std::size_t start = 0;
        for (std::size_t end; (end = received.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string_view line(received.data() + start, end - start);
            if (line == "pong") {
                ++pongs;
            } else if (line.substr(0, 5) == "got[b" &&
                       std::stoi(std::string(line.substr(5, line.size() - 6))) >= pongs) {
                ++late;
            }
        }
        EXPECT_EQ(late, 0) << "run " << run;
        EXPECT_EQ(pongs, rounds) << "run " << run;
    }
}

}  // namespace
}  // namespace e2e
