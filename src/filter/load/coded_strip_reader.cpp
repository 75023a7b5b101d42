#include "load/coded_strip_reader.h"

#include <algorithm>
#include <cstring>

#include "kernel_guards.h"
#include "frame/stream_context.h"
#include "load/band_handover.h"
#include "load/load_limits.h"
#include "load/page_load.h"
#include "load/planar_rows.h"
#include "load/row_form.h"
#include "load/row_tail.h"
#include "load/stored_row_conversion.h"
#include "load/stream_codec.h"
#include "load/strip_source.h"
#include "lzw/predictor_undo.h"

namespace pxtif {

namespace {

// A streamed page given to the host in bands (a bitmap of another width) gets bands of this height.
constexpr int32_t streamBandRows = 64;
constexpr int32_t maxPlanes = 4;
// Rows of a tile are short (768 bytes for 256 RGB pixels): a decoder call per row made tiled pages
// load a fifth slower than strips. Short rows are decoded up to this many bytes in one call.
constexpr int32_t rowBlockBytes = 16 * 1024;
// Bytes of a row past those shown that one decoder call takes at the most.
constexpr int32_t unseenPiece = 1 << 16;

enum class Undo { none, bytes8, fields16, bytes24, bytes32, words, samples };

// One coded stream being decoded: a strip or tile of one plane, with the strip source it reads.
struct StripStream {
    StreamCodecState decoder;
    StripSource input;
    bool open = false;  // false: the rows of this strip come as zeros
};

struct CodedPage {
    const PageLoad* record = nullptr;
    const StreamCodec* codec = nullptr;
    int64_t chunkBytes = 0;  // stored bytes of one plane's full strip or tile
    int32_t handle = -1;
    const TiffDirectory* directory = nullptr;
    ThreadStreamContext* context = nullptr;
    int32_t rowBytes = 0;
    int32_t planes = 1;          // planar pages: one stream per sample
    int32_t planeRowBytes = 0;   // bytes decoded from each stream per row
    int32_t pixels = 0;          // pixels of a strip or tile row
    int32_t shownPixels = 0;     // pixels of the current slot's rows that are converted: those the
                                 // host can be shown
    int64_t chunksPerPlane = 0;  // strips or tiles of each plane in the table
    int64_t pageTilesAcross = 1;
    bool streamed = false;  // one strip per plane: its rows follow each other across all bands
    bool reduce12 = false;
    uint32_t rowForm = pxtif::rowFormByDepth;
    int32_t sampleBytes = 1;      // Undo::samples: bytes of one sample
    int32_t samplesPerPixel = 1;  // Undo::samples: samples of one pixel
    char byteOrder = 'I';
    Undo undo = Undo::none;
    StripStream streams[maxPlanes];
    pxcommon::KrnBlock row;
    pxcommon::KrnBlock planeRows;
    pxcommon::KrnBlock rowBlock;  // rowBlockRows rows back to back, for rows that need no conversion
    int32_t rowBlockRows = 0;
};

int32_t pixelsIn(const CodedPage& page, int32_t bytesPerPixel) {
    return std::min(page.shownPixels, page.rowBytes / bytesPerPixel);
}

// Pixels of a row of tile column column that reach the host: all of them in the strip layout; in the
// tile layout those that give the column's bytes of the line, each pixel at least a bit of it. A
// tile far wider than the bitmap is decoded whole but converted only as far as it is shown.
int32_t shownPixelsOf(const CodedPage& page, const pxtif::BandHandover& handover, int32_t column) {
    if (handover.stripLayout) return page.pixels;
    const int64_t lineLeft = int64_t{handover.bytesPerLine} - int64_t{column} * handover.tileRowBytes;
    const int64_t bytes = std::clamp<int64_t>(lineLeft, 0, handover.tileRowBytes);
    return static_cast<int32_t>(std::min<int64_t>(page.pixels, 8 * bytes));
}

// Rows of a strip: RowsPerStrip, or the page's height where it is absent or larger.
int64_t layoutRowsOf(const TiffDirectory& directory, int32_t pageHeight) {
    const int32_t rows = directory.rowsPerStrip;
    return rows > 0 && rows < pageHeight ? rows : std::max(pageHeight, 1);
}

// What the page needs: its planes, the predictor undo and the row conversions.
int32_t planPage(CodedPage* page, const PageLoad& record) {
    const TiffDirectory& directory = *record.directory;
    const int32_t bits = directory.bitsPerPixel;
    page->pixels = directory.tileWidth;
    page->rowForm = directory.rowForm;
    page->byteOrder = directory.byteOrder;
    page->reduce12 = record.reduce12;
    const bool planar = record.planar;
    if (planar) {
        const int32_t planes = directory.samplesPerPixel;
        // Planes of 8-bit samples: the stored row is one byte a pixel of each plane.
        if (planes > maxPlanes || int64_t{planes} * directory.tileWidth != page->rowBytes || page->reduce12)
            return pxUnsupportedCompression;
        page->planes = planes;
        page->planeRowBytes = std::min(directory.tileWidth, page->rowBytes / planes);
    } else {
        page->planeRowBytes = page->rowBytes;
    }
    page->chunksPerPlane = directory.stripOffsets != nullptr && directory.stripByteCounts != nullptr
                               ? std::max(directory.stripCount, 0) / page->planes
                               : 0;
    page->pageTilesAcross =
        std::max<int64_t>(1, (std::max<int64_t>(directory.width, 0) + directory.tileWidth - 1) / directory.tileWidth);
    const bool severalBytes = pxtif::highByteSampleBytes(page->rowForm) > 0;
    if (directory.predictor == 2 && !planar && (severalBytes || directory.colourRule == pxtif::colourGreyAlpha)) {
        // Samples of several bytes, in the file's byte order, or pixels of two samples, each
        // summed with the same sample of the pixel to its left.
        page->undo = Undo::samples;
        page->sampleBytes = std::max(pxtif::highByteSampleBytes(page->rowForm), 1);
        page->samplesPerPixel = std::max(directory.samplesPerPixel, 1);
    } else if (directory.predictor == 2 && !planar && page->rowForm == pxtif::rowFormByDepth) {
        switch (bits) {
            case 8: page->undo = page->reduce12 ? Undo::words : Undo::bytes8; break;
            case 16: page->undo = Undo::fields16; break;
            case 24: page->undo = Undo::bytes24; break;
            case 32: page->undo = Undo::bytes32; break;  // CMYK and RGBA alike: four 8-bit samples
            default: break;  // samples of 1 and 4 bits stay as decoded
        }
    }
    return pxOk;
}

// Sets the stream up for strip or tile number chunk of plane, or leaves it closed when the table
// has no such entry.
int32_t openStrip(const CodedPage& page, StripStream* stream, int32_t plane, int64_t chunk) {
    stream->open = false;
    if (chunk < 0 || chunk >= page.chunksPerPlane) return pxOk;
    // The strip's first bytes; the decoder asks the source for the rest of a long strip.
    const StripSpan head = stripHead(&stream->input, plane * page.chunksPerPlane + chunk, true);
    if (!head.reached) return pxOk;
    const int32_t result = page.codec->open(stream->decoder.get(), stripInput(&stream->input, head), page.chunkBytes);
    if (result != pxOk) return result;
    stream->open = true;
    return pxOk;
}

// Bytes of count that a row's conversions and the host read when shownPixels of it are shown.
int32_t shownBytesOf(const CodedPage& page, int32_t count) {
    if (page.shownPixels >= page.pixels) return count;
    return static_cast<int32_t>(std::min<int64_t>(count, pxtif::storedBytesReaching(page.shownPixels)));
}

// The stream's next count bytes into out. Once the stream has no data left they are zeros, and
// only the bytes the shown pixels read are written: a tile far wider than the bitmap costs the
// bitmap's width a row, not the tile's.
int32_t decodeFrom(const CodedPage& page, StripStream* stream, uint8_t* out, int32_t count) {
    if (!stream->open) {
        std::memset(out, 0, static_cast<size_t>(shownBytesOf(page, count)));
        return pxOk;
    }
    // The context names the stream being read, as it did when refills read through it; the
    // decoder itself takes its spans from the strip source.
    page.context->fileHandle = page.handle;
    page.context->buffer = stream->input.block.get();
    page.context->bufferSize = stream->input.blockSize;
    void* decoder = stream->decoder.get();
    if (page.codec->ended(decoder)) {
        std::memset(out, 0, static_cast<size_t>(shownBytesOf(page, count)));
        return pxOk;
    }
    // The bytes shown first; the rest only while the data lasts, and in pieces, so that the zeros
    // behind the data's end are written only as far as they are read.
    const int32_t shown = shownBytesOf(page, count);
    int32_t result = page.codec->decode(decoder, out, shown);
    for (int32_t done = shown; result == pxOk && done < count && !page.codec->ended(decoder);) {
        const int32_t piece = std::min(count - done, unseenPiece);
        result = page.codec->decode(decoder, out + done, piece);
        done += piece;
    }
    return result;
}

// True when no open stream has data left: every further row of the slot decodes from zeros alone,
// so it is the same row.
bool streamsEnded(const CodedPage& page) {
    for (int32_t k = 0; k < page.planes; ++k) {
        const StripStream& stream = page.streams[k];
        if (stream.open && !page.codec->ended(stream.decoder.get())) return false;
    }
    return true;
}

// Bytes of one pixel as the page's predictor undo takes them.
int32_t undoPixelBytes(const CodedPage& page) {
    switch (page.undo) {
        case Undo::bytes8: return 1;
        case Undo::fields16:
        case Undo::words: return 2;
        case Undo::bytes24: return 3;
        case Undo::bytes32: return 4;
        case Undo::samples: return page.sampleBytes * page.samplesPerPixel;
        case Undo::none: break;
    }
    return 0;
}

// Undoes the page's predictor in one decoded row. Where the row's codes ended before it did, its
// differences are zero from there on, which undo to the last pixel before them repeated: that
// tail is copied, not summed pixel by pixel (a row of a few codes can be hundreds of megabytes).
// The first pixel of the run of alike pixels that ends the row; -1 for a page without the undo.
int32_t undoPredictor(const CodedPage& page, uint8_t* row) {
    const int32_t bytes = undoPixelBytes(page);
    if (bytes <= 0) return -1;
    const int32_t pixels = pixelsIn(page, bytes);
    const auto summed = static_cast<int32_t>((pxtif::zeroTailStart(row, int64_t{pixels} * bytes) + bytes - 1) / bytes);
    switch (page.undo) {
        case Undo::bytes8: predictorUndo8(summed, row, row); break;
        case Undo::fields16: predictorUndo16(summed, row, row); break;
        case Undo::bytes24: predictorUndo24(summed, row, row); break;
        case Undo::bytes32: predictorUndoCmyk(summed, row, row); break;
        case Undo::words: predictorUndoWords(summed, row, row); break;
        case Undo::samples:
            predictorUndoSamples(summed, page.sampleBytes, page.samplesPerPixel, page.byteOrder == 'M', row);
            break;
        case Undo::none: break;
    }
    pxtif::repeatPixel(row, summed, pixels, bytes);
    return std::max(summed - 1, 0);
}

// The next row of every plane's stream, each undone, interleaved into row. As in undoPredictor, a
// plane's tail past its codes is one value repeated (zeros without the predictor), so the pixels
// past the last plane's data are interleaved once and copied. The first pixel of the run of alike
// pixels that ends the row, or an error.
int32_t decodePlanes(CodedPage* page, uint8_t* row, int32_t* alikeFrom) {
    uint8_t* planeRows = page->planeRows.get<uint8_t>();
    const int32_t n = page->planeRowBytes;
    const int32_t shown = std::min(n, page->shownPixels);
    int32_t alike = 0;
    for (int32_t k = 0; k < page->planes; ++k) {
        uint8_t* plane = planeRows + static_cast<int64_t>(k) * n;
        const int32_t result = decodeFrom(*page, &page->streams[k], plane, n);
        if (result != pxOk) return result;
        const auto zeroFrom = static_cast<int32_t>(pxtif::zeroTailStart(plane, shown));
        if (page->directory->predictor == 2) {
            predictorUndo8(zeroFrom, plane, plane);
            pxtif::repeatPixel(plane, zeroFrom, shown, 1);
            alike = std::max(alike, zeroFrom - 1);
        } else {
            alike = std::max(alike, zeroFrom);
        }
    }
    const int32_t interleaved = std::min(shown, alike + 1);
    interleavePlanes(planeRows, n, page->planes, interleaved, row);
    pxtif::repeatPixel(row, interleaved, shown, page->planes);
    *alikeFrom = alike;
    return pxOk;
}

// The next row of the open streams, the predictor undone and converted for the host.
int32_t decodeRow(CodedPage* page, uint8_t* row) {
    int32_t alikeFrom = -1;
    if (page->planes == 1) {
        const int32_t result = decodeFrom(*page, &page->streams[0], row, page->rowBytes);
        if (result != pxOk) return result;
        alikeFrom = undoPredictor(*page, row);
    } else {
        const int32_t result = decodePlanes(page, row, &alikeFrom);
        if (result != pxOk) return result;
    }
    convertDecodedRow(*page->record, row, page->shownPixels, alikeFrom);
    return pxOk;
}

// The page's rows for the band hand-over: each slot opens its strip or tile in every plane (a
// streamed page keeps the strips it opened at the start); rows that no strip or tile holds, or
// that lie below the page, come as zeros. In the tile layout, once the streams' data has ended, the
// slot's remaining rows in the page are given as one fill row, decoded once, not decoded and
// converted row by row.
struct CodedRows {
    CodedPage* page;
    const pxtif::BandHandover* handover;
    int32_t pageHeight;
    bool inPage = false;
    bool tableEnded = false;  // the slot just started, and every later one of its band, has no tile

