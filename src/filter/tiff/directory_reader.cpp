/*
 * Serves reads at absolute file offsets, from a memory window where possible. read bounds the span
 * by the file size, sends one larger than the window straight to the file, and has fillWindow move
 * the window when the span is not wholly inside it.
 */
#include "tiff/directory_reader.h"

#include <cstring>

#include "checked_math.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

bool readStraight(int32_t handle, int64_t offset, void* out, int32_t bytes) {
    // Within the file means within the signed 32-bit range of the kernel's offsets.
    const auto at = static_cast<int32_t>(offset);
    return krnSeek(handle, at, krnSeekSet) == at && krnRead(handle, out, bytes) == bytes;
}

}  // namespace

bool DirectoryReader::fillWindow(int64_t offset, int32_t bytes) {
    windowStart_ = offset;
    // Emptied before the seek, so that a failed seek or read cannot leave old bytes passing for
    // those at the new offset.
    windowLength_ = 0;
    const int64_t left = int64_t{fileSize_} - offset;
    const auto want = static_cast<int32_t>(left < capacity_ ? left : capacity_);
    const auto at = static_cast<int32_t>(offset);
    if (krnSeek(handle_, at, krnSeekSet) != at) return false;
    const int32_t got = krnRead(handle_, window_, want);
    if (got > 0) windowLength_ = got;
    return windowLength_ >= bytes;
}

bool DirectoryReader::read(int64_t offset, void* out, int32_t bytes) {
    if (!pxcommon::spanInFile(offset, bytes, fileSize_)) return false;
    if (bytes == 0) return true;
    // Without a window capacity_ is 0, so non-empty spans go this way.
    if (bytes > capacity_) return readStraight(handle_, offset, out, bytes);
    const bool inWindow = offset >= windowStart_ && offset + bytes <= windowStart_ + windowLength_;
    if (!inWindow && !fillWindow(offset, bytes)) return false;
    std::memcpy(out, window_ + (offset - windowStart_), static_cast<size_t>(bytes));
    return true;
}

}  // namespace pxtif
