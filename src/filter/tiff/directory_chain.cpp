/*
 * Steps from one directory to the next, either at the current file position or through a
 * DirectoryReader at offsets worked out from the cursor. Both forms share takeLink and
 * takeEntryCount, so they agree on where the chain ends. The handle form needs the position right
 * behind the cursor's entries.
 */
#include "tiff/directory_chain.h"

#include "byte_order.h"
#include "checked_math.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// A link of 2^31 or more turns negative in the cast and so ends the chain. In a file of 1000
// bytes, 935 is followed and 936 is not.
bool takeLink(const uint8_t* bytes, const TiffCursor& cursor, int32_t fileSize, int32_t* link) {
    const auto value = static_cast<int32_t>(pxcommon::readU32(bytes, cursor.byteOrder));
    if (linkEndsChain(value, fileSize)) return false;
    *link = value;
    return true;
}

// The field is signed, so a count of 40000 is held as -25536; take it through directoryEntryCount.
void takeEntryCount(const uint8_t* bytes, TiffCursor* cursor) {
    cursor->entryCount = static_cast<int16_t>(pxcommon::readU16(bytes, cursor->byteOrder));
}

}  // namespace

bool readDirectoryLink(int32_t handle, const TiffCursor& cursor, int32_t fileSize, int32_t* link) {
    uint8_t bytes[4];
    return krnRead(handle, bytes, 4) == 4 && takeLink(bytes, cursor, fileSize, link);
}

bool enterDirectory(int32_t handle, TiffCursor* cursor, int32_t link) {
    if (krnSeek(handle, link, krnSeekSet) != link) return false;
    cursor->directoryOffset = link;
    uint8_t count[2];
    if (krnRead(handle, count, 2) != 2) return false;
    takeEntryCount(count, cursor);
    return true;
}

bool readDirectoryLink(DirectoryReader& reader, const TiffCursor& cursor, int32_t* link) {
    int32_t at = 0;
    uint8_t bytes[4];
    return directoryLinkPosition(cursor, &at) && reader.read(at, bytes, 4) &&
           takeLink(bytes, cursor, reader.fileSize(), link);
}

bool enterDirectory(DirectoryReader& reader, TiffCursor* cursor, int32_t link) {
    cursor->directoryOffset = link;
    uint8_t count[2];
    if (!reader.read(link, count, 2)) return false;
    takeEntryCount(count, cursor);
    return true;
}

bool nextDirectory(int32_t handle, TiffCursor* cursor, int32_t fileSize) {
    int32_t link = 0;
    if (!readDirectoryLink(handle, *cursor, fileSize, &link)) return false;
    return enterDirectory(handle, cursor, link);
}

bool directoryLinkPosition(const TiffCursor& cursor, int32_t* position) {
    // A directory at 8 with 10 entries has its link at 8 + 2 + 120 = 130.
    const int64_t at = int64_t{cursor.directoryOffset} + 2 + int64_t{pxtif::entryBytes} * directoryEntryCount(cursor);
    return pxcommon::checkedNarrow(at, position);
}

}  // namespace pxtif
