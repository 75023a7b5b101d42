#include "jpeg/jpeg_decoder.h"

#include <algorithm>

#include <jerror.h>

#include "pxtif/filter.h"

namespace pxtif {

namespace {

JpegDecoder* decoderOf(j_decompress_ptr info) { return static_cast<JpegDecoder*>(info->client_data); }

[[noreturn]] void trapError(j_common_ptr info) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    trap->code = info->err->msg_code;
    std::longjmp(trap->jump, 1);
}

// Warnings (a strip cut short, a damaged code) are not printed: what they mean shows in the rows.
void quiet(j_common_ptr, int) {}

void initSource(j_decompress_ptr) {}

// An end of input ends the stream with an EOI marker, as libjpeg's own sources do; the rows not
// reached come out as libjpeg fills them, and the state says the strip's bytes ran out.
boolean fillInput(j_decompress_ptr info) {
    static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    JpegDecoder* decoder = decoderOf(info);
    if (refillCodedInput(&decoder->input)) {
        info->src->next_input_byte = decoder->input.next;
        info->src->bytes_in_buffer = decoder->input.available;
        decoder->input.available = 0;
        return TRUE;
    }
    if (decoder->state == CodedStreamState::decoding) decoder->state = CodedStreamState::inputEnded;
    info->src->next_input_byte = endOfImage;
    info->src->bytes_in_buffer = sizeof endOfImage;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* source = info->src;
    while (count > 0) {
        if (source->bytes_in_buffer == 0) {
            fillInput(info);
            if (decoderOf(info)->state != CodedStreamState::decoding) return;
        }
        const size_t step = std::min(source->bytes_in_buffer, static_cast<size_t>(count));
        source->next_input_byte += step;
        source->bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void termSource(j_decompress_ptr) {}

void limitScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number <= jpegScanLimit) return;
    common->err->msg_code = JERR_NOT_COMPILED;  // no code of libjpeg's names it: the strip is damaged
    common->err->error_exit(common);
}

// The source reads the span in hand; its bytes are libjpeg's until it asks for more.
void pointSourceAt(JpegDecoder* decoder, const uint8_t* bytes, size_t size) {
    decoder->source.next_input_byte = bytes;
    decoder->source.bytes_in_buffer = size;
}

int32_t componentsOf(JpegColours colours) {
    switch (colours) {
        case JpegColours::grey: return 1;
        case JpegColours::rgb:
        case JpegColours::ycbcrToRgb: return 3;
        case JpegColours::cmyk: return 4;
    }
    return 0;
}

bool create(JpegDecoder* decoder) {
    decoder->info.err = jpeg_std_error(&decoder->error.manager);
    decoder->error.manager.error_exit = trapError;
    decoder->error.manager.emit_message = quiet;
    decoder->info.client_data = decoder;
    if (setjmp(decoder->error.jump) != 0) return false;
    jpeg_create_decompress(&decoder->info);
    decoder->created = true;
    decoder->info.mem->max_memory_to_use = jpegMemoryLimit;
    decoder->source.init_source = initSource;
    decoder->source.fill_input_buffer = fillInput;
    decoder->source.skip_input_data = skipInput;
    decoder->source.resync_to_restart = jpeg_resync_to_restart;
    decoder->source.term_source = termSource;
    decoder->info.src = &decoder->source;
    decoder->progress.progress_monitor = limitScans;
    decoder->info.progress = &decoder->progress;
    return true;
}

// A frame whose coefficients would pass jpegMemoryLimit asks for a backing store, which this build
// of libjpeg has none of: like the heap running short, the strip has no memory to be decoded in.
bool memoryFault(int code) { return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE; }

}  // namespace

