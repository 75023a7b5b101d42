// YCbCr pages (PhotometricInterpretation 6) reach the host as RGB: each sample taken to its range
// by ReferenceBlackWhite, then to red, green and blue by the luma weights of YCbCrCoefficients.
// Tables of the page's sample values make the conversion of a pixel three sums.
#pragma once

#include <cstdint>

#include "tiff/tiff_directory.h"

namespace pxtif {

// Contributions of each stored sample value, in 1/65536: to all three colours (Y), to red (Cr), to
// blue (Cb), and to green (Cb and Cr).
struct YCbCrTables {
    int32_t luma[256];
    int32_t redFromCr[256];
    int32_t blueFromCb[256];
    int32_t greenFromCb[256];
    int32_t greenFromCr[256];
};

// Builds the tables of the directory's YCbCrCoefficients and ReferenceBlackWhite. Degenerate
// values (a luma weight of 0 for green, a reference range of no width) are taken as the TIFF
// defaults, which every reader shows the same way.
void buildYCbCrTables(const TiffDirectory& directory, YCbCrTables* tables);

// Converts pixelCount pixels (Y, Cb, Cr) of row in place into (R, G, B).
void ycbcrRowToRgb(const YCbCrTables& tables, uint8_t* row, int32_t pixelCount);

}  // namespace pxtif
