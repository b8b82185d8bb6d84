#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace varimux::platform {

Handle openForAppendShared(const std::string& name) {
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return noHandle;
    // The exclusive lock is what refuses a second writer; readers take no lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int reason = errno;
        ::close(fd);
        errno = reason;
        return noHandle;
    }
    return fd;
}

Handle openForReading(const std::string& name) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return noHandle;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return noHandle;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

long readFile(Handle handle, char* buffer, std::size_t capacity) {
    for (;;) {
        ssize_t got = ::read(static_cast<int>(handle), buffer, capacity);
        if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
}

namespace {

bool copyContents(int from, int to) {
    char block[65536];
    for (;;) {
        long got = readFile(from, block, sizeof block);
        if (got < 0) return false;
        if (got == 0) return true;
        for (long done = 0; done < got;) {
            ssize_t put = ::write(to, block + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

}  // namespace

bool copyFile(const std::string& source, const std::string& destination) {
    int from = static_cast<int>(openForReading(source));
    if (from < 0) return false;
    struct stat info;
    mode_t mode = ::fstat(from, &info) == 0 ? (info.st_mode & 07777) : 0644;
    int to = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    bool copied = to >= 0 && copyContents(from, to);
    if (to >= 0 && ::close(to) != 0) copied = false;
    ::close(from);
    return copied;
}

std::string systemErrorText() {
    int reason = errno;
    return reason == 0 ? std::string() : std::string(std::strerror(reason));
}

}  // namespace varimux::platform
