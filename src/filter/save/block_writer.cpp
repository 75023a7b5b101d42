/*
 * Gathers bytes in a block that put fills and flush empties through krnWrite, both sharing one
 * failure flag that is never reset.
 */
#include "save/block_writer.h"

#include <cstring>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace pxtif {

int32_t BlockWriter::put(const void* bytes, int32_t count) {
    if (failed_) return pxShortWrite;
    if (!block_) {
        failed_ = krnWrite(handle_, bytes, count) != count;
        return failed_ ? pxShortWrite : pxOk;
    }
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const int32_t room = capacity_ - held_;
        const int32_t take = count < room ? count : room;
        std::memcpy(block_.get() + held_, in, static_cast<size_t>(take));
        held_ += take;
        in += take;
        count -= take;
        // A full block goes out at once, so room is never zero: with 10 bytes free, a put of 25
        // takes 10, flushes, then goes on with 15.
        if (held_ == capacity_ && flush() != pxOk) return pxShortWrite;
    }
    return pxOk;
}

int32_t BlockWriter::flush() {
    if (failed_) return pxShortWrite;
    const int32_t held = held_;
    // Cleared before the write, so the bytes of a short write are dropped, not retried.
    held_ = 0;
    if (held > 0 && krnWrite(handle_, block_.get(), held) != held) failed_ = true;
    return failed_ ? pxShortWrite : pxOk;
}

}  // namespace pxtif
