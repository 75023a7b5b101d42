#include "load/stored_row_conversion.h"

#include <algorithm>
#include <cstring>

#include "load/cmyk_row.h"
#include "load/row_form.h"
#include "load/row_tail.h"
#include "load/twelve_bit_row.h"

namespace pxtif {

namespace {

// One conversion of pixels pixels, pixel i reading its stored bytes from bit inBits x i on and
// writing outBytes bytes at outBytes x i, of a row whose bytes from *zeroFrom on are zero.
// convertFront(count) converts the first count pixels as the whole conversion would (each pixel's
// bytes lie at or past those it writes, or it runs from the last pixel back). The pixels whose
// stored bytes all lie in the zeros are not converted: their bytes are cleared instead. *zeroFrom
// then tells where the converted row's zeros begin.
template <typename ConvertFront>
void convertBeforeZeros(uint8_t* row, int32_t pixels, int64_t inBits, int64_t outBytes, int64_t* zeroFrom,
                        ConvertFront&& convertFront) {
    const int64_t zero = *zeroFrom;
    const auto count = static_cast<int32_t>(std::min<int64_t>(pixels, (zero * 8 + inBits - 1) / inBits));
    convertFront(count);
    const int64_t converted = outBytes * count;
    const int64_t written = outBytes * pixels;
    const int64_t stale = std::min(written, zero);
    if (stale > converted) std::memset(row + converted, 0, static_cast<size_t>(stale - converted));
    // Stored bytes past the converted row that are not zero stay as they are.
    *zeroFrom = zero <= written ? std::max(converted, int64_t{0}) : zero;
}

}  // namespace

bool convertsStoredRows(const PageLoad& page, bool reverseBits) {
    return reverseBits || page.reduce12 || page.cmyk || page.directory->rowForm != rowFormByDepth;
}

void convertStoredRow(const PageLoad& page, uint8_t* row, bool reverseBits) {
    if (!convertsStoredRows(page, reverseBits)) return;
    const TiffDirectory& directory = *page.directory;
    const int32_t pixels = directory.tileWidth;
    // The bytes the conversions read or write: a widened row is longer than it was stored.
    int64_t zero = zeroTailStart(row, std::max<int64_t>(page.rowBytes, deliveredRowBytes(page)));
    if (reverseBits) reverseStoredBits(row, static_cast<int32_t>(zero));
    if (page.reduce12) convertBeforeZeros(row, pixels, 16, 1, &zero, [&](int32_t count) { reduce12BitRow(row, count); });
    if (page.cmyk) {
        cmykRowToRgb(row, pixels);
        zero = std::max<int64_t>(zero, int64_t{4} * pixels);
    }
    const uint32_t form = directory.rowForm;
    const auto convertForm = [&](int32_t count) { convertRow(form, directory.byteOrder, row, count); };
    switch (form) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32: convertBeforeZeros(row, pixels, 8 * highByteSampleBytes(form), 1, &zero, convertForm); break;
        case rowFormPacked12: convertBeforeZeros(row, pixels, 12, 1, &zero, convertForm); break;
        case rowFormPacked555: convertBeforeZeros(row, pixels, 15, 2, &zero, convertForm); break;
        default: break;
    }
}

}  // namespace pxtif
