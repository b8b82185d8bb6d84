/*
 * Keeps a mutex-guarded list of pid and descriptor pairs. add takes ownership of the descriptor.
 * watch appends a POLLIN entry for each child to the caller's poll set, and after the poll,
 * reapEnded waits on each child whose entry fired, closes its descriptor and drops it from the
 * list.
 */
#include "platform/let_go_children_posix.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace varimux::platform {

LetGoChildren::~LetGoChildren() {
    for (const Child& child : children)
        ::close(child.descriptor);
}

bool LetGoChildren::add(pid_t pid, int descriptor) {
    std::lock_guard<std::mutex> hold(lock);
    try {
        children.push_back({pid, descriptor});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void LetGoChildren::watch(std::vector<pollfd>& watched) {
    std::lock_guard<std::mutex> hold(lock);
    for (const Child& child : children)
        watched.push_back({child.descriptor, POLLIN, 0});
}

void LetGoChildren::reapEnded(const std::vector<pollfd>& watched) {
    std::lock_guard<std::mutex> hold(lock);
    std::erase_if(children, [&watched](const Child& child) {
        for (const pollfd& one : watched) {
            if (one.fd != child.descriptor || one.revents == 0) continue;
            // A fired watch marks the child's end, so the WNOHANG wait does not block; it is
            // retried only on EINTR.
            while (::waitpid(child.pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
            }
            ::close(child.descriptor);
            return true;
        }
        return false;
    });
}

LetGoChildren& letGoChildren() {
    static LetGoChildren instance;
    return instance;
}

}  // namespace varimux::platform
