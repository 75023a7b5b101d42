#include "tiff/header_reader.h"

#include "byte_order.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

bool readHeader(int32_t handle, TiffCursor* cursor) {
    uint8_t header[8];
    if (krnRead(handle, header, 8) != 8) return false;
    if (header[0] != header[1] || (header[0] != byteOrderIntel && header[0] != byteOrderMotorola)) return false;
    cursor->byteOrder = static_cast<char>(header[0]);
    cursor->version = pxcommon::readU16(header + 2, cursor->byteOrder);
    if (cursor->version != tiffVersion) return false;

    // The first directory may lie anywhere the file can be sought to; only later links are bounded.
    const auto offset = static_cast<int32_t>(pxcommon::readU32(header + 4, cursor->byteOrder));
    cursor->directoryOffset = offset;
    if (krnSeek(handle, offset, krnSeekSet) != offset) return false;
    uint8_t count[2];
    if (krnRead(handle, count, 2) != 2) return false;
    cursor->entryCount = static_cast<int16_t>(pxcommon::readU16(count, cursor->byteOrder));
    return true;
}

}  // namespace pxtif
