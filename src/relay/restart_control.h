/*
 * Adapts ServerRestart to the ServerControl interface that rule actions call. Each call is
 * forwarded, and ServerRestart's start outcome is mapped onto ServerControl's.
 */
#pragma once

#include "relay/action_table.h"
#include "relay/server_restart.h"

namespace varimux {

// The server actions' hold on the run's restart.
class RestartControl final : public ServerControl {
  public:
    // Only a reference is kept, so the restart must outlive this object.
    explicit RestartControl(ServerRestart& restart) : restart(restart) {}

    bool prepareStop() override { return restart.prepareStop(); }
    bool stopServerAction() override { return restart.stopServerAction(); }
    StartOutcome startServerAction() override {
        switch (restart.startServerAction()) {
            case ServerRestart::StartOutcome::started:
                return StartOutcome::started;
            case ServerRestart::StartOutcome::notStopped:
                return StartOutcome::notStopped;
            case ServerRestart::StartOutcome::failed:
                // failed falls through to the return after the switch, so any other value also
                // comes back as failed.
                break;
        }
        return StartOutcome::failed;
    }
    bool serverStoppedByRule() const override { return restart.serverStoppedByRule(); }

  private:
    ServerRestart& restart;
};

}  // namespace varimux
