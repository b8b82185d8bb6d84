#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/io.h"

int main(int argc, char** argv) {
    varimux::platform::openNullDeviceOnMissingStandardHandles();
    varimux::platform::enlargeStandardPipes();
    return varimux::runVarimux(std::vector<std::string>(argv, argv + argc));
}
