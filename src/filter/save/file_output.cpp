/*
 * Writes numbers to the file as four-byte values in the requested byte order. Both table writers
 * hand a small function to writeValues, which converts up to 256 values at a time on the stack and
 * passes each block to writeAll.
 */
#include "save/file_output.h"

#include "byte_order.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

constexpr int32_t valuesPerBlock = 256;

// Converts the values a block at a time; value(i) gives the i-th number.
template <typename Value>
int32_t writeValues(int32_t handle, int32_t count, char byteOrder, Value value) {
    uint8_t block[4 * valuesPerBlock];
    for (int32_t first = 0; first < count; first += valuesPerBlock) {
        // The last block holds the remainder: 600 values go out as 256, 256 and 88. A count of 0
        // writes nothing and gives pxOk.
        const int32_t inBlock = count - first < valuesPerBlock ? count - first : valuesPerBlock;
        for (int32_t i = 0; i < inBlock; ++i) pxcommon::writeU32(block + 4 * i, value(first + i), byteOrder);
        if (writeAll(handle, block, 4 * inBlock) != pxOk) return pxShortWrite;
    }
    return pxOk;
}

}  // namespace

int32_t writeAll(int32_t handle, const void* bytes, int32_t count) {
    return krnWrite(handle, bytes, count) == count ? pxOk : pxShortWrite;
}

int32_t writeU32Values(int32_t handle, const uint32_t* values, int32_t count, char byteOrder) {
    return writeValues(handle, count, byteOrder, [values](int32_t i) { return values[i]; });
}

int32_t writeStripOffsets(int32_t handle, uint32_t firstOffset, const uint32_t* byteCounts, int32_t count,
                          char byteOrder) {
    uint32_t offset = firstOffset;
    // The running offset is right only because writeValues asks for each index once, in ascending
    // order.
    return writeValues(handle, count, byteOrder, [&offset, byteCounts](int32_t i) {
        const uint32_t here = offset;
        offset += byteCounts[i];
        return here;
    });
}

}  // namespace pxtif
