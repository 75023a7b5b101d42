// The JPEG decoder of compression 7 (and of the whole streams of compression 6): decodes the JPEG
// stream of one strip or tile, after the page's JPEGTables, row by row into the caller's rows,
// reading the strip's next span from its feed when one is used up. libjpeg-turbo does the decoding
// and, for YCbCr pages, the upsampling and the conversion to RGB.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include "load/coded_input.h"
#include "load/coded_stream_state.h"

namespace pxtif {

// What the page's PhotometricInterpretation says the stream's components are, and so what the rows
// become. As other TIFF readers do, the page decides, not the stream's markers: only YCbCr pages are
// converted, all others come as stored (grey: one byte a pixel; rgb: three; cmyk: four).
enum class JpegColours : uint8_t { grey, rgb, ycbcrToRgb, cmyk };

// A progressive or multi-scan stream needs the whole frame's coefficients in memory; libjpeg may hold
// at most this much, and a stream may have at most this many scans (each one a pass over the frame).
constexpr long jpegMemoryLimit = 256L * 1024 * 1024;
constexpr int jpegScanLimit = 100;

struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int code;  // libjpeg's message code of the error that ended the strip
};

// One record per load, reused strip after strip; it stays where it was set up until jpegDecodeEnd.
struct JpegDecoder {
    jpeg_decompress_struct info;
    JpegErrorTrap error;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    CodedInput input;
    CodedStreamState state = CodedStreamState::decoding;
    bool created = false;
    bool started = false;  // the strip's frame is being decoded
    bool sawAdobeMarker = false;  // the strip's stream carries an Adobe APP14 marker
    uint32_t width = 0;   // the strip's frame, once begun
    uint32_t height = 0;
    int32_t components = 0;  // bytes of each pixel of the rows
    uint32_t rowsRead = 0;
};

// Begins a strip: reads the tables (tablesSize bytes, none when 0) and then the strip's header from
// input, and starts decoding its frame into the form colours names. pxOk, also when the strip's bytes
// are damaged or end early (state says so, and the strip gives no rows); pxNoMemory when libjpeg
// cannot get its memory; pxUnsupportedDepth for a stream of other than 8-bit samples;
// pxUnsupportedSamples when its components are not those of the colours.
int32_t jpegDecodeBegin(JpegDecoder* decoder, const uint8_t* tables, uint32_t tablesSize, const CodedInput& input,
                        JpegColours colours);

// Decodes up to rowCount of the frame's next rows, each width x components bytes, into rows that lie
// rowStride bytes apart. The rows written: fewer once the frame's rows are all read or the strip fails.
int32_t jpegDecodeRows(JpegDecoder* decoder, uint8_t* rows, int32_t rowStride, int32_t rowCount);

// Releases libjpeg's memory; a decoder never set up, or already ended, is left as it is.
void jpegDecodeEnd(JpegDecoder* decoder);

}  // namespace pxtif
