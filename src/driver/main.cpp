#include <string>
#include <vector>

#include "driver/run.h"

int main(int argc, char** argv) {
    return varimux::runVarimux(std::vector<std::string>(argv, argv + argc));
}
