#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/system_error.h"

namespace varimux::platform {

namespace {

// A folder is named as the system names it; anything else that is no regular file
// (FIFO, device, socket) is refused by Varimux, since reading or writing it can block
// or never end.
std::error_code regularFileCheck(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return lastError();
    if (S_ISDIR(info.st_mode)) return {EISDIR, std::system_category()};
    if (!S_ISREG(info.st_mode)) return FileRefusal::notRegularFile;
    return {};
}

// Opens name with O_NONBLOCK, so that a FIFO without a peer cannot hold the open, and
// keeps it only when it is a regular file. On a regular file the flag changes nothing.
OpenedFile openRegular(const std::string& name, int flags, mode_t mode = 0644) {
    OpenedFile opened;
    int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // Only a FIFO without a reader or a device without its device fails this way.
        opened.error = errno == ENXIO ? FileRefusal::notRegularFile : lastError();
        return opened;
    }
    opened.handle.reset(fd);
    opened.error = regularFileCheck(fd);
    if (opened.error) opened.handle.reset();
    return opened;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::error_code copyContents(int from, int to) {
    char block[65536];
    for (;;) {
        long got = readFile(from, block, sizeof block);
        if (got < 0) return lastError();
        if (got == 0) return {};
        for (long done = 0; done < got;) {
            ssize_t put = ::write(to, block + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return lastError();
            }
            done += put;
        }
    }
}

}  // namespace

OpenedFile openForAppendShared(const std::string& name) {
    OpenedFile opened = openRegular(name, O_WRONLY | O_APPEND | O_CREAT);
    // The exclusive lock is what refuses a second writer; readers take no lock.
    if (opened.handle && ::flock(static_cast<int>(opened.handle.get()), LOCK_EX | LOCK_NB) != 0) {
        opened.error =
            errno == EWOULDBLOCK ? make_error_code(FileRefusal::heldByAnotherWriter) : lastError();
        opened.handle.reset();
    }
    return opened;
}

OpenedFile openForReading(const std::string& name) {
    OpenedFile opened = openRegular(name, O_RDONLY);
    if (opened.handle)
        ::posix_fadvise(static_cast<int>(opened.handle.get()), 0, 0, POSIX_FADV_SEQUENTIAL);
    return opened;
}

long readFile(Handle handle, char* buffer, std::size_t capacity) {
    for (;;) {
        ssize_t got = ::read(static_cast<int>(handle), buffer, capacity);
        if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
}

namespace {

std::error_code copyOver(int in, const struct stat& sourceInfo, const std::string& destination,
                         bool& destinationWritten) {
    struct stat destinationInfo;
    // A new file gets the source's permissions, less the umask as any new file does (set-
    // user-ID, set-group-ID and sticky bits would hand the source's rights to whatever
    // the copy holds). An existing one keeps its mode: its owner chose it. It is opened
    // without truncation: the destination may be the source by another name, and only
    // its identity tells.
    OpenedFile to =
        openRegular(destination, O_WRONLY | O_CREAT | O_EXCL, sourceInfo.st_mode & 0777);
    if (to.error == std::errc::file_exists) to = openRegular(destination, O_WRONLY);
    if (to.error) return to.error;
    const int out = static_cast<int>(to.handle.get());
    if (::fstat(out, &destinationInfo) != 0) return lastError();
    if (sameFile(sourceInfo, destinationInfo)) return FileRefusal::sameFile;
    if (::ftruncate(out, 0) != 0) return lastError();
    destinationWritten = true;
    if (std::error_code failed = copyContents(in, out)) return failed;
    if (::close(static_cast<int>(to.handle.release())) != 0) return lastError();
    return {};
}

}  // namespace

CopyOutcome copyFile(const std::string& source, const std::string& destination) {
    CopyOutcome outcome;
    OpenedFile from = openForReading(source);
    if (from.error) {
        outcome.failure = from.error;
        return outcome;
    }
    const int in = static_cast<int>(from.handle.get());
    struct stat sourceInfo;
    if (::fstat(in, &sourceInfo) != 0) {
        outcome.failure = lastError();
        return outcome;
    }
    bool destinationWritten = false;
    outcome.failure = copyOver(in, sourceInfo, destination, destinationWritten);
    // A destination emptied and half filled would pass for a copy; its old contents went
    // with the truncation, so removing it takes nothing more.
    if (outcome.failure && destinationWritten) {
        if (::unlink(destination.c_str()) == 0) {
            outcome.partRemoved = true;
        } else {
            outcome.removalFailure = lastError();
        }
    }
    return outcome;
}

const char* const textLineEnd = "\n";

}  // namespace varimux::platform
