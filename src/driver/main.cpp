#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "diag/tell_user.h"
#include "driver/run.h"
#include "platform/io.h"
#include "platform/run_wait.h"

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
        const varimux::ProgramEnd end =
            varimux::runVarimux(std::vector<std::string>(argv, argv + argc));
        // Whoever waits for Varimux sees the signal that ended the run, as it would have
        // seen it end the server: a shell's loop stops, a parent learns the signal.
        varimux::platform::endBySignal(end.signal);
        return end.status == 0 && outputMissing ? 1 : end.status;
    } catch (const std::bad_alloc&) {
        varimux::tellUser("cannot go on: " +
                          varimux::reasonText(std::make_error_code(std::errc::not_enough_memory)));
        return 1;
    }
}
