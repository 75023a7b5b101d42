#include "lzw/lzw_encoder.h"

#include "frame/stream_context.h"
#include "lzw/lzw_code_writer.h"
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

constexpr uint32_t codeMask = 0xFFF;
constexpr uint32_t emptySlot = 0xFFFFFFFF;  // no key is all ones: no prefix code is 4095
constexpr int32_t keyShift = 12;            // a slot's key lies above its code
constexpr uint32_t slotMask = lzwHashSlots - 1;
constexpr int32_t slotShift = 32 - lzwHashBits;     // a byte's hash is the product's top bits
constexpr int32_t prefixSpread = lzwHashBits - 12;  // prefix codes lie this many bits up in a hash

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

// The compression ratio at a checkpoint, scaled by 256.
uint32_t compressionRate(uint32_t inputCount, uint32_t outputBits) {
    if (inputCount >= 0x800000) {
        const uint32_t outputUnits = outputBits >> 8;
        return outputUnits == 0 ? 0x7FFFFFFF : inputCount / outputUnits;
    }
    return outputBits == 0 ? 0x7FFFFFFF : (inputCount << 8) / outputBits;
}

// The encoder's codes on their way to the buffer and, when it is full, to the file.
class EncoderOutput {
public:
    EncoderOutput(LzwCodeBuffer* lzwBytes, LzwEncoder* encoder)
        : lzwBytes_(lzwBytes), encoder_(encoder), writer_(lzwBytes->codeBuffer, encoder->bitPosition) {}

    // Puts code out at the current width. false when the buffer had to be written and that came short.
    bool put(uint32_t code) {
        const int32_t width = encoder_->codeWidth;
        if (writer_.bitPosition() + width > encoder_->bitLimit) {
            settle();
            if (flushWholeBytes(lzwBytes_, encoder_) != pxOk) return false;
            writer_ = LzwCodeWriter(lzwBytes_->codeBuffer, encoder_->bitPosition);
        }
        writer_.put(code, width);
        encoder_->outputBits += static_cast<uint32_t>(width);
        return true;
    }

    // Appends code of width bits (0: nothing) where the caller knows the buffer has room for it.
    void append(uint32_t code, int32_t width) { writer_.put(code, width); }

    int32_t bitPosition() const { return writer_.bitPosition(); }

    // Leaves the buffer and the encoder's position as if each code had been stored on its own.
    void settle() {
        writer_.store();
        encoder_->bitPosition = writer_.bitPosition();
        lzwBytes_->codeBytes = static_cast<uint32_t>(encoder_->bitPosition + 7) / 8;
    }

private:
    LzwCodeBuffer* lzwBytes_;
    LzwEncoder* encoder_;
    LzwCodeWriter writer_;
};

// What stays fixed between the rare steps of coding, copied out of the encoder so that it stays in
// registers.
struct SteadyStretch {
    explicit SteadyStretch(const LzwEncoder& encoder)
        : width(encoder.codeWidth),
          bitLimit(encoder.bitLimit),
          checkpoint(encoder.checkpoint),
          eventCode(encoder.maxCode + 1 < lzwEncoderTableFull ? encoder.maxCode + 1 : lzwEncoderTableFull) {}
    int32_t width;        // of the codes put out
    int32_t bitLimit;     // a code that would end beyond it writes the buffer first
    uint32_t checkpoint;  // the input count at which the ratio is looked at
    uint32_t eventCode;   // the next code at which the width grows or the table is full
};

// Empties the table and puts out the clear code (at the width before it), then starts again at 9 bits.
bool clearAndSignal(EncoderOutput* output, LzwEncoder* encoder) {
    lzwClearTable(encoder);
    const bool put = output->put(lzwClearCode);
    encoder->codeWidth = 9;
    encoder->maxCode = 511;
    return put;
}

}  // namespace

void lzwClearTable(LzwEncoder* encoder) {
    for (uint32_t& slot : encoder->hashSlots) slot = emptySlot;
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
    EncoderOutput output(lzwBytes, encoder);
    const bool put = output.put(code);
    output.settle();
    return put ? pxOk : pxShortWrite;
}

