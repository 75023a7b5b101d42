/*
 * Maps each primitive to one POSIX call on a descriptor that platformOpen returns and the caller
 * ends with platformClose. Open, read and write start again when a signal interrupts them before
 * anything moved. Nothing is kept between calls, and errno stays as the failing call set it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/platform_files.h"
#include "pxtif/kernel.h"

namespace pxkrn {

int platformOpen(const char* fileName, bool writes, bool create, int32_t mode) {
    const int flags = O_CLOEXEC | (writes ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0);
    mode_t permissions = 0;
    if (mode & krnModeRead) permissions |= S_IRUSR | S_IRGRP | S_IROTH;
    // Write permission brings read with it: krnModeWrite alone asks for 0666, less the umask. The
    // bits count only when O_CREAT makes a new file.
    if (mode & krnModeWrite) permissions |= S_IWUSR | S_IWGRP | S_IWOTH | S_IRUSR | S_IRGRP | S_IROTH;
    int fd;
    do {
        fd = ::open(fileName, flags, permissions);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : fd;
}

int64_t platformFileSize(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) return -1;
    return static_cast<int64_t>(status.st_size);
}

bool platformTruncate(int descriptor) { return ::ftruncate(descriptor, 0) == 0; }

// Not repeated on EINTR: Linux has already freed the descriptor then, and a second close could hit
// one that another thread just opened.
bool platformClose(int descriptor) { return ::close(descriptor) == 0; }

int64_t platformRead(int descriptor, void* buffer, int32_t count) {
    ssize_t got;
    do {
        got = ::read(descriptor, buffer, static_cast<size_t>(count));
    } while (got < 0 && errno == EINTR);
    return got;
}

int64_t platformWrite(int descriptor, const void* buffer, int32_t count) {
    ssize_t put;
    do {
        put = ::write(descriptor, buffer, static_cast<size_t>(count));
    } while (put < 0 && errno == EINTR);
    return put;
}

int64_t platformSeek(int descriptor, int64_t offset, SeekFrom origin) {
    const int whence = origin == SeekFrom::start ? SEEK_SET : origin == SeekFrom::current ? SEEK_CUR : SEEK_END;
    const off64_t at = ::lseek64(descriptor, static_cast<off64_t>(offset), whence);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

}  // namespace pxkrn
