/*
 * Maps each primitive to one call of the Windows C library on its int descriptors, which
 * platformOpen returns and platformClose ends. There are no retry loops, and no state is kept
 * between calls. The 64-bit variants of stat and seek carry sizes and positions past 2 GiB.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "kernel/platform_files.h"
#include "pxtif/kernel.h"

namespace pxkrn {

int platformOpen(const char* fileName, bool writes, bool create, int32_t mode) {
    const int flags = _O_BINARY | _O_NOINHERIT | (writes ? _O_RDWR : _O_RDONLY) | (create ? _O_CREAT : 0);
    int permissions = 0;
    if (mode & krnModeRead) permissions |= _S_IREAD;
    // The C library knows one read and one write bit; a file created with _S_IREAD alone becomes
    // read-only.
    if (mode & krnModeWrite) permissions |= _S_IREAD | _S_IWRITE;
    const int fd = ::_open(fileName, flags, permissions);
    return fd < 0 ? -1 : fd;
}

int64_t platformFileSize(int descriptor) {
    struct _stati64 status {};
    if (::_fstati64(descriptor, &status) != 0 || (status.st_mode & _S_IFDIR) != 0) return -1;
    return static_cast<int64_t>(status.st_size);
}

bool platformTruncate(int descriptor) { return ::_chsize(descriptor, 0) == 0; }

bool platformClose(int descriptor) { return ::_close(descriptor) == 0; }

int64_t platformRead(int descriptor, void* buffer, int32_t count) {
    // _read answers an int, so its -1 widens to the -1 the interface promises.
    return ::_read(descriptor, buffer, static_cast<unsigned>(count));
}

int64_t platformWrite(int descriptor, const void* buffer, int32_t count) {
    return ::_write(descriptor, buffer, static_cast<unsigned>(count));
}

int64_t platformSeek(int descriptor, int64_t offset, SeekFrom origin) {
    const int whence = origin == SeekFrom::start ? SEEK_SET : origin == SeekFrom::current ? SEEK_CUR : SEEK_END;
    const int64_t at = ::_lseeki64(descriptor, offset, whence);
    return at < 0 ? -1 : at;
}

}  // namespace pxkrn
