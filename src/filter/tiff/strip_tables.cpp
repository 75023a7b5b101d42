#include "tiff/strip_tables.h"

#include <limits>

#include "byte_order.h"
#include "checked_math.h"
#include "tiff/directory_reader.h"
#include "tiff/tiff_numbers.h"
#include "tiff/row_bytes.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {


uint32_t* allocateTable(int64_t entries) {
    int32_t bytes = 0;
    if (!pxcommon::checkedNarrow(4 * entries + 4, &bytes)) return nullptr;
    return static_cast<uint32_t*>(krnAlloc(bytes));
}

}  // namespace

int32_t readStripTable(DirectoryReader& reader, char byteOrder, const StripTableEntry& entry, uint32_t** table,
                       int32_t* held) {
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
    if (n > 0 && !pxcommon::spanInFile(entry.value, n * valueBytes, reader.fileSize())) return 0;
    uint32_t* block = allocateTable(n);
    if (block == nullptr) return 0;
    const auto readBytes = static_cast<int32_t>(n * valueBytes);  // within the file, so it fits
    if (n > 0 && !reader.read(entry.value, block, readBytes)) {
        krnFree(block);
        return 0;
    }
    // Widen in place: from the last value to the first, each 16-bit value is read before its 32-bit
    // slot (which starts at or after it) is written.
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    if (valueBytes == 2) {
        for (int64_t i = n - 1; i >= 0; --i) block[i] = pxcommon::readU16(bytes + 2 * i, byteOrder);
    } else {
        for (int64_t i = 0; i < n; ++i) block[i] = pxcommon::readU32(bytes + 4 * i, byteOrder);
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
    const bool planar = directory->planarConfig == planar::separate;
    // Planar pages, and chunky ones of any depth but these four, have always been given one byte a
    // pixel; stored files and their readers rely on that.
    const int32_t bits = directory->bitsPerPixel;
    if (!planar && (bits == 1 || bits == 4 || bits == 16 || bits == 24)) bytes = packedBytes(pixels, bits);
    // Computed in full, so that no product wraps; a size that is negative (a missing dimension) or
    // beyond what the kernel can read is no strip size.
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

}  // namespace pxtif
