#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "stress_server.h"
#include "test_server.h"
#include "varimux_session.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--server") {
        if (argc > 2 && std::string(argv[2]) == "stress") return runStressServer(argc, argv);
        return runTestServer(argc, argv);
    }
    // A client whose Varimux has gone sees a failed write, not the end of the tests.
    std::signal(SIGPIPE, SIG_IGN);
    e2e::rememberSelf(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
