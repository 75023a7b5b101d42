// PNG input through libpng. Palette images keep their indices and palette; everything else is
// widened to 8-bit grey or RGB (16-bit samples keep their high byte). Alpha, and a tRNS colour, are
// flattened onto white.
#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "colour_summary.h"
#include "image_reader.h"
#include "png_messages.h"

namespace pxhost {

namespace {

// The state of one read. It belongs to readPng, so what readRows stores here is still there after
// libpng jumps out with an error.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    // What the header said, after the transformations.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = 0;
    int channels = 0;
    bool tooLarge = false;
    PngMessage message;
};

// Blends one sample with white, rounding to nearest: value 100 at alpha 128 gives (12800 + 32385 +
// 127) / 255 = 177. Alpha 255 leaves the value as it is, and alpha 0 gives 255.
uint8_t overWhite(uint32_t value, uint32_t alpha) {
    return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Everything with a destructor lives in the caller: libpng reports errors by longjmp back here.
bool readRows(PngRead& read, std::vector<uint8_t>& buffer, std::vector<png_bytep>& rows,
              std::vector<uint32_t>& palette, HostImage* image) {
    // An error in any libpng call below returns here a second time with a non-zero value, so this
    // must come before the first of them.
    if (setjmp(png_jmpbuf(read.png))) return false;
    png_init_io(read.png, read.file);
    png_read_info(read.png, read.info);
    int bitDepth = 0;
    int interlace = 0;
    png_get_IHDR(read.png, read.info, &read.width, &read.height, &bitDepth, &read.colourType, &interlace,
                 nullptr, nullptr);
    if (read.colourType == PNG_COLOR_TYPE_PALETTE) {
        // Gives each index a byte of its own without changing its value.
        if (bitDepth < 8) png_set_packing(read.png);
    } else {
        // Widens grey below 8 bits and turns a tRNS colour into an alpha channel, so flatten meets
        // transparency only as 2 or 4 channels.
        png_set_expand(read.png);
        png_set_strip_16(read.png);
    }
    png_set_interlace_handling(read.png);
    png_read_update_info(read.png, read.info);
    // Read after the update, because the transformations change the number: RGB with a tRNS colour
    // goes from 3 channels to 4.
    read.channels = png_get_channels(read.png, read.info);
    // Checked before the buffer is allocated, and with alpha counted, so an RGBA image is measured
    // at 4 bytes per pixel though 3 are kept.
    if (!imageSizeAllowed(read.width, read.height, static_cast<uint32_t>(read.channels))) {
        read.tooLarge = true;
        return false;
    }
    if (read.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(read.png, read.info, &entries, &count);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_get_tRNS(read.png, read.info, &alpha, &alphaCount, nullptr);
        for (int i = 0; i < count; ++i) {
            // The tRNS table may be shorter than the palette, or absent with alphaCount still 0;
            // the entries it does not reach are opaque.
            const uint32_t a = i < alphaCount ? alpha[i] : 255u;
            if (a != 255) image->transparencyFlattened = true;
            palette.push_back(rgb(overWhite(entries[i].red, a), overWhite(entries[i].green, a),
                                  overWhite(entries[i].blue, a)));
        }
    }
    png_uint_32 xPerMetre = 0;
    png_uint_32 yPerMetre = 0;
    int unit = 0;
    // A pHYs chunk without a unit gives only the pixel's shape, so the resolution stays 0. For
    // 11811 per metre the result is 3004994 / 10000 = 300.
    if (png_get_pHYs(read.png, read.info, &xPerMetre, &yPerMetre, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        image->xResolution = static_cast<uint32_t>((static_cast<uint64_t>(xPerMetre) * 254 + 5000) / 10000);
        image->yResolution = static_cast<uint32_t>((static_cast<uint64_t>(yPerMetre) * 254 + 5000) / 10000);
    }
    const size_t rowBytes = static_cast<size_t>(read.width) * static_cast<size_t>(read.channels);
    buffer.assign(rowBytes * read.height, 0);
    rows.resize(read.height);
    // The row pointers lead into buffer, which must not be resized until libpng has filled it.
    for (png_uint_32 y = 0; y < read.height; ++y) rows[y] = buffer.data() + rowBytes * y;
    png_read_image(read.png, rows.data());
    // Reads on to the end of the file, so an error libpng raises after the pixels also fails the
    // read.
    png_read_end(read.png, nullptr);
    return true;
}

// Turns the rows as libpng gave them into grey, RGB or palette pixels, in place.
void flatten(std::vector<uint8_t>& buffer, const PngRead& read, HostImage* image) {
    const size_t count = static_cast<size_t>(read.width) * read.height;
    uint8_t* p = buffer.data();
    switch (read.channels) {
        case 2: {
            uint32_t opaque = 255;
            for (size_t i = 0; i < count; ++i) {
                // Stays 255 only if every alpha is 255, since any other value clears at least one
                // bit.
                opaque &= p[2 * i + 1];
                p[i] = overWhite(p[2 * i], p[2 * i + 1]);
            }
            image->transparencyFlattened = opaque != 255;
            break;
        }
        case 4: {
            uint32_t opaque = 255;
            // Pixel i moves from byte 4i to byte 3i, so writing never overtakes reading: pixel 5
            // goes from byte 20 to byte 15.
            for (size_t i = 0; i < count; ++i) {
                const uint32_t a = p[4 * i + 3];
                opaque &= a;
                const uint8_t r = overWhite(p[4 * i], a);
                const uint8_t g = overWhite(p[4 * i + 1], a);
                const uint8_t b = overWhite(p[4 * i + 2], a);
                p[3 * i] = r;
                p[3 * i + 1] = g;
                p[3 * i + 2] = b;
            }
            image->transparencyFlattened = opaque != 255;
            break;
        }
        // One and three channels are already in their final form; palette colours were flattened
        // in readRows, and the flag set there must stand.
        default:
            break;
    }
    const bool colour = read.channels >= 3;
    buffer.resize(count * (colour ? 3 : 1));
    buffer.shrink_to_fit();
    // The palette test comes first because a palette image has one channel, just as grey does.
    image->kind = read.colourType == PNG_COLOR_TYPE_PALETTE ? ImageKind::palette
                  : colour                                  ? ImageKind::rgb
                                                            : ImageKind::grey;
}

}  // namespace

int32_t readPng(const std::string& path, HostImage* image, std::string* problem) {
    *image = HostImage{};
    std::vector<uint8_t> buffer;
    std::vector<png_bytep> rows;
    std::vector<uint32_t> palette;
    PngRead read;
    read.file = std::fopen(path.c_str(), "rb");
    if (read.file == nullptr) {
        *problem = path + ": " + std::strerror(errno);
        return 0;
    }
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read.message, keepPngError, dropPngWarning);
    if (read.png != nullptr) read.info = png_create_info_struct(read.png);
    const bool ok = read.info != nullptr && readRows(read, buffer, rows, palette, image);
    // The size, channels and message were kept in read, so libpng's structures can go before the
    // result is examined.
    png_destroy_read_struct(&read.png, &read.info, nullptr);
    std::fclose(read.file);
    if (!ok) {
        *problem = read.tooLarge ? path + ": too large for the host"
                                 : path + ": not a valid PNG file: " + read.message.text;
        return 0;
    }
    // Dropped first, as flatten may move the buffer these pointers lead into.
    rows.clear();
    flatten(buffer, read, image);
    image->width = static_cast<int32_t>(read.width);
    image->height = static_cast<int32_t>(read.height);
    image->pixels = std::move(buffer);
    image->palette = std::move(palette);
    return 1;
}

}  // namespace pxhost
