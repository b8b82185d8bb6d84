#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "diag/tell_user.h"
#include "driver/run.h"
#include "platform/io.h"

int main(int argc, char** argv) {
    varimux::platform::openNullDeviceOnMissingStandardHandles();
    varimux::platform::enlargeStandardPipes();
    // Memory that runs out on main's way is told, and what the run holds is ended as it
    // unwinds (the readers, the server), where an uncaught exception would abort.
    try {
        return varimux::runVarimux(std::vector<std::string>(argv, argv + argc));
    } catch (const std::bad_alloc&) {
        varimux::tellUser("cannot go on: " +
                          varimux::reasonText(std::make_error_code(std::errc::not_enough_memory)));
        return 1;
    }
}
