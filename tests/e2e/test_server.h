#pragma once

// The test binary doubles as the server that Varimux starts: run with "--server" it
// plays the server's part instead of running the tests.
int runTestServer(int argc, char** argv);
