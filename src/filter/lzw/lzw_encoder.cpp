#include "lzw/lzw_encoder.h"

#include "frame/stream_context.h"
#include "lzw/lzw_decoder.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// Room kept free at the end of the buffer; the largest code (12 bits) plus a partial byte fits in it.
constexpr int32_t tailBits = 11;
// The smallest buffer that holds a partial byte and a whole code before the tail.
constexpr uint32_t minBufferBytes = 4;
// A larger buffer is used only this far, so that bit offsets stay in 32 bits.
constexpr uint32_t maxBufferBytes = 1u << 27;

// Writes the whole bytes of the buffer and keeps a partly filled byte at its front.
int32_t flushWholeBytes(LzwCodeBuffer* lzwBytes, LzwEncoder* encoder) {
    const int32_t whole = encoder->bitPosition / 8;
    ThreadStreamContext* context = currentStreamContext();
    if (context == nullptr || krnWrite(context->fileHandle, lzwBytes->codeBuffer, whole) != whole) {
        encoder->failed = 1;
        return pxShortWrite;
    }
    if (encoder->bitPosition % 8 != 0) lzwBytes->codeBuffer[0] = lzwBytes->codeBuffer[whole];
    encoder->bitPosition %= 8;
    return pxOk;
}

void clearAndSignal(LzwCodeBuffer* lzwBytes, LzwEncoder* encoder, int32_t* result) {
    lzwClearTable(encoder);
    if (lzwPutCode(lzwBytes, lzwClearCode, encoder) != pxOk) *result = pxShortWrite;
    encoder->codeWidth = 9;
    encoder->maxCode = 511;
}

// The compression ratio at a checkpoint, scaled by 256.
uint32_t compressionRate(uint32_t inputCount, uint32_t outputBits) {
    if (inputCount >= 0x800000) {
        const uint32_t outputUnits = outputBits >> 8;
        return outputUnits == 0 ? 0x7FFFFFFF : inputCount / outputUnits;
    }
    return outputBits == 0 ? 0x7FFFFFFF : (inputCount << 8) / outputBits;
}

}  // namespace

void lzwClearTable(LzwEncoder* encoder) {
    for (int32_t& key : encoder->hashKeys) key = -1;
    encoder->nextCode = lzwFirstEntry;
    encoder->ratio = 0;
    encoder->inputCount = 0;
    encoder->outputBits = 0;
}

int32_t lzwEncodeInit(LzwCodeBuffer* lzwBytes, LzwEncoder** encoder) {
    if (lzwBytes->codeBuffer == nullptr || lzwBytes->codeBufferLength < minBufferBytes) return pxNoMemory;
    LzwEncoder* e = *encoder;
    if (e == nullptr) {
        e = static_cast<LzwEncoder*>(krnAlloc(static_cast<int32_t>(sizeof(LzwEncoder))));
        if (e == nullptr) return pxNoMemory;
        *encoder = e;
    }
    const uint32_t length =
        lzwBytes->codeBufferLength < maxBufferBytes ? lzwBytes->codeBufferLength : maxBufferBytes;
    e->checkpoint = lzwRatioInterval;
    e->codeWidth = 9;
    e->maxCode = 511;
    lzwClearTable(e);
    e->bitPosition = 0;
    e->bitLimit = static_cast<int32_t>(length * 8) - tailBits;
    e->currentCode = -1;
    e->failed = 0;
    lzwBytes->codeBytes = 0;
    return pxOk;
}

