// The forms in which a page's stored rows reach the host when they are not the page's own depth:
// samples of more than a byte (grey or colour), delivered as 8-bit samples, 12-bit and 5,5,5
// samples stored packed (as TIFF stores them), delivered in the forms the toolkit reads from
// two-byte words, and 2-bit pixels, delivered as 4-bit ones (the host has no 2-bit bitmap).
#pragma once

#include <cstdint>

#include "tiff/tiff_directory.h"

namespace pxtif {

enum RowForm : uint32_t {
    rowFormByDepth = 0,     // as the depth gives it (12-bit pages as two-byte words, reduced)
    rowFormHighByte16 = 1,  // 16-bit samples: each becomes its most significant byte
    rowFormHighByte24 = 2,  // 24-bit grey samples, likewise
    rowFormHighByte32 = 3,  // 32-bit grey samples, likewise
    rowFormPacked12 = 4,    // 12-bit samples, two pixels in three bytes: their upper eight bits
    rowFormPacked555 = 5,   // 5,5,5 samples, 15 bits a pixel: 5-5-5 words, low byte first
    rowFormWidened2 = 6,    // 2-bit pixels: each becomes a 4-bit pixel of the same value
};

// Bytes of one sample of a high-byte form (2, 3 or 4); 0 for the other forms.
int32_t highByteSampleBytes(uint32_t rowForm);

// Bytes of a stored row of pixelCount pixels in the packed forms.
int64_t packedRowBytes(uint32_t rowForm, int64_t pixelCount);

// Bytes a row of pixelCount pixels of samplesPerPixel samples takes once converted; storedBytes
// for rowFormByDepth. Only the high-byte forms have pixels of several samples.
int32_t convertedRowBytes(uint32_t rowForm, int32_t pixelCount, int32_t storedBytes, int32_t samplesPerPixel = 1);

// Converts pixelCount pixels of row in place from the stored form into the delivered one. The row
// must hold convertedRowBytes bytes. byteOrder is the file's: a sample's most significant byte is
// its first in "MM" files, its last in "II" files.
void convertRow(uint32_t rowForm, char byteOrder, uint8_t* row, int32_t pixelCount, int32_t samplesPerPixel = 1);

}  // namespace pxtif
