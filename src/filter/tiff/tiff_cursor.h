// The cursor on a file's directory chain: byte order and the directory reached last.
#pragma once

#include <cstdint>

namespace pxtif {

#pragma pack(push, 1)
struct TiffCursor {
    char byteOrder;  // 'I' or 'M'
    uint16_t version;
    int32_t directoryOffset;
    int16_t entryCount;  // as stored; read it through directoryEntryCount()
};
#pragma pack(pop)
static_assert(sizeof(TiffCursor) == 9, "the cursor's fields lie without gaps");

// TIFF counts a directory's entries as an unsigned 16-bit number; a count of 32768 or more is a
// large count, never a negative one.
inline int32_t directoryEntryCount(const TiffCursor& cursor) {
    return static_cast<uint16_t>(cursor.entryCount);
}

}  // namespace pxtif
