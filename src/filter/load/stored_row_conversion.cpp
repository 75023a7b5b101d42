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

// The one conversion a page's stored rows go through (the page set-up gives each page one at the
// most): the stored bits it reads for a pixel and the bytes it gives for it. Each conversion makes a
// pixel from that pixel alone.
enum class Conversion { none, reduce12, cmyk, form };

struct PixelConversion {
    Conversion kind = Conversion::none;
    int32_t storedBits = 0;
    int32_t givenBytes = 0;
};

PixelConversion conversionOf(const PageLoad& page) {
    if (page.reduce12) return {Conversion::reduce12, 16, 1};
    if (page.cmyk) return {Conversion::cmyk, 32, 4};
    const uint32_t form = page.directory->rowForm;
    switch (form) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32: return {Conversion::form, 8 * highByteSampleBytes(form), 1};
        case rowFormPacked12: return {Conversion::form, 12, 1};
        case rowFormPacked555: return {Conversion::form, 15, 2};
        default: return {};
    }
}

// Converts the first count pixels of row.
void convertPixels(const PageLoad& page, const PixelConversion& conversion, uint8_t* row, int32_t count) {
    switch (conversion.kind) {
        case Conversion::reduce12: reduce12BitRow(row, count); break;
        case Conversion::cmyk: cmykRowToRgb(row, count); break;
        case Conversion::form: convertRow(page.directory->rowForm, page.directory->byteOrder, row, count); break;
        case Conversion::none: break;
    }
}

}  // namespace

bool convertsStoredRows(const PageLoad& page, bool reverseBits) {
    return reverseBits || conversionOf(page).kind != Conversion::none;
}

void convertStoredRow(const PageLoad& page, uint8_t* row, bool reverseBits) {
    if (!convertsStoredRows(page, reverseBits)) return;
    const int32_t pixels = page.directory->tileWidth;
    // The bytes the conversions read or write: a widened row is longer than it was stored.
    int64_t zero = zeroTailStart(row, std::max<int64_t>(page.rowBytes, deliveredRowBytes(page)));
    if (reverseBits) reverseStoredBits(row, static_cast<int32_t>(zero));
    const PixelConversion conversion = conversionOf(page);
    if (conversion.kind == Conversion::cmyk) {
        convertPixels(page, conversion, row, pixels);
    } else if (conversion.kind != Conversion::none) {
        convertBeforeZeros(row, pixels, conversion.storedBits, conversion.givenBytes, &zero,
                           [&](int32_t count) { convertPixels(page, conversion, row, count); });
    }
}

void convertDecodedRow(const PageLoad& page, uint8_t* row, int32_t shownPixels, int32_t alikeFrom) {
    const PixelConversion conversion = conversionOf(page);
    if (conversion.kind == Conversion::none) return;
    const auto pixels = static_cast<int32_t>(
        std::min<int64_t>(shownPixels, int64_t{page.rowBytes} * 8 / conversion.storedBits));
    if (alikeFrom < 0) {
        const int64_t storedBytes = (int64_t{pixels} * conversion.storedBits + 7) / 8;
        alikeFrom = static_cast<int32_t>((8 * zeroTailStart(row, storedBytes) + conversion.storedBits - 1) /
                                         conversion.storedBits);
    }
    const int32_t converted = std::min(pixels, alikeFrom + 1);
    convertPixels(page, conversion, row, converted);
    if (converted < pixels) repeatPixel(row, converted, pixels, conversion.givenBytes);
}

}  // namespace pxtif
