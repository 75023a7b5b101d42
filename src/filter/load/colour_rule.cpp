/*
 * Maps a page's colour rule to its pixel sizes, its tables and its in-place row converter. A rule
 * outside the switches counts as samples stored as the host wants them: sizes are 0 and the row
 * stays untouched.
 */
#include "load/colour_rule.h"

#include "load/cmyk_row.h"
#include "load/grey_alpha_row.h"

namespace pxtif {

int32_t colourRuleSamples(uint32_t rule) {
    switch (rule) {
        case colourCmyk: return 4;
        case colourGreyAlpha: return 2;
        case colourYCbCr: return 3;
        default: return 0;
    }
}

int32_t colourRulePixelBytes(uint32_t rule) {
    switch (rule) {
        // Grey and alpha grow from 2 samples to 4 bytes, so 100 pixels need a 400-byte row.
        case colourCmyk:
        case colourGreyAlpha: return 4;
        case colourYCbCr: return 3;
        default: return 0;
    }
}

// Four zero CMYK samples give 255 - 0 - 0 = 255 in each colour, so blank data turns white.
bool colourRuleKeepsZeros(uint32_t rule) { return rule != colourCmyk && rule != colourYCbCr; }

bool colourRuleHasTables(uint32_t rule) { return rule == colourYCbCr; }

void buildColourTables(const TiffDirectory& directory, ColourTables* tables) {
    if (directory.colourRule == colourYCbCr) buildYCbCrTables(directory, &tables->ycbcr);
}

void convertColours(uint32_t rule, const ColourTables* tables, uint8_t* row, int32_t pixelCount) {
    switch (rule) {
        case colourCmyk: cmykRowToRgb(row, pixelCount); break;
        case colourGreyAlpha: greyAlphaRowToRgba(row, pixelCount); break;
        case colourYCbCr:
            if (tables != nullptr) ycbcrRowToRgb(tables->ycbcr, row, pixelCount);
            break;
        default: break;
    }
}

}  // namespace pxtif
