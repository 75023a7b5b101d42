#include "load/row_form.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pxtif {

namespace {

// Two-byte samples sixteen at a time where the processor has SSE2: both halves of the block are
// loaded before its sixteen bytes are stored over the first of them, and block k + 1's samples lie
// at 32k + 32 on, past what block k writes. High is the byte of a sample that is kept.
template <int32_t high>
void takeHighBytesOfWords(uint8_t* row, int32_t sampleCount) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    for (; i + 16 <= sampleCount; i += 16) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i + 16));
        if (high == 1) {
            first = _mm_srli_epi16(first, 8);
            second = _mm_srli_epi16(second, 8);
        } else {
            first = _mm_and_si128(first, lowBytes);
            second = _mm_and_si128(second, lowBytes);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(first, second));
    }
#endif
    for (; i < sampleCount; ++i) row[i] = row[2 * i + high];
}

void takeHighBytes(uint8_t* row, int32_t pixelCount, int32_t sampleBytes, char byteOrder) {
    const int32_t high = byteOrder == 'M' ? 0 : sampleBytes - 1;
    if (sampleBytes == 2) {
        if (high == 0) takeHighBytesOfWords<0>(row, pixelCount);
        else takeHighBytesOfWords<1>(row, pixelCount);
        return;
    }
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

// Four 2-bit pixels a byte into two 4-bit pixels a byte, each keeping its value (0 to 3), in the
// (pixelCount + 1) / 2 bytes of a 4-bit row; the padding bits of the last stored byte become zeros.
// From the last byte back: byte j is read before bytes 2j and 2j + 1 are written, and no later
// byte lies before them.
void widen2BitRow(uint8_t* row, int32_t pixelCount) {
    const int64_t storedBytes = (int64_t{pixelCount} + 3) / 4;
    const int64_t widenedBytes = (int64_t{pixelCount} + 1) / 2;
    for (int64_t j = storedBytes - 1; j >= 0; --j) {
        const uint32_t b = row[j];
        const auto second = static_cast<uint8_t>((b >> 2 & 3u) << 4 | (b & 3u));
        row[2 * j] = static_cast<uint8_t>((b >> 6 & 3u) << 4 | (b >> 4 & 3u));
        if (2 * j + 1 < widenedBytes) row[2 * j + 1] = second;
    }
    if (pixelCount % 2 != 0) row[widenedBytes - 1] &= 0xF0;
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

int32_t convertedRowBytes(uint32_t rowForm, int32_t pixelCount, int32_t storedBytes, int32_t samplesPerPixel) {
    const int32_t pixels = std::max(pixelCount, 0);
    switch (rowForm) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32: return pixels * std::max(samplesPerPixel, 1);
        case rowFormPacked12: return pixels;
        case rowFormPacked555: return 2 * pixels;
        case rowFormWidened2: return static_cast<int32_t>((int64_t{pixels} + 1) / 2);
        default: return storedBytes;
    }
}

void convertRow(uint32_t rowForm, char byteOrder, uint8_t* row, int32_t pixelCount, int32_t samplesPerPixel) {
    switch (rowForm) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32:
            takeHighBytes(row, pixelCount * std::max(samplesPerPixel, 1), highByteSampleBytes(rowForm), byteOrder);
            break;
        case rowFormPacked12: reducePacked12(row, pixelCount); break;
        case rowFormPacked555: widenPacked555(row, pixelCount); break;
        case rowFormWidened2: widen2BitRow(row, pixelCount); break;
        default: break;
    }
}

}  // namespace pxtif
