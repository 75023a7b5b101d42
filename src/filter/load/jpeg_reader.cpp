/*
 * Decodes the JPEG stream of each strip or tile into stored rows through the calls of a
 * StreamCodec. begin runs first and prepares what the strips share: the colour form, a one-row
 * buffer and the page's tables. open then starts the decoder on one strip, and decode writes whole
 * rows straight to the output, using the row buffer for a request that ends inside a row.
 */
#include "load/jpeg_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jpeg/jpeg_decoder.h"
#include "load/stream_decode_fill.h"
#include "tiff/tiff_numbers.h"

namespace pxtif {

namespace {

struct JpegStream {
    JpegDecoder decoder;
    pxcommon::KrnBlock tables;
    uint32_t tablesBytes = 0;
    JpegColours colours = JpegColours::grey;
    int32_t rowBytes = 0;  // a stored row of the strip (of its plane)
    pxcommon::KrnBlock row;  // a decoded row handed out in parts
    int32_t rowTaken = 0;
    bool ended = true;
};

JpegStream* streamOf(void* state) { return static_cast<JpegStream*>(state); }

void construct(void* state) { new (state) JpegStream; }

int32_t begin(void* state, const PageLoad& page, int32_t planeRowBytes) {
    JpegStream* stream = streamOf(state);
    const TiffDirectory& directory = *page.directory;
    if (page.planar) {
        if (directory.photometric == photometric::yCbCr) return pxUnsupportedColourSpace;
        stream->colours = JpegColours::grey;
    } else if (directory.photometric == photometric::yCbCr) {
        stream->colours = JpegColours::ycbcrToRgb;
    } else if (directory.photometric == photometric::rgb) {
        stream->colours = JpegColours::rgb;
    } else if (directory.photometric == photometric::separated) {
        stream->colours = JpegColours::cmyk;
    } else {
        stream->colours = JpegColours::grey;
    }
    stream->rowBytes = planeRowBytes;
    stream->row.reset(krnAlloc(std::max(planeRowBytes, 1)));
    if (!stream->row) return pxNoMemory;
    // Tables that cannot be read are left out: a strip whose stream needs them shows as damaged.
    const uint32_t bytes = directory.jpegTablesBytes;
    // tablesBytes stays 0 on this path, so open passes no tables. The offset must fit the signed
    // 32 bits in which it goes to krnSeek.
    if (bytes == 0 || bytes > jpegLargestTables || directory.jpegTablesOffset > INT32_MAX) return pxOk;
    stream->tables.reset(krnAlloc(static_cast<int32_t>(bytes)));
    if (!stream->tables) return pxNoMemory;
    const auto offset = static_cast<int32_t>(directory.jpegTablesOffset);
    if (krnSeek(page.handle, offset, krnSeekSet) != offset) return pxOk;
    // A read may come short: the tables are read on until they are whole or the file ends.
    uint32_t got = 0;
    while (got < bytes) {
        const int32_t part = krnRead(page.handle, stream->tables.get() + got, static_cast<int32_t>(bytes - got));
        if (part <= 0) break;
        got += static_cast<uint32_t>(part);
    }
    stream->tablesBytes = got;
    return pxOk;
}

// The decoder itself is kept for the next strip and ended in destroy. Marking the row as used up
// keeps a strip's leftover bytes out of the next one.
void close(void* state) {
    JpegStream* stream = streamOf(state);
    stream->ended = true;
    stream->rowTaken = stream->rowBytes;
}

void destroy(void* state) {
    close(state);
    jpegDecodeEnd(&streamOf(state)->decoder);
    streamOf(state)->~JpegStream();
}

int32_t open(void* state, const CodedInput& input, int64_t) {
    JpegStream* stream = streamOf(state);
    // Needed before the first strip too: begin leaves rowTaken at 0, which would pass the still
    // undecoded row buffer off as data.
    close(state);
    const int32_t begun = jpegDecodeBegin(&stream->decoder, stream->tables.get(), stream->tablesBytes, input, stream->colours);
    if (begun != pxOk) return begun;
    // A frame of another width than the strip's would shift every row: its rows are none.
    const int64_t frameRow = int64_t{stream->decoder.width} * stream->decoder.components;
    // A frame of 100 pixels and 3 components gives 300 bytes; against a stored row of 360 the
    // strip counts as ended at once, though open succeeds.
    stream->ended = !stream->decoder.started || frameRow != stream->rowBytes;
    return pxOk;
}

int32_t decode(void* state, uint8_t* output, int32_t count) {
    JpegStream* stream = streamOf(state);
    JpegDecoder* decoder = &stream->decoder;
    const int32_t rowBytes = stream->rowBytes;
    int32_t done = 0;
    while (done < count) {
        if (stream->rowTaken < rowBytes) {
            const int32_t part = std::min(count - done, rowBytes - stream->rowTaken);
            std::memcpy(output + done, stream->row.get() + stream->rowTaken, static_cast<size_t>(part));
            stream->rowTaken += part;
            done += part;
            continue;
        }
        if (stream->ended) break;
        // With 300-byte rows and 1000 bytes asked for, three rows go straight to the output, the
        // fourth is decoded into the buffer and gives 100 bytes, and the next call begins with its
        // other 200.
        const int32_t wholeRows = (count - done) / rowBytes;
        if (wholeRows > 0) {
            const int32_t got = jpegDecodeRows(decoder, output + done, rowBytes, wholeRows);
            done += got * rowBytes;
            if (got < wholeRows) stream->ended = true;
        } else if (jpegDecodeRows(decoder, stream->row.get(), rowBytes, 1) == 1) {
            stream->rowTaken = 0;
        } else {
            stream->ended = true;
        }
    }
    return zeroFillPastData(decoder->state, output, done, count);
}

bool ended(const void* state) {
    const auto* stream = static_cast<const JpegStream*>(state);
    // Part of the last decoded row may still be waiting after the decoder has run out.
    return stream->ended && stream->rowTaken >= stream->rowBytes;
}

}  // namespace

const StreamCodec jpegStreamCodec{&codedStrips, static_cast<int32_t>(sizeof(JpegStream)), construct, begin, open, decode, ended, close,
                                  destroy};

}  // namespace pxtif
