#include "save/strip_layout.h"
#include "tiff/row_bytes.h"

#include "pxtif/filter.h"

namespace pxtif {

namespace {

constexpr int32_t stripTarget = 8192;

// Rows, strip tables and a directory must all lie within a 32-bit file: the tables take 8 bytes a
// strip, and a generous allowance covers the directory and its values.
constexpr int64_t directoryAllowance = int64_t{1} << 20;

int64_t rowBytesAt(int32_t bitsPerPixel, int64_t width) {
    switch (bitsPerPixel) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24: return packedBytes(width, bitsPerPixel);
        default: return 0;
    }
}

bool fitsInFile(int64_t totalBytes, int64_t stripCount) {
    return totalBytes + 8 * stripCount + directoryAllowance <= INT32_MAX;
}

}  // namespace

int32_t layoutRowStrips(int32_t bitsPerPixel, int32_t width, int32_t height, bool lzw, StripLayout* layout) {
    if (width <= 0 || height <= 0) return pxBadDimensions;
    const int64_t rowBytes = rowBytesAt(bitsPerPixel, width);
    const int64_t total = rowBytes * height;
    if (rowBytes <= 0 || !fitsInFile(total, height)) return pxBadDimensions;

    int64_t rowsPerStrip = stripTarget / rowBytes;
    if (rowsPerStrip < 1) rowsPerStrip = 1;
    int64_t stripBytes = rowsPerStrip * rowBytes;
    int64_t stripCount = (total + stripBytes - 1) / stripBytes;
    if (lzw) {
        stripCount = 1;
        stripBytes = rowBytes;
        rowsPerStrip = height;
    } else if (stripCount == 1) {
        rowsPerStrip = 1;
        stripBytes = rowBytes;
        stripCount = height;
    }
    *layout = StripLayout{static_cast<int32_t>(rowBytes), static_cast<int32_t>(rowsPerStrip),
                          static_cast<int32_t>(stripBytes), static_cast<int32_t>(stripCount),
                          static_cast<int32_t>(total)};
    return pxOk;
}

int32_t layoutRowPerStrip(int32_t width, int32_t height, StripLayout* layout) {
    if (width <= 0 || height <= 0) return pxBadDimensions;
    const int64_t rowBytes = rowBytesAt(1, width);
    const int64_t total = rowBytes * height;
    if (!fitsInFile(total, height)) return pxBadDimensions;
    const auto row = static_cast<int32_t>(rowBytes);
    *layout = StripLayout{row, 1, row, height, static_cast<int32_t>(total)};
    return pxOk;
}

void fillStripByteCounts(const StripLayout& layout, uint32_t* byteCounts) {
    int64_t left = layout.totalBytes;
    int32_t i = 0;
    for (; i < layout.stripCount - 1 && left >= layout.stripBytes; ++i) {
        byteCounts[i] = static_cast<uint32_t>(layout.stripBytes);
        left -= layout.stripBytes;
    }
    byteCounts[i] = static_cast<uint32_t>(left);
    // Only a layout whose strips do not add up to its rows leaves entries behind; none is left unset.
    for (++i; i < layout.stripCount; ++i) byteCounts[i] = 0;
}

}  // namespace pxtif
