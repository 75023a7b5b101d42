/*
 * Turns rows of one-bit pixels into alternating white and black run codes. mhEncodeRows measures
 * each run with mhMeasureRun, passes its length to putT4Run and lets BitSink pack the code bits
 * into bytes. The sink works on copies of the encoder's output state, which are written back once
 * the rows are coded.
 */
#include "save/mh_encoder.h"

#include "t4_run_lookup.h"

namespace pxtif {

namespace {

// The output byte being assembled, loaded into locals while a row is coded.
struct BitSink {
    uint8_t* out;
    uint32_t count;
    uint32_t accumulator;
    int32_t freeBits;

    void store() {
        out[count++] = static_cast<uint8_t>(accumulator);
        accumulator = 0;
        freeBits = 8;
    }

    // Most significant bit first; a code of up to 13 bits spans at most three bytes.
    void put(uint32_t value, int32_t length) {
        // Fills the current byte with the code's top bits and keeps the rest: with 3 bits free,
        // the 5-bit code 10110 puts 101 here, and the remaining 10 goes to the top of the next
        // byte, leaving 6 free.
        while (length > freeBits) {
            length -= freeBits;
            accumulator |= value >> length;
            value &= (1u << length) - 1;
            store();
        }
        accumulator |= value << (freeBits - length);
        freeBits -= length;
        if (freeBits == 0) store();
    }
};

}  // namespace

int32_t mhInit(MhEncoder* encoder, int32_t width, int32_t polarity) {
    encoder->width = width;
    encoder->polarity = static_cast<uint16_t>(polarity);
    encoder->whiteScan = polarity == 0 ? mhZeroRunTable.data() : mhOneRunTable.data();
    encoder->blackScan = polarity == 0 ? mhOneRunTable.data() : mhZeroRunTable.data();
    encoder->bitAccumulator = 0;
    encoder->freeBits = 8;
    return 1;
}

int32_t mhMeasureRun(const uint8_t** cursor, int32_t start, int32_t end, const uint8_t* scanTable) {
    int32_t left = end - start;
    const uint8_t* p = *cursor;
    int32_t run = 0;
    const int32_t bit = start & 7;
    if (left > 0 && bit != 0) {
        // The shift brings pixel start to bit 7 but fills zeros in below, which a zero scan counts
        // as pixels. Hence the limit: for start 5 and byte 0, the table gives 8 and the run is cut
        // to 3.
        run = scanTable[static_cast<uint8_t>(*p << bit)];
        if (run > 8 - bit) run = 8 - bit;
        if (run > left) run = left;
        // The cursor stays put, because the next run starts in this same byte.
        if (bit + run < 8) return run;  // the run ends inside this byte
        left -= run;
        ++p;
    }
    while (left >= 8) {
        const int32_t inByte = scanTable[*p];
        run += inByte;
        left -= inByte;
        if (inByte < 8) {
            *cursor = p;
            return run;
        }
        ++p;
    }
    // Fewer than 8 pixels remain, so padding bits beyond end must not lengthen the run.
    if (left > 0) {
        const int32_t inByte = scanTable[*p];
        run += inByte < left ? inByte : left;
    }
    *cursor = p;
    return run;
}

int32_t mhEncodeRows(MhEncoder* encoder, const uint8_t* rows, int32_t byteCount) {
    const int32_t width = encoder->width;
    const int32_t rowBytes = encoder->rowBytes;
    const uint32_t capacity = encoder->outputCapacity;
    const uint8_t* whiteScan = encoder->whiteScan;
    const uint8_t* blackScan = encoder->blackScan;
    BitSink sink{encoder->outputBuffer, encoder->outputCount, encoder->bitAccumulator, encoder->freeBits};

    for (; byteCount > 0; byteCount -= rowBytes, rows += rowBytes) {
        const uint8_t* cursor = rows;
        int32_t position = 0;
        for (;;) {
            // A row that begins with black yields a white run of 0 here, which keeps the colours
            // alternating from white.
            const int32_t white = mhMeasureRun(&cursor, position, width, whiteScan);
            position += white;
            pxcommon::putT4Run(sink, false, white);
            if (position >= width || sink.count >= capacity) break;
            const int32_t black = mhMeasureRun(&cursor, position, width, blackScan);
            position += black;
            pxcommon::putT4Run(sink, true, black);
            if (position >= width || sink.count >= capacity) break;
        }
        // Without a positive row size byteCount would never shrink, so the loop ends after one
        // row.
        if (rowBytes <= 0) break;
    }
    // Unused low bits of the last byte stay zero.
    if (sink.freeBits != 8) sink.store();

    encoder->outputCount = sink.count;
    encoder->bitAccumulator = static_cast<uint16_t>(sink.accumulator);
    encoder->freeBits = static_cast<int16_t>(sink.freeBits);
    return 1;
}

void mhFinish(MhEncoder* encoder) {
    if (encoder->freeBits == 8) return;
    encoder->outputBuffer[encoder->outputCount++] = static_cast<uint8_t>(encoder->bitAccumulator);
    encoder->bitAccumulator = 0;
    encoder->freeBits = 8;
}

}  // namespace pxtif
