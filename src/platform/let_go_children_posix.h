#pragma once

#include <poll.h>
#include <sys/types.h>

#include <mutex>
#include <vector>

namespace varimux::platform {

// Children given up while still running, each reaped as it ends by main's wait, which
// watches their process descriptors beside its own, so none is left a zombie for the rest
// of the run and no thread is kept for them.
class LetGoChildren {
  public:
    ~LetGoChildren();
    // Takes the descriptor; false when the child cannot be kept (no memory): it then stays a
    // zombie until Varimux ends, which is harmless beside a hang.
    bool add(pid_t pid, int descriptor);
    // Appends a watch for each child's end.
    void watch(std::vector<pollfd>& watched);
    // Reaps the children whose watch fired.
    void reapEnded(const std::vector<pollfd>& watched);

  private:
    struct Child {
        pid_t pid;
        int descriptor;
    };
    std::mutex lock;
    std::vector<Child> children;
};

LetGoChildren& letGoChildren();

}  // namespace varimux::platform