int32_t lzwEncode(LzwCodeBuffer* lzwBytes, const uint8_t* bytes, int32_t count, LzwEncoder* encoder) {
    if (encoder->failed != 0) return pxShortWrite;
    if (count <= 0) return pxOk;
    int32_t i = 0;
    if (encoder->currentCode < 0) {
        if (lzwPutCode(lzwBytes, lzwClearCode, encoder) != pxOk) return pxShortWrite;
        encoder->currentCode = bytes[0];
        encoder->inputCount += 1;
        i = 1;
    }
    EncoderOutput output(lzwBytes, encoder);
    uint32_t* const slots = encoder->hashSlots;
    uint32_t current = static_cast<uint32_t>(encoder->currentCode);
    // The state every byte touches is kept in registers: stores into the table could otherwise be
    // taken to change the encoder's fields, and each would be loaded and stored again per byte.
    uint32_t inputCount = encoder->inputCount;
    uint32_t nextCode = encoder->nextCode;
    uint32_t outputBits = encoder->outputBits;
    SteadyStretch stretch(*encoder);
    for (; i < count; ++i) {
        const auto c = static_cast<uint32_t>(bytes[i]);
        inputCount += 1;
        const uint32_t key = c * 4096 + current;
        // The byte's Fibonacci hash spreads the keys evenly, so that the runs linear probing walks
        // stay short; it does not wait for the string matched so far, which joins it by one xor:
        // a multiply of the whole key lay on the chain from one byte's probe to the next. The
        // prefix joins shifted up: the neighbouring prefix codes that a photograph's strings mostly
        // follow then land slots apart, not in one run with the byte's other strings (on
        // photographs a second probe came three times as often).
        const uint32_t byteHash = (c * 0x9E3779B1u) >> slotShift;
        // Both parts lie within the table's bits (a code is below 4096), so no mask waits here.
        uint32_t h = byteHash ^ current << prefixSpread;
        uint32_t slot = slots[h];
        // Linear probing: a further probe reads the next slot, mostly in the same cache line.
        while (slot >> keyShift != key && slot != emptySlot) {
            h = (h + 1) & slotMask;
            slot = slots[h];
        }
        if (slot != emptySlot) {
            current = slot & codeMask;
            continue;
        }
        // A new string: its prefix's code goes out and it takes the next code. Only the rare steps
        // (a full buffer, a wider code, a full table, a ratio checkpoint) leave this short path.
        const bool rare = (output.bitPosition() + stretch.width > stretch.bitLimit) |
                          (nextCode + 1 >= stretch.eventCode) | (inputCount >= stretch.checkpoint);
        if (!rare) {
            output.append(current, stretch.width);
            outputBits += static_cast<uint32_t>(stretch.width);
            slots[h] = key << keyShift | nextCode;
            nextCode += 1;
            current = c;
            continue;
        }

        encoder->outputBits = outputBits;
        encoder->nextCode = nextCode;
        if (!output.put(current)) return pxShortWrite;
        slots[h] = key << keyShift | encoder->nextCode;
        encoder->nextCode += 1;
        current = c;
        bool stillWriting = true;
        if (encoder->nextCode == lzwEncoderTableFull) {
            stillWriting = clearAndSignal(&output, encoder);
            inputCount = 0;
        } else if (encoder->nextCode > encoder->maxCode) {
            encoder->codeWidth = static_cast<uint16_t>(encoder->codeWidth + 1);
            encoder->maxCode = (1u << encoder->codeWidth) - 1;
        } else if (inputCount >= encoder->checkpoint) {
            encoder->checkpoint = inputCount + lzwRatioInterval;
            const uint32_t rate = compressionRate(inputCount, encoder->outputBits);
            if (rate > encoder->ratio) {
                encoder->ratio = rate;
            } else {
                stillWriting = clearAndSignal(&output, encoder);
                inputCount = 0;
            }
        }
        if (!stillWriting) return pxShortWrite;
        nextCode = encoder->nextCode;
        outputBits = encoder->outputBits;
        stretch = SteadyStretch(*encoder);
    }
    output.settle();
    encoder->inputCount = inputCount;
    encoder->nextCode = nextCode;
    encoder->outputBits = outputBits;
    encoder->currentCode = static_cast<int32_t>(current);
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
