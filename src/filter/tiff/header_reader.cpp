#include "tiff/header_reader.h"

#include "byte_order.h"
#include "tiff/directory_chain.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// The header's checks; true with the cursor's byte order, version and first directory set.
bool takeHeader(const uint8_t* header, TiffCursor* cursor) {
    if (header[0] != header[1] || (header[0] != byteOrderIntel && header[0] != byteOrderMotorola)) return false;
    cursor->byteOrder = static_cast<char>(header[0]);
    cursor->version = pxcommon::readU16(header + 2, cursor->byteOrder);
    if (cursor->version != tiffVersion) return false;
    // The first directory may lie anywhere the file can be sought to; only later links are bounded.
    cursor->directoryOffset = static_cast<int32_t>(pxcommon::readU32(header + 4, cursor->byteOrder));
    return true;
}

}  // namespace

bool readHeader(int32_t handle, TiffCursor* cursor) {
    uint8_t header[8];
    if (krnRead(handle, header, 8) != 8 || !takeHeader(header, cursor)) return false;
    const int32_t offset = cursor->directoryOffset;
    if (krnSeek(handle, offset, krnSeekSet) != offset) return false;
    uint8_t count[2];
    if (krnRead(handle, count, 2) != 2) return false;
    cursor->entryCount = static_cast<int16_t>(pxcommon::readU16(count, cursor->byteOrder));
    return true;
}

bool readHeader(DirectoryReader& reader, TiffCursor* cursor) {
    uint8_t header[8];
    return reader.read(0, header, 8) && takeHeader(header, cursor) &&
           enterDirectory(reader, cursor, cursor->directoryOffset);
}

}  // namespace pxtif
