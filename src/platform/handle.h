#pragma once

#include <cstdint>
#include <utility>

namespace varimux::platform {

// A file descriptor on POSIX, a HANDLE on Windows; -1 holds nothing on both.
using Handle = std::intptr_t;
inline constexpr Handle noHandle = -1;

void closeHandle(Handle handle);

// Owns one handle and closes it when it goes.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(Handle handle) : value(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : value(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    Handle get() const { return value; }
    explicit operator bool() const { return value != noHandle; }
    Handle release() { return std::exchange(value, noHandle); }
    void reset(Handle handle = noHandle) {
        if (value != noHandle) closeHandle(value);
        value = handle;
    }

  private:
    Handle value = noHandle;
};

}  // namespace varimux::platform
