// The colour rules of the row conversion: how a row of 8-bit samples (as stored, or once reduced
// to 8 bits) becomes host pixels when the page's colour space is not one the host bitmap holds.
#pragma once

#include <cstdint>

#include "load/ycbcr_row.h"
#include "tiff/tiff_directory.h"

namespace pxtif {

enum ColourRule : uint32_t {
    colourAsStored = 0,  // the samples are the host's pixels
    colourCmyk = 1,      // C, M, Y, K into R, G, B, 0 (cmyk_row.h)
    colourGreyAlpha = 2, // grey and alpha into R, G, B, A with R = G = B = grey
    colourYCbCr = 3,     // Y, Cb, Cr into R, G, B (ycbcr_row.h)
};

// What a rule works from besides the row, made once for the page.
struct ColourTables {
    YCbCrTables ycbcr;
};

// The samples a pixel of the rule has before it is converted; 0 for colourAsStored.
int32_t colourRuleSamples(uint32_t rule);

// Bytes of a pixel the rule delivers; 0 for colourAsStored.
int32_t colourRulePixelBytes(uint32_t rule);

// Whether the rule turns a pixel of zero samples into a pixel of zero bytes, so that the zeros
// past a row's data convert to zeros.
bool colourRuleKeepsZeros(uint32_t rule);

// Whether the rule works from tables (buildColourTables).
bool colourRuleHasTables(uint32_t rule);

// Makes the tables of the directory's colourRule (only those it uses).
void buildColourTables(const TiffDirectory& directory, ColourTables* tables);

// Converts pixelCount pixels of row in place by rule, with the page's tables (built by
// buildColourTables; null for a rule without tables). The row holds colourRulePixelBytes x pixelCount bytes; rules that widen a
// pixel run from the last pixel back.
void convertColours(uint32_t rule, const ColourTables* tables, uint8_t* row, int32_t pixelCount);

}  // namespace pxtif
