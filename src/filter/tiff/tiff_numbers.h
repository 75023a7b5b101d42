// The numbers of the TIFF format, in one place for the readers and the writer: the header, field
// types, the size of a directory entry, the tags (TIFF 6.0 names) and the values of Compression,
// PhotometricInterpretation, PlanarConfiguration and FillOrder this filter knows.
#pragma once

#include <cstdint>

namespace pxtif {

// The 8-byte header: two equal byte-order letters, the version, the first directory's offset.
constexpr char byteOrderIntel = 'I';     // least significant byte first; what the writer uses
constexpr char byteOrderMotorola = 'M';  // most significant byte first
constexpr uint16_t tiffVersion = 42;
constexpr int32_t headerBytes = 8;

constexpr uint16_t typeByte = 1;
constexpr uint16_t typeAscii = 2;
constexpr uint16_t typeShort = 3;
constexpr uint16_t typeLong = 4;
constexpr uint16_t typeRational = 5;
constexpr uint16_t typeUndefined = 7;

constexpr int32_t entryBytes = 12;  // tag, type, count, value field

namespace tag {

enum : uint16_t {
    newSubfileType = 254,
    subfileType = 255,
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
    whitePoint = 318,
    predictor = 317,
    colorMap = 320,
    tileWidth = 322,
    tileLength = 323,
    tileOffsets = 324,
    tileByteCounts = 325,
    sampleFormat = 339,
    jpegTables = 347,
    jpegInterchangeFormat = 513,
    jpegInterchangeFormatLength = 514,
    ycbcrCoefficients = 529,
    ycbcrSubSampling = 530,
    referenceBlackWhite = 532,
};

}  // namespace tag

namespace compression {
enum : int32_t {
    none = 1,
    modifiedHuffman = 2,  // CCITT Group 3 one-dimensional, no EOLs
    group3 = 3,           // T.4, with T4Options
    group4 = 4,           // T.6
    lzw = 5,
    jpeg = 7,
    deflate = 8,
    packBits = 32773,
    adobeDeflate = 32946,
    lzma = 34925,
    zstd = 50000,
    webp = 50001,
};
}  // namespace compression

namespace photometric {
enum : uint32_t {
    whiteIsZero = 0,
    blackIsZero = 1,
    rgb = 2,
    palette = 3,
    separated = 5,  // CMYK inks
    yCbCr = 6,
    cieLab = 8,     // L* 0 to 100 over 0 to 255, a* and b* signed
    iccLab = 9,     // L* likewise, a* and b* offset by 128
};
}  // namespace photometric

namespace planar {
enum : uint32_t {
    chunky = 1,    // the samples of a pixel together
    separate = 2,  // each sample in a plane of its own
};
}  // namespace planar

// FillOrder 2: a byte's first pixel lies in its least significant bit.
constexpr uint32_t fillOrderLowBitFirst = 2;

}  // namespace pxtif
