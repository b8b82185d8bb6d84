#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "diag/tell_user.h"
#include "driver/run.h"
#include "platform/io.h"

int main(int argc, char** argv) {
    const std::error_code outputMissing =
        varimux::platform::openNullDeviceOnMissingStandardHandles();
    // As cat and tee do: output nobody can get is told at once, and the run did not do all
    // it was asked.
    if (outputMissing) {
        varimux::tellUser("cannot write to standard output (" + varimux::reasonText(outputMissing) +
                          "); what is meant for the client is dropped.");
    }
    varimux::platform::enlargeStandardPipes();
    // Memory that runs out on main's way is told, and what the run holds is ended as it
    // unwinds (the readers, the server), where an uncaught exception would abort.
    try {
        const int status = varimux::runVarimux(std::vector<std::string>(argv, argv + argc));
        return status == 0 && outputMissing ? 1 : status;
    } catch (const std::bad_alloc&) {
        varimux::tellUser("cannot go on: " +
                          varimux::reasonText(std::make_error_code(std::errc::not_enough_memory)));
        return 1;
    }
}
