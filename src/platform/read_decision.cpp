/*
 * Maps one finished read call to the relay's next step; bytes read take precedence over every
 * other outcome.
 */
#include "platform/read_decision.h"

namespace varimux::platform {

ReadStep decideReadStep(const ReadCall& call, bool cancelRequested) {
    if (call.succeeded && call.got > 0) return ReadStep::deliver;
    if (call.interrupted) return cancelRequested ? ReadStep::cancelled : ReadStep::retry;
    // An uninterrupted read with no bytes, or one whose writer is gone, is the end of input.
    if (call.succeeded || call.pipeEnded) return ReadStep::end;
    return ReadStep::failed;
}

}  // namespace varimux::platform