    int32_t startSlot(int32_t band, int32_t column) {
        inPage = column < page->pageTilesAcross;
        page->shownPixels = shownPixelsOf(*page, *handover, column);
        if (page->streamed) return pxOk;
        const int64_t tile = int64_t{band} * page->pageTilesAcross + column;
        // Past the table every tile decodes from zeros alone, converted as any row is. Only where
        // the band's remaining columns and shown rows all lie in the page: beyond it rows are plain
        // zeros, not converted ones.
        tableEnded = tile >= page->chunksPerPlane && page->pageTilesAcross >= handover->tilesAcross &&
                     int64_t{band} * handover->bandRows + pxtif::bandRowsShown(*handover, band) <= pageHeight;
        for (int32_t k = 0; k < page->planes; ++k) {
            page->streams[k].open = false;
            if (!inPage) continue;
            const int32_t result = openStrip(*page, &page->streams[k], k, tile);
            if (result != pxOk) return result;
        }
        return pxOk;
    }

    pxtif::ProducedRows produce(int32_t band, int32_t, int32_t r, int32_t rowsLeft) {
        uint8_t* row = page->row.get<uint8_t>();
        const int64_t y = int64_t{band} * handover->bandRows + r;
        // The strip layout gives the host each row as it is made, and the host may write into the
        // row it is given: there every row is made anew.
        const bool atOnce = !handover->stripLayout;
        if (!inPage || y >= pageHeight) {
            std::memset(row, 0, static_cast<size_t>(page->rowBytes));
            return pxtif::ProducedRows{row, atOnce ? rowsLeft : 1, 0, pxOk};
        }
        if (atOnce && streamsEnded(*page)) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(rowsLeft, pageHeight - y));
            return pxtif::ProducedRows{row, count, 0, decodeRow(page, row)};
        }
        // A block is decoded whole, so only rows shown whole go in blocks: a row shown in part is
        // decoded only as far as it is read once the data has ended.
        const int64_t rows = std::min<int64_t>({rowsLeft, page->rowBlockRows, pageHeight - y});
        if (rows > 1 && page->shownPixels >= page->pixels) return decodeRows(static_cast<int32_t>(rows));
        return pxtif::ProducedRows{row, 1, 0, decodeRow(page, row)};
    }

