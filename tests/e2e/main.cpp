#include <gtest/gtest.h>

#include <string>

#include "platform/io.h"
#include "test_server.h"
#include "varimux_session.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--server") return runTestServer(argc, argv);
    // A Varimux that ended early must fail a test, not kill the whole run.
    varimux::platform::ignoreBrokenPipes();
    e2e::rememberSelf(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
