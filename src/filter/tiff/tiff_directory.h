// The decoded directory of one page.
#pragma once

#include <cstdint>

namespace pxtif {

struct TiffDirectory {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t compression;
    uint32_t* stripOffsets;     // krnAlloc'd, ended by a 0 entry; owned by the caller of the decoding
    uint32_t* stripByteCounts;  // krnAlloc'd, ended by a 0 entry; owned by the caller of the decoding
    int32_t stripCount;
    int32_t samplesPerPixel;
    int32_t rowsPerStrip;  // RowsPerStrip or TileLength; 0 when absent
    uint32_t colorMapOffset;
    int32_t colorMapEntries;
    int32_t paletteColors;
    uint32_t photometric;
    uint32_t planarConfig;
    uint32_t viewPerspective;  // 0 top-down, 2 bottom-up
    uint32_t predictor;
    uint32_t t4Options;
    uint32_t t6Options;
    uint32_t fillOrder;
    uint32_t xResolution;  // whole dots per inch
    uint32_t yResolution;
    uint32_t grayResponseUnit;
    int32_t fileSize;  // set by the caller before the walk
    int32_t tileWidth;  // TileWidth, or ImageWidth for a page without tiles
    // What the load needs beyond the fields above to tell the page's samples apart.
    char byteOrder;         // the file's, 'I' or 'M'
    uint32_t orientation;   // Orientation as stored (1 when absent)
    uint32_t sampleFormat;  // SampleFormat: 1 (unsigned), or the first sample's other kind
    uint32_t sampleBits;    // BitsPerSample of the first sample (0 counted as 8 in a list)
    uint32_t summedBits;    // BitsPerSample summed over the samples, before 15 is stored as 16
    uint32_t rowForm;       // how the load turns stored rows into delivered rows (see row_form.h)
    // The JPEG tables every strip's stream of a JPEG page may leave out (JPEGTables), and the whole
    // stream of an old-style JPEG page (JPEGInterchangeFormat and its length); 0 bytes: none.
    uint32_t jpegTablesOffset;
    uint32_t jpegTablesBytes;
    uint32_t jpegStreamOffset;
    uint32_t jpegStreamBytes;
    bool byteCountsGuessed;  // full mode: the page states no byte counts; they were made up
    uint32_t colourRule;    // how the load turns the 8-bit samples of a row into host pixels (colour_rule.h)
    // The colour tags of YCbCr and CIELab pages, rationals as their quotients.
    uint32_t ycbcrSubsampling[2];  // YCbCrSubSampling, horizontal and vertical (2, 2 when absent)
    float ycbcrCoefficients[3];    // YCbCrCoefficients: LumaRed, LumaGreen, LumaBlue
    float referenceBlackWhite[6];  // ReferenceBlackWhite: black and white of each of the three samples
    float whitePoint[2];           // WhitePoint chromaticity x, y (0, 0 when absent)
    bool colourTagsUnread;         // one of these tags lies outside the file: its page is not converted
};

// A page without a PhotometricInterpretation entry is taken as "black is zero".
constexpr uint32_t defaultPhotometric = 1;

}  // namespace pxtif