    void skipRestOfSlot() {}

    // A page claiming millions of tiles across past a short table has its blank row repeated across
    // the band by the hand-over instead of each tile started and decoded.
    bool slotsLeft() const { return !tableEnded; }

    // The next rows rows in one decoder request, for a page whose rows need only the predictor
    // undone; each row is then undone where it lies.
    pxtif::ProducedRows decodeRows(int32_t rows) {
        uint8_t* block = page->rowBlock.get<uint8_t>();
        const int32_t n = page->rowBytes;
        const int32_t result = decodeFrom(*page, &page->streams[0], block, rows * n);
        for (int32_t k = 0; result == pxOk && k < rows; ++k) undoPredictor(*page, block + static_cast<int64_t>(k) * n);
        return pxtif::ProducedRows{block, rows, n, result};
    }
};

}  // namespace

int32_t readCodedStripPage(const PageLoad& record, const StreamCodec& codec) {
    const TiffDirectory* directory = record.directory;
    HostBitmap* bitmap = record.bitmap;
    const int32_t rowBytes = record.rowBytes;
    if (rowBytes <= 0) return pxUnsupportedDepth;
    if (directory->tileWidth <= 0) return pxBadHeader;
    CodedPage page;
    page.record = &record;
    page.codec = &codec;
    page.handle = record.handle;
    page.directory = directory;
    page.rowBytes = rowBytes;
    int32_t result = planPage(&page, record);
    if (result != pxOk) return result;

    // A page of strips (not tiles) without RowsPerStrip, or with more than it has, is one strip.
    const bool stripPage = directory->tileWidth == directory->width;
    const int32_t pageHeight = std::max(directory->height, 0);
    TiffDirectory layout = *directory;
    if (stripPage) {
        layout.rowsPerStrip = static_cast<int32_t>(layoutRowsOf(*directory, pageHeight));
        page.streamed = page.chunksPerPlane == 1;
        if (page.streamed) layout.rowsPerStrip = std::min(layout.rowsPerStrip, streamBandRows);
    }
    pxtif::BandHandover handover;
    const int32_t tileRowBytes = record.tileRowBytes;
    result = pxtif::beginBandHandover(&handover, bitmap, record.rowCallback, record.userData, layout, tileRowBytes);
    if (result != pxOk) return result;

    page.context = currentStreamContext();
    if (page.context == nullptr) return pxNoMemory;
    // What the decoder of a full strip or tile of a plane may give: libdeflate's whole-strip decoding
    // sizes its buffer by it.
    const int64_t chunkRows = stripPage ? layoutRowsOf(*directory, pageHeight) : std::max(directory->rowsPerStrip, 0);
    page.chunkBytes = chunkRows * page.planeRowBytes;
    int32_t rowSize = 0;
    int32_t planeSize = 0;
    if (!pxtif::loadBlockSize(1, std::max({rowBytes, bitmap->bytesPerLine, tileRowBytes}), 16, &rowSize) ||
        !pxtif::loadBlockSize(page.planes, page.planeRowBytes, 0, &planeSize)) {
        return pxNoMemory;
    }
    page.row.reset(krnAlloc(rowSize));
    if (!page.row) return pxNoMemory;
    if (page.planes > 1) {
        page.planeRows.reset(krnAlloc(planeSize));
        if (!page.planeRows) return pxNoMemory;
    }
    for (int32_t k = 0; k < page.planes; ++k) {
        StripStream& stream = page.streams[k];
        result = beginStripSource(&stream.input, record, *codec.strips, page.chunksPerPlane <= 1);
        if (result != pxOk) return result;
        // FillOrder 2 turns the coded bytes around before they are decoded, as other readers do.
        stream.input.reversesBits = record.reversedBits;
        // The decoder's record is obtained before any row goes to the host.
        result = stream.decoder.obtain(codec);
        if (result == pxOk) result = codec.begin(stream.decoder.get(), record, page.planeRowBytes);
        if (result != pxOk) return result;
        if (page.streamed) {
            result = openStrip(page, &stream, k, 0);
            if (result != pxOk) return result;
        }
    }

    // Short rows that need no conversion besides the predictor go in blocks; without the block's
    // memory they go one at a time, as the same bytes.
    const bool plainRows = page.planes == 1 && !convertsStoredRows(record, false);
    if (plainRows && rowBytes <= rowBlockBytes / 2) {
        page.rowBlock.reset(krnAlloc(rowBlockBytes));
        if (page.rowBlock) page.rowBlockRows = rowBlockBytes / rowBytes;
    }

    CodedRows producer{&page, &handover, pageHeight};
    return pxtif::handOverRows(&handover, pxtif::SlotRows::bufferRows, producer);
}

}  // namespace pxtif
