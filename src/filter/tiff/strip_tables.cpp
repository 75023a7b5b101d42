#include "filter/tiff/strip_tables.h"

#include <limits>

#include "filter/common/byte_order.h"
#include "filter/common/checked_math.h"
#include "filter/tiff/out_of_line_values.h"
#include "filter/tiff/tiff_tags.h"
#include "pxtif/kernel.h"

using pxtif::checkedNarrow;

namespace {

using pxtif::typeShort;

uint32_t* allocateTable(int64_t entries) {
    int32_t bytes = 0;
    if (!checkedNarrow(4 * entries + 4, &bytes)) return nullptr;
    return static_cast<uint32_t*>(krnAlloc(bytes));
}

}  // namespace

int32_t readStripTable(int32_t handle, char byteOrder, int32_t fileSize, const StripTableEntry& entry,
                       uint32_t** table, int32_t* held) {
    krnFree(*table);
    *table = nullptr;
    const int64_t n = entry.count;
    if (n == 1 || (n == 2 && entry.type == typeShort)) {
        uint32_t* block = allocateTable(n);
        if (block == nullptr) return 0;
        block[0] = entry.value;
        block[1] = n == 2 ? entry.second : 0;
        block[n] = 0;
        *table = block;
        *held = static_cast<int32_t>(n);
        return 1;
    }

    // The values lie out of line: refuse a count the file cannot hold before asking for memory.
    const int64_t valueBytes = entry.type == typeShort ? 2 : 4;
    if (n > 0 && !seekToValues(handle, entry.value, n * valueBytes, fileSize)) return 0;
    uint32_t* block = allocateTable(n);
    if (block == nullptr) return 0;
    const auto readBytes = static_cast<int32_t>(n * valueBytes);  // within the file, so it fits
    if (n > 0 && krnRead(handle, block, readBytes) != readBytes) {
        krnFree(block);
        return 0;
    }
    // Widen in place: from the last value to the first, each 16-bit value is read before its 32-bit
    // slot (which starts at or after it) is written.
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    if (valueBytes == 2) {
        for (int64_t i = n - 1; i >= 0; --i) block[i] = pxtif::readU16(bytes + 2 * i, byteOrder);
    } else {
        for (int64_t i = 0; i < n; ++i) block[i] = pxtif::readU32(bytes + 4 * i, byteOrder);
    }
    block[n] = 0;
    *table = block;
    *held = static_cast<int32_t>(n);
    return 1;
}

int32_t makeDefaultByteCounts(TiffDirectory* directory, int32_t* held) {
    // Both dimensions fit 32 bits, so their product fits 64; a multiple of it may not (an RGB page
    // near 2^31 by 2^31), and a size that does not fit is no strip size.
    const int64_t pixels = int64_t{directory->width} * directory->height;
    int64_t bytes = pixels;
    const bool planar = directory->planarConfig == 2;
    if (!planar) {
        switch (directory->bitsPerPixel) {
            case 1: bytes = (pixels + 7) / 8; break;
            case 4: bytes = (pixels + 1) / 2; break;
            case 16:
                if (!pxtif::checkedMul(pixels, int64_t{2}, &bytes)) return 0;
                break;
            case 24:
                if (!pxtif::checkedMul(pixels, int64_t{3}, &bytes)) return 0;
                break;
            default: break;
        }
    }
    // A size that is negative (a missing dimension) or beyond what the kernel can read is no strip
    // size either.
    if (bytes < 0 || bytes > std::numeric_limits<int32_t>::max()) return 0;
    const int32_t entries = planar ? directory->stripCount : 1;
    if (entries < 0) return 0;
    uint32_t* block = allocateTable(entries);
    if (block == nullptr) return 0;
    for (int32_t i = 0; i < entries; ++i) block[i] = static_cast<uint32_t>(bytes);
    block[entries] = 0;
    directory->stripByteCounts = block;
    if (!planar) directory->stripCount = 1;
    *held = entries;
    return 1;
}

void releaseStripTables(TiffDirectory* directory) {
    krnFree(directory->stripOffsets);
    krnFree(directory->stripByteCounts);
    directory->stripOffsets = nullptr;
    directory->stripByteCounts = nullptr;
}