int32_t lzwPutCode(LzwCodeBuffer* lzwBytes, uint32_t code, LzwEncoder* encoder) {
    const int32_t width = encoder->codeWidth;
    if (encoder->bitPosition + width > encoder->bitLimit && flushWholeBytes(lzwBytes, encoder) != pxOk) {
        return pxShortWrite;
    }
    uint8_t* p = lzwBytes->codeBuffer + encoder->bitPosition / 8;
    const int32_t used = encoder->bitPosition % 8;
    int32_t rest = used + width - 8;  // bits of the code left after the current byte, 1 to 11
    const uint32_t keepHigh = 0xFF00u >> used;
    *p = static_cast<uint8_t>((*p & keepHigh) | (code >> rest));
    if (rest >= 8) {
        rest -= 8;
        *++p = static_cast<uint8_t>(code >> rest);
    }
    if (rest > 0) *++p = static_cast<uint8_t>((code & ((1u << rest) - 1)) << (8 - rest));
    encoder->bitPosition += width;
    encoder->outputBits += static_cast<uint32_t>(width);
    lzwBytes->codeBytes = static_cast<uint32_t>(encoder->bitPosition + 7) / 8;
    return pxOk;
}

int32_t lzwEncode(LzwCodeBuffer* lzwBytes, const uint8_t* bytes, int32_t count, LzwEncoder* encoder) {
    if (encoder->failed != 0) return pxShortWrite;
    if (count <= 0) return pxOk;
    int32_t result = pxOk;
    int32_t i = 0;
    if (encoder->currentCode < 0) {
        if (lzwPutCode(lzwBytes, lzwClearCode, encoder) != pxOk) return pxShortWrite;
        encoder->currentCode = bytes[0];
        encoder->inputCount += 1;
        i = 1;
    }
    int32_t* const keys = encoder->hashKeys;
    uint16_t* const codes = encoder->hashCodes;
    int32_t current = encoder->currentCode;
    for (; i < count; ++i) {
        const int32_t c = bytes[i];
        encoder->inputCount += 1;
        const int32_t key = c * 4096 + current;
        int32_t h = (c << 5) ^ current;
        if (keys[h] == key) {
            current = codes[h];
            continue;
        }
        if (keys[h] >= 0) {
            const int32_t step = h == 0 ? 1 : lzwHashSlots - h;
            bool found = false;
            do {
                h -= step;
                if (h < 0) h += lzwHashSlots;
                if (keys[h] == key) {
                    found = true;
                    break;
                }
            } while (keys[h] >= 0);
            if (found) {
                current = codes[h];
                continue;
            }
        }

        if (lzwPutCode(lzwBytes, static_cast<uint32_t>(current), encoder) != pxOk) return pxShortWrite;
        codes[h] = static_cast<uint16_t>(encoder->nextCode);
        encoder->nextCode += 1;
        keys[h] = key;
        current = c;
        if (encoder->nextCode == lzwEncoderTableFull) {
            clearAndSignal(lzwBytes, encoder, &result);
        } else if (encoder->nextCode > encoder->maxCode) {
            encoder->codeWidth = static_cast<uint16_t>(encoder->codeWidth + 1);
            encoder->maxCode = (1u << encoder->codeWidth) - 1;
        } else if (encoder->inputCount >= encoder->checkpoint) {
            encoder->checkpoint = encoder->inputCount + lzwRatioInterval;
            const uint32_t rate = compressionRate(encoder->inputCount, encoder->outputBits);
            if (rate > encoder->ratio) {
                encoder->ratio = rate;
            } else {
                clearAndSignal(lzwBytes, encoder, &result);
            }
        }
        if (result != pxOk) return result;
    }
    encoder->currentCode = current;
    return pxOk;
}

int32_t lzwEncodeFinish(LzwCodeBuffer* lzwBytes, LzwEncoder* encoder) {
    if (encoder->failed != 0) return pxShortWrite;
    if (encoder->currentCode != -1) {
        if (lzwPutCode(lzwBytes, static_cast<uint32_t>(encoder->currentCode), encoder) != pxOk) {
            return pxShortWrite;
        }
        encoder->currentCode = -1;
    }
    if (lzwPutCode(lzwBytes, lzwEndCode, encoder) != pxOk) return pxShortWrite;
    const int32_t bytes = static_cast<int32_t>(lzwBytes->codeBytes);
    ThreadStreamContext* context = currentStreamContext();
    if (context == nullptr || krnWrite(context->fileHandle, lzwBytes->codeBuffer, bytes) != bytes) {
        encoder->failed = 1;
        return pxShortWrite;
    }
    return pxOk;
}

}  // namespace pxtif
