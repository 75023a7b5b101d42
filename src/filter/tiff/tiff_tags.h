// Numbers of the TIFF format that the readers share: field types, the size of a directory entry,
// and the tags this filter reads (TIFF 6.0 names).
#pragma once

#include <cstdint>

namespace pxtif {

constexpr uint16_t typeByte = 1;
constexpr uint16_t typeAscii = 2;
constexpr uint16_t typeShort = 3;
constexpr uint16_t typeLong = 4;
constexpr uint16_t typeRational = 5;

constexpr int32_t entryBytes = 12;  // tag, type, count, value field

namespace tag {

enum : uint16_t {
    imageWidth = 256,
    imageLength = 257,
    bitsPerSample = 258,
    compression = 259,
    photometricInterpretation = 262,
    fillOrder = 266,
    stripOffsets = 273,
    orientation = 274,
    samplesPerPixel = 277,
    rowsPerStrip = 278,
    stripByteCounts = 279,
    xResolution = 282,
    yResolution = 283,
    planarConfiguration = 284,
    grayResponseUnit = 290,
    t4Options = 292,
    t6Options = 293,
    resolutionUnit = 296,
    predictor = 317,
    colorMap = 320,
    tileWidth = 322,
    tileLength = 323,
    tileOffsets = 324,
    tileByteCounts = 325,
    sampleFormat = 339,
};

}  // namespace tag

}  // namespace pxtif
