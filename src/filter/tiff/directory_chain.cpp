#include "tiff/directory_chain.h"

#include "byte_order.h"
#include "checked_math.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

bool readDirectoryLink(int32_t handle, const TiffCursor& cursor, int32_t fileSize, int32_t* link) {
    uint8_t bytes[4];
    if (krnRead(handle, bytes, 4) != 4) return false;
    const auto value = static_cast<int32_t>(pxcommon::readU32(bytes, cursor.byteOrder));
    if (linkEndsChain(value, fileSize)) return false;
    *link = value;
    return true;
}

bool enterDirectory(int32_t handle, TiffCursor* cursor, int32_t link) {
    if (krnSeek(handle, link, krnSeekSet) != link) return false;
    cursor->directoryOffset = link;
    uint8_t count[2];
    if (krnRead(handle, count, 2) != 2) return false;
    cursor->entryCount = static_cast<int16_t>(pxcommon::readU16(count, cursor->byteOrder));
    return true;
}

bool nextDirectory(int32_t handle, TiffCursor* cursor, int32_t fileSize) {
    int32_t link = 0;
    if (!readDirectoryLink(handle, *cursor, fileSize, &link)) return false;
    return enterDirectory(handle, cursor, link);
}

bool directoryLinkPosition(const TiffCursor& cursor, int32_t* position) {
    const int64_t at = int64_t{cursor.directoryOffset} + 2 + int64_t{pxtif::entryBytes} * directoryEntryCount(cursor);
    return pxcommon::checkedNarrow(at, position);
}

}  // namespace pxtif
