#include "filter/load/row_form.h"

#include <algorithm>

namespace pxtif {

namespace {

void takeHighBytes(uint8_t* row, int32_t pixelCount, int32_t sampleBytes, char byteOrder) {
    const int32_t high = byteOrder == 'M' ? 0 : sampleBytes - 1;
    // Byte i is written after the sample at sampleBytes x i was read, and never ahead of it.
    for (int32_t i = 0; i < pixelCount; ++i) row[i] = row[static_cast<int64_t>(i) * sampleBytes + high];
}

// Two 12-bit samples in three bytes, the first bit of the first sample the highest of byte 0.
void reducePacked12(uint8_t* row, int32_t pixelCount) {
    for (int32_t i = 0; i < pixelCount; ++i) {
        const int64_t at = static_cast<int64_t>(i / 2) * 3;
        row[i] = (i & 1) == 0 ? row[at] : static_cast<uint8_t>(row[at + 1] << 4 | row[at + 2] >> 4);
    }
}

uint32_t bitsAt(const uint8_t* row, int64_t bitPosition, int32_t count) {
    uint32_t value = 0;
    for (int32_t b = 0; b < count; ++b, ++bitPosition) {
        value = value << 1 | ((row[bitPosition >> 3] >> (7 - (bitPosition & 7))) & 1u);
    }
    return value;
}

// Red, green and blue of 5 bits each, one pixel after the other in one bit stream, into words of
// bits 10-14 red, 5-9 green, 0-4 blue. Widening runs from the last pixel back: the bits of pixel i
// lie before byte 2i, so no word overwrites bits still to be read.
void widenPacked555(uint8_t* row, int32_t pixelCount) {
    for (int32_t i = pixelCount - 1; i >= 0; --i) {
        const uint32_t word = bitsAt(row, int64_t{i} * 15, 15);
        row[2 * static_cast<int64_t>(i)] = static_cast<uint8_t>(word);
        row[2 * static_cast<int64_t>(i) + 1] = static_cast<uint8_t>(word >> 8);
    }
}

}  // namespace

int32_t highByteSampleBytes(uint32_t rowForm) {
    switch (rowForm) {
        case rowFormHighByte16: return 2;
        case rowFormHighByte24: return 3;
        case rowFormHighByte32: return 4;
        default: return 0;
    }
}

int64_t packedRowBytes(uint32_t rowForm, int64_t pixelCount) {
    const int64_t bits = rowForm == rowFormPacked555 ? 15 : 12;
    return (pixelCount * bits + 7) / 8;
}

int32_t convertedRowBytes(uint32_t rowForm, int32_t pixelCount, int32_t storedBytes) {
    const int32_t pixels = std::max(pixelCount, 0);
    switch (rowForm) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32:
        case rowFormPacked12: return pixels;
        case rowFormPacked555: return 2 * pixels;
        default: return storedBytes;
    }
}

void convertRow(uint32_t rowForm, char byteOrder, uint8_t* row, int32_t pixelCount) {
    switch (rowForm) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32: takeHighBytes(row, pixelCount, highByteSampleBytes(rowForm), byteOrder); break;
        case rowFormPacked12: reducePacked12(row, pixelCount); break;
        case rowFormPacked555: widenPacked555(row, pixelCount); break;
        default: break;
    }
}

}  // namespace pxtif
