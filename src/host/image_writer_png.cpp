// PNG output through libpng: palette, grey or RGB, whichever holds the page exactly in the fewest
// bits per pixel (grey on a tie, as it needs no palette chunk). The page's resolution goes into pHYs.
#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image_writer.h"
#include "png_messages.h"

namespace pxhost {

namespace {

// Compares the smallest exact grey depth with the smallest palette depth. Two greys of levels 10
// and 20 need grey depth 8 but palette depth 1, so they become a palette, while black and white
// need 1 bit either way and stay grey. When neither fits, the form keeps its default kind, rgb.
SampleForm choosePngForm(const ColourSummary& summary) {
    SampleForm form;
    const int32_t greyDepth = exactGreyDepth(summary);
    const int32_t indexDepth = paletteDepth(summary, {1, 2, 4, 8});
    if (greyDepth != 0 && (indexDepth == 0 || greyDepth <= indexDepth)) {
        form.kind = SampleKind::grey;
        form.depth = greyDepth;
    } else if (indexDepth != 0) {
        form.kind = SampleKind::palette;
        form.depth = indexDepth;
        form.lookup = makePaletteLookup(summary.colours);
    }
    return form;
}

png_uint_32 pixelsPerMetre(uint32_t dotsPerInch) {
    // An inch is 0.0254 m, so the value is dots * 10000 / 254, and adding 127 rounds to the
    // nearest. 300 gives 3000127 / 254 = 11811. The 64-bit product is needed because 32 bits would
    // overflow above 429496 dots per inch.
    return static_cast<png_uint_32>((static_cast<uint64_t>(dotsPerInch) * 10000 + 127) / 254);
}

// The message is handed to libpng as its error pointer, so this must outlive the png struct. The
// null defaults let the clean-up run even when creating either struct failed.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    PngMessage message;
};

// Everything with a destructor lives in the caller: libpng reports errors by longjmp back here.
bool writeRows(PngWrite& write, const PageBitmap& page, const SampleForm& form, png_colorp palette,
               int paletteSize, uint32_t* colours, uint8_t* values, uint8_t* out) {
    // Must come before the other libpng calls here, as a libpng error in any of them jumps back to
    // this point and makes the function return false. The jump is valid only while this function
    // is still running.
    if (setjmp(png_jmpbuf(write.png))) return false;
    png_init_io(write.png, write.file);
    const int colourType = form.kind == SampleKind::grey      ? PNG_COLOR_TYPE_GRAY
                           : form.kind == SampleKind::palette ? PNG_COLOR_TYPE_PALETTE
                                                              : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height),
                 form.kind == SampleKind::rgb ? 8 : form.depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (form.kind == SampleKind::palette) png_set_PLTE(write.png, write.info, palette, paletteSize);
    // Both resolutions must be known, because pHYs holds the two together. With either at zero the
    // chunk is left out.
    if (page.bitmap.xResolution > 0 && page.bitmap.yResolution > 0) {
        png_set_pHYs(write.png, write.info, pixelsPerMetre(page.bitmap.xResolution),
                     pixelsPerMetre(page.bitmap.yResolution), PNG_RESOLUTION_METER);
    }
    // Writes the chunks that precede the pixels, so the header, palette and resolution must all be
    // set by now.
    png_write_info(write.png, write.info);
    for (int32_t y = 0; y < page.height; ++y) {
        formRow(page, form, y, colours, values, out);
        png_write_row(write.png, out);
    }
    png_write_end(write.png, write.info);
    return true;
}

}  // namespace

int32_t writePng(const PageBitmap& page, const std::string& path, std::string* problem) {
    SampleForm form = choosePngForm(summarisePage(page));
    // Fitted once here, since formRow is called directly and not through writeFormRows, which
    // would do it.
    fitFormToPage(form, page);
    std::vector<png_color> palette;
    // PLTE is filled from the same lookup that maps the pixels, in its order. Sorting or trimming
    // this list alone would give pixels the wrong colours.
    for (const uint32_t colour : form.lookup.palette) {
        palette.push_back(png_color{static_cast<png_byte>(red(colour)), static_cast<png_byte>(green(colour)),
                                    static_cast<png_byte>(blue(colour))});
    }
    std::vector<uint32_t> colours(static_cast<size_t>(page.width));
    std::vector<uint8_t> values(static_cast<size_t>(page.width));
    std::vector<uint8_t> out(static_cast<size_t>(formRowBytes(form, page.width)));

    PngWrite write;
    write.file = std::fopen(path.c_str(), "wb");
    if (write.file == nullptr) {
        *problem = std::string("cannot create it: ") + std::strerror(errno);
        return 0;
    }
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write.message, keepPngError, dropPngWarning);
    if (write.png != nullptr) write.info = png_create_info_struct(write.png);
    const bool written = write.info != nullptr &&
                         writeRows(write, page, form, palette.data(), static_cast<int>(palette.size()),
                                   colours.data(), values.data(), out.data());
    // Runs on success and failure alike, and comes before fclose because the png struct still
    // refers to the file.
    png_destroy_write_struct(&write.png, &write.info);
    // A failed close counts as a failed write, since the last buffered bytes may be lost there.
    const bool closed = std::fclose(write.file) == 0;
    if (!written || !closed) {
        *problem = std::string("cannot write it") + (write.message.text[0] != 0 ? std::string(": ") + write.message.text : "");
        return 0;
    }
    return 1;
}

}  // namespace pxhost
