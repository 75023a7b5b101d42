#include "tiff/directory_chain.h"

#include "byte_order.h"
#include "checked_math.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

int32_t readDirectoryLink(int32_t handle, const TiffCursor& cursor, int32_t fileSize, int32_t* link) {
    uint8_t bytes[4];
    if (krnRead(handle, bytes, 4) != 4) return 0;
    const auto value = static_cast<int32_t>(pxcommon::readU32(bytes, cursor.byteOrder));
    if (linkEndsChain(value, fileSize)) return 0;
    *link = value;
    return 1;
}

int32_t enterDirectory(int32_t handle, TiffCursor* cursor, int32_t link) {
    if (krnSeek(handle, link, krnSeekSet) != link) return 0;
    cursor->directoryOffset = link;
    uint8_t count[2];
    if (krnRead(handle, count, 2) != 2) return 0;
    cursor->entryCount = static_cast<int16_t>(pxcommon::readU16(count, cursor->byteOrder));
    return 1;
}

int32_t nextDirectory(int32_t handle, TiffCursor* cursor, int32_t fileSize) {
    int32_t link = 0;
    if (!readDirectoryLink(handle, *cursor, fileSize, &link)) return 0;
    return enterDirectory(handle, cursor, link);
}

int32_t directoryLinkPosition(const TiffCursor& cursor, int32_t* position) {
    const int64_t at = int64_t{cursor.directoryOffset} + 2 + int64_t{pxtif::entryBytes} * directoryEntryCount(cursor);
    return pxcommon::checkedNarrow(at, position) ? 1 : 0;
}

}  // namespace pxtif
