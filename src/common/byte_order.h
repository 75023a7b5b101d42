// Numbers of a TIFF file in either byte order: 'I' least significant byte first, 'M' most first.
#pragma once

#include <cstdint>

namespace pxcommon {

inline uint16_t readU16(const uint8_t* bytes, char byteOrder) {
    return byteOrder == 'M' ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1])
                            : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

inline uint32_t readU32(const uint8_t* bytes, char byteOrder) {
    if (byteOrder == 'M')
        return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    return uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
}

// Files are always written little-endian.
inline void writeU16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void writeU32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

// Numbers written into a file that already has a byte order (a page appended to an "MM" file).
inline void writeU16(uint8_t* bytes, uint16_t value, char byteOrder) {
    if (byteOrder != 'M') return writeU16(bytes, value);
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

inline void writeU32(uint8_t* bytes, uint32_t value, char byteOrder) {
    if (byteOrder != 'M') return writeU32(bytes, value);
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

}  // namespace pxcommon
