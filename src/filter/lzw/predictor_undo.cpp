#include "lzw/predictor_undo.h"

#include <algorithm>

namespace pxtif {

namespace {

// Samples of bytesPerPixel bytes each, every byte summed with the same byte of the pixel before.
// The pixel to the left is carried in registers: read back from destination (which may be source)
// every sum waited for the store just made, a store-to-load round trip per byte.
template <int32_t bytesPerPixel>
void undoBytes(int32_t pixelCount, const uint8_t* source, uint8_t* destination) {
    if (pixelCount <= 0) return;
    uint8_t left[bytesPerPixel];
    for (int32_t b = 0; b < bytesPerPixel; ++b) destination[b] = left[b] = source[b];
    for (int32_t k = 1; k < pixelCount; ++k) {
        const int64_t at = int64_t{k} * bytesPerPixel;
        for (int32_t b = 0; b < bytesPerPixel; ++b) {
            left[b] = static_cast<uint8_t>(left[b] + source[at + b]);
            destination[at + b] = left[b];
        }
    }
}

uint32_t wordAt(const uint8_t* bytes, int32_t pixel) {
    return static_cast<uint32_t>(bytes[2 * pixel] | bytes[2 * pixel + 1] << 8);
}

void putWord(uint8_t* bytes, int32_t pixel, uint32_t word) {
    bytes[2 * pixel] = static_cast<uint8_t>(word);
    bytes[2 * pixel + 1] = static_cast<uint8_t>(word >> 8);
}

}  // namespace

void predictorUndo8(int32_t pixelCount, const uint8_t* source, uint8_t* destination) {
    undoBytes<1>(pixelCount, source, destination);
}

void predictorUndo24(int32_t pixelCount, const uint8_t* source, uint8_t* destination) {
    undoBytes<3>(pixelCount, source, destination);
}

void predictorUndoCmyk(int32_t pixelCount, const uint8_t* source, uint8_t* destination) {
    undoBytes<4>(pixelCount, source, destination);
}

void predictorUndo16(int32_t pixelCount, const uint8_t* source, uint8_t* destination) {
    constexpr uint32_t red = 0x7C00;
    constexpr uint32_t green = 0x03E0;
    constexpr uint32_t blue = 0x001F;
    uint32_t left = 0;
    for (int32_t k = 0; k < pixelCount; ++k) {
        const uint32_t difference = wordAt(source, k);
        // Each field's sum is cut back to the field, so no carry reaches the next one.
        const uint32_t word = (((difference & red) + (left & red)) & red) |
                              (((difference & green) + (left & green)) & green) |
                              (((difference & blue) + (left & blue)) & blue);
        putWord(destination, k, word);
        left = word;
    }
}

void predictorUndoWords(int32_t pixelCount, const uint8_t* source, uint8_t* destination) {
    uint32_t left = 0;
    for (int32_t k = 0; k < pixelCount; ++k) {
        left = (wordAt(source, k) + left) & 0xFFFF;
        putWord(destination, k, left);
    }
}

void predictorUndoSamples(int32_t pixelCount, int32_t sampleBytes, int32_t samplesPerPixel, bool bigEndian,
                          uint8_t* row) {
    const uint64_t mask = sampleBytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * sampleBytes)) - 1;
    uint64_t left[4] = {0, 0, 0, 0};
    const int32_t samples = std::clamp(samplesPerPixel, 1, 4);
    const int64_t count = static_cast<int64_t>(pixelCount) * samples;
    for (int64_t k = 0; k < count; ++k) {
        uint8_t* sample = row + k * sampleBytes;
        uint64_t value = 0;
        for (int32_t b = 0; b < sampleBytes; ++b) {
            value |= uint64_t{sample[bigEndian ? b : sampleBytes - 1 - b]} << (8 * (sampleBytes - 1 - b));
        }
        uint64_t& sum = left[k % samples];
        sum = (value + sum) & mask;
        for (int32_t b = 0; b < sampleBytes; ++b) {
            sample[bigEndian ? b : sampleBytes - 1 - b] = static_cast<uint8_t>(sum >> (8 * (sampleBytes - 1 - b)));
        }
    }
}

}  // namespace pxtif
