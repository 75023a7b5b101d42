// File services over the platform's descriptors (platform_files.h). Positions and sizes beyond the
// signed 32-bit range fail instead of wrapping, so that every caller can trust a non-negative
// result.
#include <climits>

#include "fault_plan.h"
#include "memory_files.h"
#include "platform_files.h"

using pxkrn::callFails;
using pxkrn::SeekFrom;
using pxkrn::transferLimit;

static_assert(krnOpenForReading == krnBinary);
static_assert(krnOpenForAppending == (krnBinary | krnAppend | krnReadWrite));
static_assert(krnOpenForCreating == (krnBinary | krnTruncate | krnCreate | krnReadWrite));

int32_t PXTIF_CALL krnOpen(const char* fileName, int32_t flags, int32_t mode) {
    if (int32_t memory; pxkrn::memoryOpen(fileName, flags, &memory)) return memory;
    if (callFails(KrnCall::open) || fileName == nullptr) return -1;
    // krnAppend deliberately maps to nothing: writes must land at the current position, because the
    // save side rewrites strip tables behind it.
    const bool writes = (flags & (krnReadWrite | krnAppend | krnCreate | krnTruncate)) != 0;
    const int fd = pxkrn::platformOpen(fileName, writes, (flags & krnCreate) != 0, mode);
    if (fd < 0) return -1;
    const int64_t size = pxkrn::platformFileSize(fd);
    if (size < 0) {
        pxkrn::platformClose(fd);
        return -1;
    }
    // Truncation waits until the size check has passed, so that a file too large to serve is never
    // emptied on the way to refusing it.
    if (size > INT32_MAX) {
        pxkrn::platformClose(fd);
        return krnFileTooLarge;
    }
    if ((flags & krnTruncate) != 0 && !pxkrn::platformTruncate(fd)) {
        pxkrn::platformClose(fd);
        return -1;
    }
    pxkrn::noteHandleOpened(fd);
    return fd;
}

int32_t PXTIF_CALL krnClose(int32_t handle) {
    if (pxkrn::isMemoryHandle(handle)) return pxkrn::memoryClose(handle);
    if (handle < 0 || !pxkrn::noteHandleClosed(handle)) return -1;
    return pxkrn::platformClose(handle) ? 0 : -1;
}

int32_t PXTIF_CALL krnRead(int32_t handle, void* buffer, int32_t count) {
    if (pxkrn::isMemoryHandle(handle)) return pxkrn::memoryRead(handle, buffer, count);
    if (callFails(KrnCall::read)) return -1;
    if (handle < 0 || count < 0 || (buffer == nullptr && count > 0)) return -1;
    const int32_t want = transferLimit(KrnCall::read, count);
    auto* out = static_cast<unsigned char*>(buffer);
    int32_t done = 0;
    while (done < want) {
        const int64_t got = pxkrn::platformRead(handle, out + done, want - done);
        if (got <= 0) break;
        done += static_cast<int32_t>(got);
    }
    return done;
}

int32_t PXTIF_CALL krnWrite(int32_t handle, const void* buffer, int32_t count) {
    if (pxkrn::isMemoryHandle(handle)) return pxkrn::memoryWrite(handle, buffer, count);
    if (callFails(KrnCall::write)) return -1;
    if (handle < 0 || count < 0 || (buffer == nullptr && count > 0)) return -1;
    // A write must not push the file beyond what a signed 32-bit offset can name.
    const int64_t position = pxkrn::platformSeek(handle, 0, SeekFrom::current);
    if (position < 0 || position + count > INT32_MAX) return -1;
    const int32_t want = transferLimit(KrnCall::write, count);
    const auto* in = static_cast<const unsigned char*>(buffer);
    int32_t done = 0;
    while (done < want) {
        const int64_t put = pxkrn::platformWrite(handle, in + done, want - done);
        if (put <= 0) break;
        done += static_cast<int32_t>(put);
    }
    return done;
}

int32_t PXTIF_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    if (pxkrn::isMemoryHandle(handle)) return pxkrn::memorySeek(handle, offset, origin);
    if (callFails(KrnCall::seek)) return -1;
    if (handle < 0) return -1;
    SeekFrom from;
    switch (origin) {
        case krnSeekSet: from = SeekFrom::start; break;
        case krnSeekCurrent: from = SeekFrom::current; break;
        case krnSeekEnd: from = SeekFrom::end; break;
        default: return -1;
    }
    // An absolute offset is an int32_t, so only relative moves can land beyond what the result can
    // name, and only they need the position to go back to: a move from the current position knows
    // where it started from where it lands, only a move from the end asks first.
    if (from != SeekFrom::end) {
        const int64_t at = pxkrn::platformSeek(handle, offset, from);
        if (at < 0) return -1;
        if (at > INT32_MAX) {
            pxkrn::platformSeek(handle, at - offset, SeekFrom::start);
            return -1;
        }
        return static_cast<int32_t>(at);
    }
    const int64_t before = pxkrn::platformSeek(handle, 0, SeekFrom::current);
    if (before < 0) return -1;
    const int64_t after = pxkrn::platformSeek(handle, offset, from);
    if (after < 0) return -1;
    if (after > INT32_MAX) {
        pxkrn::platformSeek(handle, before, SeekFrom::start);
        return -1;
    }
    return static_cast<int32_t>(after);
}