int32_t jpegDecodeBegin(JpegDecoder* decoder, const uint8_t* tables, uint32_t tablesSize, const CodedInput& input,
                        JpegColours colours) {
    if (!decoder->created && !create(decoder)) return pxNoMemory;
    jpeg_decompress_struct* info = &decoder->info;
    decoder->input = input;
    decoder->state = CodedStreamState::decoding;
    decoder->started = false;
    decoder->sawAdobeMarker = false;
    decoder->width = decoder->height = decoder->rowsRead = 0;
    decoder->components = componentsOf(colours);
    jpeg_abort_decompress(info);
    if (setjmp(decoder->error.jump) != 0) {
        jpeg_abort_decompress(info);
        if (memoryFault(decoder->error.code)) {
            decoder->state = CodedStreamState::noMemory;
            return pxNoMemory;
        }
        if (decoder->state == CodedStreamState::decoding) decoder->state = CodedStreamState::damaged;
        return pxOk;
    }
    if (tablesSize > 0) {
        // The tables are a stream of their own (SOI, DQT and DHT, EOI): libjpeg keeps them for the
        // strip's stream, which may leave them out. They are all in memory: no feed.
        const CodedInput strip = decoder->input;
        decoder->input = codedSpan(tables, tablesSize);
        pointSourceAt(decoder, tables, tablesSize);
        // A full image where the tables should be is no table stream: its header is dropped.
        if (jpeg_read_header(info, FALSE) != JPEG_HEADER_TABLES_ONLY) jpeg_abort_decompress(info);
        decoder->input = strip;
        // Tables cut short leave the strip's stream to say what it lacks.
        if (decoder->state == CodedStreamState::inputEnded) decoder->state = CodedStreamState::decoding;
    }
    pointSourceAt(decoder, decoder->input.next, decoder->input.available);
    decoder->input.available = 0;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) {
        decoder->state = CodedStreamState::damaged;
        return pxOk;
    }
    if (decoder->state != CodedStreamState::decoding) return pxOk;  // only the fake end was read
    if (info->data_precision != 8) {
        jpeg_abort_decompress(info);
        return pxUnsupportedDepth;
    }
    if (info->num_components != decoder->components) {
        jpeg_abort_decompress(info);
        return pxUnsupportedSamples;
    }
    decoder->sawAdobeMarker = info->saw_Adobe_marker != 0;
    if (colours == JpegColours::ycbcrToRgb) {
        info->jpeg_color_space = JCS_YCbCr;
        info->out_color_space = JCS_RGB;
    } else if (colours == JpegColours::grey) {
        info->jpeg_color_space = JCS_GRAYSCALE;
        info->out_color_space = JCS_GRAYSCALE;
    } else {
        info->jpeg_color_space = JCS_UNKNOWN;
        info->out_color_space = JCS_UNKNOWN;
    }
    jpeg_start_decompress(info);
    decoder->started = true;
    decoder->width = info->output_width;
    decoder->height = info->output_height;
    return pxOk;
}

int32_t jpegDecodeRows(JpegDecoder* decoder, uint8_t* rows, int32_t rowStride, int32_t rowCount) {
    if (!decoder->started || rowCount <= 0) return 0;
    jpeg_decompress_struct* info = &decoder->info;
    // Kept in memory across a longjmp: the rows written before a failure are still counted.
    volatile int32_t written = 0;
    if (setjmp(decoder->error.jump) != 0) {
        decoder->started = false;
        jpeg_abort_decompress(info);
        decoder->state = memoryFault(decoder->error.code) ? CodedStreamState::noMemory : CodedStreamState::damaged;
        return written;
    }
    constexpr int32_t batch = 16;  // the tallest MCU row: libjpeg gives at most this many at once
    JSAMPROW pointers[batch];
    while (written < rowCount && info->output_scanline < info->output_height) {
        const int32_t asked = std::min(batch, rowCount - written);
        for (int32_t i = 0; i < asked; ++i) pointers[i] = rows + static_cast<ptrdiff_t>(written + i) * rowStride;
        const JDIMENSION got = jpeg_read_scanlines(info, pointers, static_cast<JDIMENSION>(asked));
        if (got == 0) break;
        written = written + static_cast<int32_t>(got);
    }
    decoder->rowsRead = info->output_scanline;
    if (info->output_scanline >= info->output_height) {
        decoder->started = false;
        jpeg_abort_decompress(info);
        if (decoder->state == CodedStreamState::decoding) decoder->state = CodedStreamState::ended;
    }
    return written;
}

void jpegDecodeEnd(JpegDecoder* decoder) {
    if (!decoder->created) return;
    jpeg_destroy_decompress(&decoder->info);
    decoder->created = false;
    decoder->started = false;
}

}  // namespace pxtif
