#include "load/stored_row_conversion.h"

#include <algorithm>
#include <cstring>

#include "load/colour_rule.h"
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

// A rule that turns zero samples into a pixel that is not zero (no ink is white) converts the
// pixels stored before the row's zeros and the first pixel of them, and repeats that one.
template <typename ConvertFront>
void convertThenRepeat(uint8_t* row, int32_t pixels, int64_t inBits, int32_t outBytes, int64_t* zeroFrom,
                       ConvertFront&& convertFront) {
    const int64_t stored = std::min<int64_t>(pixels, (*zeroFrom * 8 + inBits - 1) / inBits);
    const auto count = static_cast<int32_t>(std::min<int64_t>(pixels, stored + 1));
    convertFront(count);
    repeatPixel(row, count, pixels, outBytes);
    *zeroFrom = std::max(*zeroFrom, int64_t{outBytes} * pixels);
}

// Bits of a stored pixel, as the page's first conversion reads it; 0 for a page without one.
int32_t storedPixelBits(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    if (page.reduce12) return 16;
    const uint32_t form = directory.rowForm;
    switch (form) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32: return 8 * highByteSampleBytes(form) * std::max(directory.samplesPerPixel, 1);
        case rowFormPacked12: return 12;
        case rowFormPacked555: return 15;
        case rowFormWidened2: return 2;
        default: return 8 * colourRuleSamples(page.colourRule);
    }
}

// Bytes of a delivered pixel; 0 where a pixel is less than a byte (2-bit pixels widened to 4).
int32_t deliveredPixelBytes(const PageLoad& page) {
    const TiffDirectory& directory = *page.directory;
    if (page.colourRule != colourAsStored) return colourRulePixelBytes(page.colourRule);
    if (page.reduce12) return 1;
    switch (directory.rowForm) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32: return std::max(directory.samplesPerPixel, 1);
        case rowFormPacked12: return 1;
        case rowFormPacked555: return 2;
        default: return 0;
    }
}

// Every conversion of the page over the first count pixels of row, the FillOrder as it is.
void convertPixels(const PageLoad& page, uint8_t* row, int32_t count) {
    const TiffDirectory& directory = *page.directory;
    if (page.reduce12) reduce12BitRow(row, count);
    convertRow(directory.rowForm, directory.byteOrder, row, count, directory.samplesPerPixel);
    convertColours(page.colourRule, page.colourTables, row, count);
}

}  // namespace

bool convertsStoredRows(const PageLoad& page, bool reverseBits) {
    const TiffDirectory& directory = *page.directory;
    return reverseBits || page.reduce12 || page.colourRule != colourAsStored || directory.rowForm != rowFormByDepth;
}

void convertStoredRow(const PageLoad& page, uint8_t* row, bool reverseBits) {
    if (!convertsStoredRows(page, reverseBits)) return;
    const TiffDirectory& directory = *page.directory;
    const int32_t pixels = directory.tileWidth;
    // The bytes the conversions read or write: a widened row is longer than it was stored.
    int64_t zero = zeroTailStart(row, std::max<int64_t>(page.rowBytes, deliveredRowBytes(page)));
    if (reverseBits) reverseStoredBits(row, static_cast<int32_t>(zero));
    if (page.reduce12) convertBeforeZeros(row, pixels, 16, 1, &zero, [&](int32_t count) { reduce12BitRow(row, count); });
    const uint32_t form = directory.rowForm;
    const auto convertForm = [&](int32_t count) { convertRow(form, directory.byteOrder, row, count); };
    switch (form) {
        case rowFormHighByte16:
        case rowFormHighByte24:
        case rowFormHighByte32: {
            // Each sample on its own: a pixel of several samples is several units here.
            const int32_t samples = pixels * std::max(directory.samplesPerPixel, 1);
            convertBeforeZeros(row, samples, 8 * highByteSampleBytes(form), 1, &zero, convertForm);
            break;
        }
        case rowFormPacked12: convertBeforeZeros(row, pixels, 12, 1, &zero, convertForm); break;
        case rowFormPacked555: convertBeforeZeros(row, pixels, 15, 2, &zero, convertForm); break;
        case rowFormWidened2: {
            // A stored byte of four pixels is the unit: it widens into two bytes.
            const auto bytes = static_cast<int32_t>((int64_t{pixels} + 3) / 4);
            convertBeforeZeros(row, bytes, 8, 2, &zero, [&](int32_t count) {
                convertRow(form, directory.byteOrder, row, static_cast<int32_t>(std::min<int64_t>(pixels, int64_t{4} * count)));
            });
            break;
        }
        default: break;
    }
    const uint32_t rule = page.colourRule;
    if (rule == colourAsStored) return;
    const int64_t inBits = 8 * colourRuleSamples(rule);
    const int32_t outBytes = colourRulePixelBytes(rule);
    const auto convertColour = [&](int32_t count) { convertColours(rule, page.colourTables, row, count); };
    if (colourRuleKeepsZeros(rule)) {
        convertBeforeZeros(row, pixels, inBits, outBytes, &zero, convertColour);
    } else {
        convertThenRepeat(row, pixels, inBits, outBytes, &zero, convertColour);
    }
}

}  // namespace pxtif

namespace pxtif {

void convertDecodedRow(const PageLoad& page, uint8_t* row, int32_t shownPixels, int32_t alikeFrom) {
    const int32_t storedBits = storedPixelBits(page);
    if (storedBits <= 0) return;
    const auto pixels =
        static_cast<int32_t>(std::min<int64_t>(shownPixels, int64_t{page.rowBytes} * 8 / storedBits));
    if (alikeFrom < 0) {
        const int64_t storedBytes = (int64_t{pixels} * storedBits + 7) / 8;
        alikeFrom = static_cast<int32_t>((8 * zeroTailStart(row, storedBytes) + storedBits - 1) / storedBits);
    }
    // A pixel of less than a byte cannot be copied on its own: such rows are converted whole.
    const int32_t pixelBytes = deliveredPixelBytes(page);
    const int32_t converted = pixelBytes > 0 ? std::min(pixels, alikeFrom + 1) : pixels;
    convertPixels(page, row, converted);
    if (converted < pixels) repeatPixel(row, converted, pixels, pixelBytes);
}

}  // namespace pxtif
