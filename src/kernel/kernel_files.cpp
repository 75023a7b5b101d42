// File services over POSIX descriptors. Positions and sizes beyond the signed 32-bit range fail
// instead of wrapping, so that every caller can trust a non-negative result.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "kernel/fault_plan.h"
#include "kernel/memory_files.h"

using pxkrn::callFails;
using pxkrn::transferLimit;

namespace {

int openFlagsFor(int32_t flags) {
    int result = O_CLOEXEC;
    const bool writes = (flags & (krnReadWrite | krnAppend | krnCreate | krnTruncate)) != 0;
    result |= writes ? O_RDWR : O_RDONLY;
    if (flags & krnCreate) result |= O_CREAT;
    if (flags & krnTruncate) result |= O_TRUNC;
    // krnAppend deliberately maps to nothing: writes must land at the current position, because the
    // save side rewrites strip tables behind it.
    return result;
}

mode_t permissionsFor(int32_t mode) {
    mode_t result = 0;
    if (mode & krnModeRead) result |= S_IRUSR | S_IRGRP | S_IROTH;
    if (mode & krnModeWrite) result |= S_IWUSR | S_IWGRP | S_IWOTH | S_IRUSR | S_IRGRP | S_IROTH;
    return result;
}

}  // namespace

int32_t krnOpen(const char* fileName, int32_t flags, int32_t mode) {
    if (int32_t memory; pxkrn::memoryOpen(fileName, flags, &memory)) return memory;
    if (callFails(KrnCall::open) || fileName == nullptr) return -1;
    // Truncation waits until the size check has passed, so that a file too large to serve is never
    // emptied on the way to refusing it.
    const int openFlags = openFlagsFor(flags);
    int fd;
    do {
        fd = ::open(fileName, openFlags & ~O_TRUNC, permissionsFor(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (status.st_size > INT32_MAX) {
        ::close(fd);
        return krnFileTooLarge;
    }
    if ((openFlags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    pxkrn::noteHandleOpened(fd);
    return fd;
}

int32_t krnClose(int32_t handle) {
    if (pxkrn::isMemoryHandle(handle)) return pxkrn::memoryClose(handle);
    if (handle < 0 || !pxkrn::noteHandleClosed(handle)) return -1;
    return ::close(handle) == 0 ? 0 : -1;
}

int32_t krnRead(int32_t handle, void* buffer, int32_t count) {
    if (pxkrn::isMemoryHandle(handle)) return pxkrn::memoryRead(handle, buffer, count);
    if (callFails(KrnCall::read)) return -1;
    if (handle < 0 || count < 0 || (buffer == nullptr && count > 0)) return -1;
    int32_t want = transferLimit(KrnCall::read, count);
    auto* out = static_cast<unsigned char*>(buffer);
    int32_t done = 0;
    while (done < want) {
        const ssize_t got = ::read(handle, out + done, static_cast<size_t>(want - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<int32_t>(got);
    }
    if (done == 0 && want > 0) return 0;
    return done;
}

int32_t krnWrite(int32_t handle, const void* buffer, int32_t count) {
    if (pxkrn::isMemoryHandle(handle)) return pxkrn::memoryWrite(handle, buffer, count);
    if (callFails(KrnCall::write)) return -1;
    if (handle < 0 || count < 0 || (buffer == nullptr && count > 0)) return -1;
    // A write must not push the file beyond what a signed 32-bit offset can name.
    const off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position < 0 || position + static_cast<off_t>(count) > INT32_MAX) return -1;
    int32_t want = transferLimit(KrnCall::write, count);
    const auto* in = static_cast<const unsigned char*>(buffer);
    int32_t done = 0;
    while (done < want) {
        const ssize_t put = ::write(handle, in + done, static_cast<size_t>(want - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<int32_t>(put);
    }
    return done;
}

int32_t krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    if (pxkrn::isMemoryHandle(handle)) return pxkrn::memorySeek(handle, offset, origin);
    if (callFails(KrnCall::seek)) return -1;
    if (handle < 0) return -1;
    int whence;
    switch (origin) {
        case krnSeekSet: whence = SEEK_SET; break;
        case krnSeekCurrent: whence = SEEK_CUR; break;
        case krnSeekEnd: whence = SEEK_END; break;
        default: return -1;
    }
    // Offsets are 64-bit even on 32-bit targets, where a move past 2 GiB would otherwise fail after
    // the file had moved. An absolute offset is an int32_t, so only relative moves can land beyond
    // what the result can name, and only they need the position to go back to: a move from the
    // current position knows where it started from where it lands, only a move from the end asks.
    if (whence != SEEK_END) {
        const off64_t at = ::lseek64(handle, static_cast<off64_t>(offset), whence);
        if (at < 0) return -1;
        if (at > INT32_MAX) {
            ::lseek64(handle, at - static_cast<off64_t>(offset), SEEK_SET);
            return -1;
        }
        return static_cast<int32_t>(at);
    }
    const off64_t before = ::lseek64(handle, 0, SEEK_CUR);
    if (before < 0) return -1;
    const off64_t after = ::lseek64(handle, static_cast<off64_t>(offset), whence);
    if (after < 0) return -1;
    if (after > INT32_MAX) {
        ::lseek64(handle, before, SEEK_SET);
        return -1;
    }
    return static_cast<int32_t>(after);
}
