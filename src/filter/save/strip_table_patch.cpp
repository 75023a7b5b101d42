/*
 * Goes over a page's directory again once its strips are coded, and fills in where each strip
 * starts and how long it is. patchStripTables finds the directory and walks its entries, handing
 * each to rewriteEntry, which passes over all but the two strip tags. The header is read even when
 * the caller names the directory, because it gives the byte order.
 */
#include "save/strip_table_patch.h"

#include "byte_order.h"
#include "save/file_output.h"
#include "tiff/header_reader.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

constexpr uint16_t tagStripOffsets = pxtif::tag::stripOffsets;
constexpr uint16_t tagStripByteCounts = pxtif::tag::stripByteCounts;

// The range is checked before the cast to 32 bits, and a seek that lands anywhere else counts as
// failed.
int32_t seekTo(int32_t handle, int64_t position) {
    if (position < 0 || position > INT32_MAX) return pxSeekFailed;
    const auto at = static_cast<int32_t>(position);
    return krnSeek(handle, at, krnSeekSet) == at ? pxOk : pxSeekFailed;
}

int32_t rewriteEntry(int32_t handle, const uint8_t* entry, char byteOrder, int64_t entryPosition,
                     const uint32_t* stripByteCounts, int32_t stripCount) {
    const uint16_t tag = pxcommon::readU16(entry, byteOrder);
    if (tag != tagStripOffsets && tag != tagStripByteCounts) return pxOk;
    // A SHORT fills only the first two bytes of the field: in a big-endian file, reading all four
    // would turn 8 into 524288.
    const uint32_t value = pxcommon::readU16(entry + 2, byteOrder) == typeShort ? pxcommon::readU16(entry + 8, byteOrder)
                                                                       : pxcommon::readU32(entry + 8, byteOrder);
    if (tag == tagStripByteCounts) {
        if (stripCount == 1) {
            // One strip has no array, so its size goes into the entry, rebuilt as a LONG because a
            // coded size may exceed 65535.
            uint8_t fresh[entryBytes];
            pxcommon::writeU16(fresh, tagStripByteCounts, byteOrder);
            pxcommon::writeU16(fresh + 2, typeLong, byteOrder);
            pxcommon::writeU32(fresh + 4, 1, byteOrder);
            pxcommon::writeU32(fresh + 8, stripByteCounts[0], byteOrder);
            if (seekTo(handle, entryPosition) != pxOk) return pxSeekFailed;
            return pxtif::writeAll(handle, fresh, entryBytes);
        }
        if (seekTo(handle, value) != pxOk) return pxSeekFailed;
        return pxtif::writeU32Values(handle, stripByteCounts, stripCount, byteOrder);
    }
    // A single strip's offset is in the entry already. Otherwise the strips follow the offset and
    // byte-count arrays back to back.
    if (stripCount == 1) return pxOk;
    // For value 200 and strips of 10, 20 and 30 bytes, the two arrays take 24 bytes, the first
    // strip lies at 224 and end comes to 284. The sum is kept in 64 bits so that the check below
    // catches an overflow before anything is written.
    int64_t end = int64_t{value} + 8 * int64_t{stripCount};
    const int64_t firstStrip = end;
    for (int32_t i = 0; i < stripCount; ++i) end += stripByteCounts[i];
    if (end > INT32_MAX) return pxSeekFailed;
    if (seekTo(handle, value) != pxOk) return pxSeekFailed;
    return pxtif::writeStripOffsets(handle, static_cast<uint32_t>(firstStrip), stripByteCounts, stripCount,
                                    byteOrder);
}

}  // namespace

int32_t patchStripTables(int32_t handle, const uint32_t* stripByteCounts, int32_t stripCount,
                         int32_t directoryPosition) {
    if (krnSeek(handle, 0, krnSeekSet) != 0) return pxSeekFailed;
    TiffCursor cursor{};
    if (!readHeader(handle, &cursor)) return pxShortRead;
    const char byteOrder = cursor.byteOrder;
    int32_t entryCount = directoryEntryCount(cursor);
    if (directoryPosition != 0) {
        uint8_t count[2];
        if (seekTo(handle, directoryPosition) != pxOk) return pxSeekFailed;
        if (krnRead(handle, count, 2) != 2) return pxShortRead;
        entryCount = pxcommon::readU16(count, byteOrder);
    }
    // Either way the entry count has just been read, so the position is on the first entry.
    int64_t entryPosition = krnSeek(handle, 0, krnSeekCurrent);
    if (entryPosition < 0) return pxSeekFailed;

    // Entry by entry, so that nothing is allocated for a count read from the file; after a table is
    // rewritten the walk goes on behind its entry, never into the strip data.
    for (int32_t i = 0; i < entryCount; ++i, entryPosition += entryBytes) {
        uint8_t entry[entryBytes];
        if (seekTo(handle, entryPosition) != pxOk) return pxSeekFailed;
        if (krnRead(handle, entry, entryBytes) != entryBytes) return pxShortRead;
        const int32_t rewritten = rewriteEntry(handle, entry, byteOrder, entryPosition, stripByteCounts, stripCount);
        if (rewritten != pxOk) return rewritten;
    }
    return pxOk;
}

}  // namespace pxtif
