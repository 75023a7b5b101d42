// File services over the Windows C library's descriptors (POSIX has its own file beside this
// one). Every file is opened in binary mode: text mode would turn CR LF pairs of TIFF data into LF.
// Positions and sizes beyond the signed 32-bit range fail instead of wrapping.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>

#include "kernel/fault_plan.h"

using pxkrn::callFails;
using pxkrn::transferLimit;

namespace {

int openFlagsFor(int32_t flags) {
    int result = _O_BINARY | _O_NOINHERIT;
    const bool writes = (flags & (krnReadWrite | krnAppend | krnCreate | krnTruncate)) != 0;
    result |= writes ? _O_RDWR : _O_RDONLY;
    if (flags & krnCreate) result |= _O_CREAT;
    // Truncation is done after the size check (see krnOpen), and krnAppend maps to nothing: writes
    // must land at the current position, because the save side rewrites strip tables behind it.
    return result;
}

int permissionsFor(int32_t mode) {
    int result = 0;
    if (mode & krnModeRead) result |= _S_IREAD;
    if (mode & krnModeWrite) result |= _S_IREAD | _S_IWRITE;
    return result;
}

}  // namespace

int32_t PXTIF_CALL krnOpen(const char* fileName, int32_t flags, int32_t mode) {
    if (callFails(KrnCall::open) || fileName == nullptr) return -1;
    const int fd = ::_open(fileName, openFlagsFor(flags), permissionsFor(mode));
    if (fd < 0) return -1;
    struct _stati64 status {};
    if (::_fstati64(fd, &status) != 0 || (status.st_mode & _S_IFDIR) != 0) {
        ::_close(fd);
        return -1;
    }
    if (status.st_size > INT32_MAX) {
        ::_close(fd);
        return krnFileTooLarge;
    }
    if ((flags & krnTruncate) != 0 && ::_chsize(fd, 0) != 0) {
        ::_close(fd);
        return -1;
    }
    pxkrn::noteHandleOpened(fd);
    return fd;
}

int32_t PXTIF_CALL krnClose(int32_t handle) {
    if (handle < 0 || !pxkrn::noteHandleClosed(handle)) return -1;
    return ::_close(handle) == 0 ? 0 : -1;
}

int32_t PXTIF_CALL krnRead(int32_t handle, void* buffer, int32_t count) {
    if (callFails(KrnCall::read)) return -1;
    if (handle < 0 || count < 0 || (buffer == nullptr && count > 0)) return -1;
    const int32_t want = transferLimit(KrnCall::read, count);
    auto* out = static_cast<unsigned char*>(buffer);
    int32_t done = 0;
    while (done < want) {
        const int got = ::_read(handle, out + done, static_cast<unsigned>(want - done));
        if (got <= 0) break;
        done += got;
    }
    return done;
}

int32_t PXTIF_CALL krnWrite(int32_t handle, const void* buffer, int32_t count) {
    if (callFails(KrnCall::write)) return -1;
    if (handle < 0 || count < 0 || (buffer == nullptr && count > 0)) return -1;
    // A write must not push the file beyond what a signed 32-bit offset can name.
    const int64_t position = ::_lseeki64(handle, 0, SEEK_CUR);
    if (position < 0 || position + count > INT32_MAX) return -1;
    const int32_t want = transferLimit(KrnCall::write, count);
    const auto* in = static_cast<const unsigned char*>(buffer);
    int32_t done = 0;
    while (done < want) {
        const int put = ::_write(handle, in + done, static_cast<unsigned>(want - done));
        if (put <= 0) break;
        done += put;
    }
    return done;
}

int32_t PXTIF_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    if (callFails(KrnCall::seek)) return -1;
    if (handle < 0) return -1;
    int whence;
    switch (origin) {
        case krnSeekSet: whence = SEEK_SET; break;
        case krnSeekCurrent: whence = SEEK_CUR; break;
        case krnSeekEnd: whence = SEEK_END; break;
        default: return -1;
    }
    // A move that lands beyond what the result can name goes back to where it started.
    const int64_t before = ::_lseeki64(handle, 0, SEEK_CUR);
    if (before < 0) return -1;
    const int64_t after = ::_lseeki64(handle, offset, whence);
    if (after < 0) return -1;
    if (after > INT32_MAX) {
        ::_lseeki64(handle, before, SEEK_SET);
        return -1;
    }
    return static_cast<int32_t>(after);
}
