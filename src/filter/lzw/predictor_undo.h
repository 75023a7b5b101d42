// Undoing TIFF's horizontal differencing (Predictor 2): every sample was stored as its difference
// from the same sample of the pixel to its left. Each operation restores pixelCount pixels from
// source into destination, which may be the same row; the first pixel is stored as it is.
#pragma once

#include <cstdint>

namespace pxtif {

// One byte per pixel.
void predictorUndo8(int32_t pixelCount, const uint8_t* source, uint8_t* destination);
// 16-bit 5-5-5 pixels, low byte first: bits 10-14, 5-9 and 0-4 each sum modulo 32 on their own; bit
// 15, which no field uses, is 0 in every restored pixel.
void predictorUndo16(int32_t pixelCount, const uint8_t* source, uint8_t* destination);
// Three bytes per pixel, each summed on its own.
void predictorUndo24(int32_t pixelCount, const uint8_t* source, uint8_t* destination);
// Four bytes per pixel (C, M, Y, K), each summed on its own.
void predictorUndoCmyk(int32_t pixelCount, const uint8_t* source, uint8_t* destination);
// 16-bit words, low byte first, summed modulo 65536: 12-bit pages, read at two bytes per pixel.
void predictorUndoWords(int32_t pixelCount, const uint8_t* source, uint8_t* destination);
// Pixels of samplesPerPixel samples of sampleBytes bytes (1 to 4), most significant byte first
// when bigEndian, else last; each sample summed with the same sample of the pixel to its left,
// modulo 2^(8 x sampleBytes), in place.
void predictorUndoSamples(int32_t pixelCount, int32_t sampleBytes, int32_t samplesPerPixel, bool bigEndian,
                          uint8_t* row);

}  // namespace pxtif
