#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace bench {

// A process with its stdin and stdout on pipes held here; stderr is shared, so its
// complaints reach the terminal. Failures throw: a benchmark cannot go on without it.
// The pipe from its stdout holds 1 MiB, as much as a relay may grow it to: the direct
// pipe then buffers as much as any chain's last pipe, and a relay's gain is its own.
class Child {
  public:
    Child(const std::vector<std::string>& arguments, const std::string& folder);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return process; }
    void send(std::string_view bytes);
    // What is there, at most capacity bytes; 0 only at the end of the output.
    std::size_t receive(char* buffer, std::size_t capacity);
    // Closes stdin, drains stdout to its end and reaps the process. Gives the CPU time,
    // user and system, of the process and of every child it reaped, in seconds.
    double finish();
    // After finish: the most memory the process held (its and its reaped children's
    // largest resident set), in KiB.
    long peakKiB() const { return reapedPeakKiB; }

  private:
    pid_t process = -1;
    int input = -1;
    int output = -1;
    long reapedPeakKiB = 0;
};

}  // namespace bench
