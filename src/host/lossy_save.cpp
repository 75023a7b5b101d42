/*
 * Compares an image's colours with what the target depth can hold and words each loss. The colours
 * are counted only when the depth and the palette alone cannot settle the matter.
 */
#include "lossy_save.h"

#include <algorithm>

#include "page_save.h"

namespace pxhost {

namespace {

// Drops a level to 5 bits and widens it again by repeating the top bits. 255 comes back as 255,
// but 200 becomes 25 and returns as 200 | 6 = 206, so it does not survive.
uint32_t through555(uint32_t level) {
    const uint32_t five = level >> 3;
    return (five << 3) | (five >> 2);
}

bool survives555(uint32_t colour) {
    return through555(red(colour)) == red(colour) && through555(green(colour)) == green(colour) &&
           through555(blue(colour)) == blue(colour);
}

void add(std::string& text, const std::string& loss) { text += (text.empty() ? "" : "; ") + loss; }

}  // namespace

// Checks the palette entries, used or not, so false does not prove that the pixels have other
// colours.
bool paletteIsBlackAndWhite(const HostImage& image) {
    return image.kind == ImageKind::palette && image.palette.size() <= 2 &&
           std::all_of(image.palette.begin(), image.palette.end(), [](uint32_t c) { return c == black || c == white; });
}

std::string lossOfSave(const HostImage& image, int32_t bits, int32_t formatCode) {
    std::string losses;
    if (image.transparencyFlattened) add(losses, "transparency flattened onto white (TIFF pages here hold none)");
    if (bits == 24 || (bits == 1 && paletteIsBlackAndWhite(image))) return losses;
    const ColourSummary summary = summariseImage(image, 256);
    const std::string what = summary.allGrey ? "grey levels" : "colours";
    if (bits == 1 && !summary.blackAndWhite) {
        add(losses, what + " thresholded to black and white (" +
                        (isBilevelFormat(formatCode) ? std::string("--compression lzw") : "--bits 8") + " keeps them)");
    } else if ((bits == 4 || bits == 8) && (summary.tooMany || summary.colours.size() > (size_t{1} << bits))) {
        // At 4 bits the advice is 8 when the colours were all counted within 256, and otherwise
        // 24.
        add(losses, what + " reduced to " + std::to_string(1 << bits) + " (--bits " + (bits == 4 && !summary.tooMany ? "8" : "24") +
                        " keeps them)");
    } else if (bits == 16 && (summary.tooMany || !std::all_of(summary.colours.begin(), summary.colours.end(), survives555))) {
        add(losses, what + " rounded to 5 bits a channel (--bits 24 keeps them)");
    }
    return losses;
}

}  // namespace pxhost
