// BMP output: a palette bitmap of 1, 4 or 8 bits when the page has at most 256 colours, otherwise
// 24 bits (blue, green, red). Rows are stored bottom row first and padded to 4 bytes, as BMP wants.
#include "image_writer.h"

namespace pxhost {

namespace {

// Appends the low byte first, the order BMP uses: 0x1234 becomes 34 12. The bytes are shifted out,
// so the machine's own byte order does not matter.
void put16(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& bytes, uint32_t value) {
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

// Converts with 10000 / 254, where 127 rounds to nearest: 300 dots per inch give 3000127 / 254 =
// 11811. In 32 bits the product would overflow above 429496.
uint32_t pixelsPerMetre(uint32_t dotsPerInch) {
    return static_cast<uint32_t>((static_cast<uint64_t>(dotsPerInch) * 10000 + 127) / 254);
}

}  // namespace

int32_t writeBmp(const PageBitmap& page, const std::string& path, std::string* problem) {
    const ColourSummary summary = summarisePage(page);
    SampleForm form;
    form.kind = SampleKind::bgr;
    // There is no depth 2 in the list, so a page of three colours is stored at 4 bits.
    const int32_t depth = paletteDepth(summary, {1, 4, 8});
    if (depth != 0) {
        form.kind = SampleKind::palette;
        form.depth = depth;
        form.lookup = makePaletteLookup(summary.colours);
    }
    const uint32_t bitCount = form.kind == SampleKind::bgr ? 24u : static_cast<uint32_t>(depth);
    const uint32_t rowBytes = static_cast<uint32_t>(formRowBytes(form, page.width));
    // Rounds up to a multiple of 4: a row of 10 bytes takes 12.
    const uint32_t stride = (rowBytes + 3) / 4 * 4;
    const uint32_t paletteBytes = 4 * static_cast<uint32_t>(form.lookup.palette.size());
    // File header, info header and palette precede the pixels, so two colours give 14 + 40 + 8 =
    // 62. The bytes pushed into head below must add up to exactly this.
    const uint32_t dataOffset = 14 + 40 + paletteBytes;
    const uint64_t imageBytes = static_cast<uint64_t>(stride) * static_cast<uint32_t>(page.height);
    // The file stores its size in 32 bits. The sum is made in 64 bits, and this test must precede
    // the narrowing casts below.
    if (dataOffset + imageBytes > 0xFFFFFFFFu) {
        *problem = "the page is too large for a BMP file";
        return 0;
    }

    std::vector<uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    put32(head, dataOffset + static_cast<uint32_t>(imageBytes));
    put32(head, 0);
    put32(head, dataOffset);
    put32(head, 40);
    put32(head, static_cast<uint32_t>(page.width));
    put32(head, static_cast<uint32_t>(page.height));  // positive: bottom row first
    put16(head, 1);
    put16(head, bitCount);
    put32(head, 0);
    put32(head, static_cast<uint32_t>(imageBytes));
    put32(head, pixelsPerMetre(page.bitmap.xResolution));
    put32(head, pixelsPerMetre(page.bitmap.yResolution));
    // The number of entries really written, which may be below the depth's full range, such as 5
    // at 4 bits; it is 0 for a 24-bit image.
    put32(head, static_cast<uint32_t>(form.lookup.palette.size()));
    put32(head, 0);
    // Each entry is blue, green, red and a zero byte, which makes the 4 bytes counted in
    // paletteBytes.
    for (const uint32_t colour : form.lookup.palette) {
        head.push_back(static_cast<uint8_t>(blue(colour)));
        head.push_back(static_cast<uint8_t>(green(colour)));
        head.push_back(static_cast<uint8_t>(red(colour)));
        head.push_back(0);
    }

    return writeFormRows(page, form, path, head, true, static_cast<int32_t>(stride), problem);
}

}  // namespace pxhost
