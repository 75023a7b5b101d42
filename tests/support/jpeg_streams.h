// Whole JPEG streams made by libjpeg itself, for the JPEG decoder's tests of streams no TIFF writer
// makes: progressive frames, frames of other components, streams cut or damaged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpegtest {

// Turns tightly packed 8-bit rows into a JPEG stream in memory, and a stream back into rows, with
// one libjpeg object per call and no shared state. Both functions keep libjpeg's standard error
// handler, which ends the process on a fatal error, so a stream to decode must be one libjpeg
// accepts.
inline std::vector<uint8_t> encodeJpeg(uint32_t width, uint32_t height, int components, bool progressive,
                                       const std::vector<uint8_t>& pixels, int quality = 90) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // Must precede jpeg_set_defaults, which picks the stored colour space from it: RGB is stored
    // as YCbCr. Counts other than 1 and 3 are taken as CMYK, so they must be 4.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(info.next_scanline) * width * size_t(components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> stream(out, out + outSize);
    // jpeg_mem_dest allocated this buffer, and destroying the compressor leaves it to the caller.
    std::free(out);
    return stream;
}

}  // namespace jpegtest

namespace jpegtest {

// The rows plain libjpeg decodes a whole stream to, as stored (no colour conversion).
inline std::vector<uint8_t> decodeWithLibjpeg(const std::vector<uint8_t>& stream, bool ycbcrToRgb = false) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&info, TRUE);
    if (!ycbcrToRgb) {
        // Equal input and output spaces make libjpeg pass samples through unconverted.
        // jpeg_read_header sets its own guesses, so this has to follow it and precede
        // jpeg_start_decompress.
        info.jpeg_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_UNKNOWN;
        info.out_color_space = info.jpeg_color_space;
    }
    jpeg_start_decompress(&info);
    // The output sizes are final only once decompression has started.
    const size_t rowBytes = size_t(info.output_width) * size_t(info.output_components);
    std::vector<uint8_t> rows(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rows;
}

}  // namespace jpegtest
