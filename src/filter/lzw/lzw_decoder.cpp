#include "lzw/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "compiler.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

// A loaded stretch longer than this is treated as this long, so that bit offsets stay in 32 bits.
constexpr uint32_t maxLoadedBytes = 1u << 27;

static_assert(lzwLongestString <= sizeof(LzwDecoder::stack), "the stack holds the longest string");

uint32_t loadedBytes(const LzwCodeBuffer* lzwBytes) {
    if (lzwBytes->codeBuffer == nullptr) return 0;
    return lzwBytes->codeBytes < maxLoadedBytes ? lzwBytes->codeBytes : maxLoadedBytes;
}

// Four whole bytes can be read at the next code's byte up to this bit position.
int32_t bitLimitFor(uint32_t bytes) { return bytes >= 4 ? static_cast<int32_t>((bytes - 4) * 8) : -1; }

uint32_t load32(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

uint32_t bigEndian32(const uint8_t* bytes) {
    const uint32_t word = load32(bytes);
    if constexpr (std::endian::native == std::endian::little) return pxcommon::byteSwap(word);
    return word;
}

uint32_t littleEndian32(const uint8_t* bytes) {
    const uint32_t word = load32(bytes);
    if constexpr (std::endian::native == std::endian::big) return pxcommon::byteSwap(word);
    return word;
}

// The width-bit code at a bit position from which four whole bytes can be read.
template <bool lsbFirst>
inline uint32_t codeAt(const uint8_t* input, uint32_t position, uint32_t width) {
    const uint8_t* at = input + (position >> 3);
    const uint32_t shift = position & 7;
    if constexpr (lsbFirst) {
        return (littleEndian32(at) >> shift) & ((1u << width) - 1);
    } else {
        return (bigEndian32(at) << shift) >> (32 - width);
    }
}

// The largest nextCode a width serves: the TIFF packing (most significant bit first) widens one code
// early, the older packing from the least significant bit up does not, at every width up to 13.
uint32_t maxCodeFor(uint32_t width, bool lsbFirst) { return (1u << width) - (lsbFirst ? 1u : 2u); }

void resetTable(LzwDecoder* decoder) {
    decoder->flags &= static_cast<uint16_t>(~lzwTwelveBitCodes);
    decoder->codeWidth = 9;
    decoder->nextCode = lzwFirstEntry;
    decoder->maxCode = maxCodeFor(9, (decoder->flags & lzwLsbFirst) != 0);
    decoder->previousCode = -1;
}

// Has the feed move the unread bytes to the front of its buffer and read on behind them. A look
// ahead (early) that the feed cannot serve leaves the input as it is, to be read on at the usual point.
void refillCodeBuffer(LzwCodeBuffer* lzwBytes, LzwDecoder* decoder, bool early = false) {
    const uint32_t bytes = loadedBytes(lzwBytes);
    const uint32_t consumed = static_cast<uint32_t>(decoder->bitPosition) >> 3;
    const uint32_t carry = bytes - consumed;
    const SpanFeed& feed = decoder->feed;
    FedSpan span;
    if (feed.next != nullptr && decoder->stripBytesLeft != 0) {
        span = feed.next(feed.feeder, lzwBytes->codeBuffer + consumed, carry, decoder->stripBytesLeft,
                         decoder->resumeOffset);
    }
    if (!span.ready) {
        if (!early) decoder->flags |= lzwInputExhausted;
        return;
    }
    uint8_t* buffer = span.bytes;
    const uint32_t wanted = span.wanted;
    int32_t got = span.got;
    if (got <= 0) {
        got = 0;
        decoder->flags |= lzwInputExhausted;
    }
    const uint32_t delivered = static_cast<uint32_t>(got) < wanted ? static_cast<uint32_t>(got) : wanted;
    decoder->stripBytesLeft -= delivered;
    if (decoder->resumeOffset >= 0) {
        const int64_t next = int64_t{decoder->resumeOffset} + delivered;
        if (next > INT32_MAX) {
            decoder->flags |= lzwInputExhausted;
        } else {
            decoder->resumeOffset = static_cast<int32_t>(next);
        }
    }
    lzwBytes->codeBuffer = buffer;
    lzwBytes->codeBytes = carry + delivered;
    lzwBytes->codeBufferLength = lzwBytes->codeBytes;
    decoder->bitPosition &= 7;
    decoder->bitLimit = bitLimitFor(loadedBytes(lzwBytes));
}

using Entry = LzwDecoder::Entry;

// Bytes of a string's head kept in its entry.
constexpr uint32_t headBytes = 8;

// A head with one more byte at position length, in memory order; a head already full stays as it
// is. A select, not a branch: string lengths around eight bytes would mispredict it.
inline uint64_t headWith(uint64_t head, uint32_t length, uint32_t byte) {
    const uint32_t slot = length & (headBytes - 1);
    const uint32_t shift = std::endian::native == std::endian::little ? 8 * slot : 8 * (headBytes - 1 - slot);
    return length < headBytes ? head | uint64_t{byte} << shift : head;
}

inline uint32_t firstOf(uint64_t head) {
    if constexpr (std::endian::native == std::endian::little) return static_cast<uint32_t>(head & 0xFF);
    return static_cast<uint32_t>(head >> 56);
}

// Writes the bytes of a string of length bytes that ends with the chain from code (after tailByte,
// when that is not -1: the not-yet-defined case) from position headBytes on, backwards to end.
inline void writeTail(uint8_t* end, uint32_t length, uint32_t code, int32_t tailByte, const Entry* entries) {
    uint8_t* p = end;
    uint32_t left = length;
    if (tailByte >= 0) {
        *--p = static_cast<uint8_t>(tailByte);
        --left;
    }
    for (; left > headBytes; --left) {
        const uint32_t link = entries[code].link;
        *--p = static_cast<uint8_t>(link);
        code = link >> 8;
    }
}

// Writes a string that does not fit what is left of the request: its head and tail go to the
// stack, the part that fits to out, and the rest waits for the next request. Returns the new out.
uint8_t* writeSplit(LzwDecoder* decoder, uint8_t* out, uint32_t room, uint64_t head, uint32_t length,
                    uint32_t walkFrom, int32_t tailByte) {
    uint8_t* const stackEnd = decoder->stack + sizeof decoder->stack;
    uint8_t* const string = stackEnd - length;
    const auto* headBytesOf = reinterpret_cast<const uint8_t*>(&head);
    std::memcpy(string, headBytesOf, std::min(length, headBytes));
    if (length > headBytes) writeTail(stackEnd, length, walkFrom, tailByte, decoder->entries);
    const uint32_t taken = std::min(length, room);
    std::memcpy(out, string, taken);
    if (taken < length) {
        decoder->stackTop = length - taken;
        decoder->flags |= lzwPendingOutput;
    }
    return out + taken;
}

// Codes read at 13 bits for the look past entry 4095 of a stream packed from the least significant bit.
constexpr uint32_t widthProbeCodes = 16;
constexpr uint32_t widthProbeBits = widthProbeCodes * 13;

// After entry 4095, streams packed from the least significant bit go on in one of two forms: 13-bit
// codes (the table's own rule), or 12-bit codes without a clear, as older writers of that packing
// had it. Read as 13 bits, the codes of the first form never pass the entry they would define; those
// of the second do within a few codes. Looks at up to widthProbeCodes codes from bitPosition.
bool thirteenBitCodesFollow(LzwCodeBuffer* lzwBytes, LzwDecoder* decoder, uint32_t nextCode) {
    const uint32_t loadedBits = loadedBytes(lzwBytes) * 8;
    if (uint64_t{static_cast<uint32_t>(decoder->bitPosition)} + widthProbeBits > loadedBits &&
        decoder->feed.next != nullptr && decoder->stripBytesLeft != 0 && (decoder->flags & lzwInputExhausted) == 0) {
        refillCodeBuffer(lzwBytes, decoder, true);
    }
    const uint8_t* input = lzwBytes->codeBuffer;
    const uint64_t bits = uint64_t{loadedBytes(lzwBytes)} * 8;
    uint64_t position = static_cast<uint32_t>(decoder->bitPosition);
    for (uint32_t k = 0; k < widthProbeCodes && position + 13 <= bits; ++k, ++nextCode) {
        uint32_t code = 0;
        for (uint32_t b = 0; b < 13; ++b, ++position) code |= ((input[position >> 3] >> (position & 7)) & 1u) << b;
        if (code == lzwClearCode || code == lzwEndCode) return true;
        if (code > nextCode) return false;
    }
    return true;
}

template <bool lsbFirst>
void decodeCodes(LzwCodeBuffer* lzwBytes, LzwDecoder* decoder, uint8_t* out, uint8_t* const end) {
    // Both packings grow to 13 bits, unless a stream packed from the least significant bit shows
    // 12-bit codes past entry 4095.
    uint32_t maxWidth = lsbFirst && (decoder->flags & lzwTwelveBitCodes) != 0 ? 12 : 13;
    const uint8_t* input = lzwBytes->codeBuffer;
    int32_t bitPosition = decoder->bitPosition;
    int32_t bitLimit = decoder->bitLimit;
    uint32_t width = decoder->codeWidth;
    uint32_t maxCode = decoder->maxCode;
    uint32_t nextCode = decoder->nextCode;
    int32_t previousCode = decoder->previousCode;
    uint32_t previousLength = static_cast<uint32_t>(decoder->previousLength);
    Entry* const entries = decoder->entries;
    // The previous string's head, kept in a register: the next entry's head is built from it
    // without loading it back, and its first byte is the one the not-yet-defined case repeats.
    // The loop keeps few enough values live that the head stays in a register: spilled to the
    // stack, it was read, or-ed and stored back there for every code.
    uint64_t previousHead = previousCode >= 0 ? entries[previousCode].head : 0;
    // Below this nextCode an entry is defined without a look at the width or the table's end.
    auto fastLimitFor = [&](uint32_t w, uint32_t max) { return w < maxWidth ? max : lzwTableEnd; };
    uint32_t fastLimit = fastLimitFor(width, maxCode);

    while (out < end) {
        uint32_t code;
        if (bitPosition <= bitLimit) [[likely]] {
            code = codeAt<lsbFirst>(input, static_cast<uint32_t>(bitPosition), width);
            bitPosition += static_cast<int32_t>(width);
        } else {
            decoder->bitPosition = bitPosition;
            decoder->codeWidth = static_cast<uint16_t>(width);
            code = lzwNextCode(lzwBytes, decoder);
            input = lzwBytes->codeBuffer;
            bitPosition = decoder->bitPosition;
            bitLimit = decoder->bitLimit;
        }

        if (code - lzwClearCode < 2) [[unlikely]] {
            if (code == lzwEndCode) {
                decoder->flags |= lzwEndOfData;
                break;
            }
            width = 9;
            maxWidth = 13;
            decoder->flags &= static_cast<uint16_t>(~lzwTwelveBitCodes);
            maxCode = maxCodeFor(width, lsbFirst);
            fastLimit = fastLimitFor(width, maxCode);
            nextCode = lzwFirstEntry;
            previousCode = -1;
            continue;
        }
        if (previousCode < 0) [[unlikely]] {
            // The first code after a clear (or of a strip that opens without one) stands for a byte.
            previousCode = static_cast<int32_t>(code & 0xFF);
            previousLength = 1;
            previousHead = entries[previousCode].head;
            *out++ = static_cast<uint8_t>(previousCode);
            continue;
        }

        // A code's string goes to out whole when it fits with room for the head's whole store,
        // which may run past a short string into room not yet written; else it is split.
        auto put = [&](uint64_t head, uint32_t length, uint32_t walkFrom, int32_t tailByte) {
            const uint32_t room = static_cast<uint32_t>(end - out);
            if (std::max(length, headBytes) <= room) [[likely]] {
                std::memcpy(out, &head, headBytes);
                if (length > headBytes) [[unlikely]] writeTail(out + length, length, walkFrom, tailByte, entries);
                out += length;
            } else {
                out = writeSplit(decoder, out, room, head, length, walkFrom, tailByte);
            }
        };
        // Defines entry nextCode, the previous string and first, while the table has room.
        auto defineNext = [&](uint32_t first) {
            Entry& fresh = entries[nextCode];
            fresh.head = headWith(previousHead, previousLength, first);
            fresh.link = static_cast<uint32_t>(previousCode) << 8 | first;
            fresh.length = previousLength + 1u;
            if (++nextCode > fastLimit) [[unlikely]] {
                if (lsbFirst && nextCode > maxCode && width == 12) {
                    decoder->bitPosition = bitPosition;
                    if (!thirteenBitCodesFollow(lzwBytes, decoder, nextCode)) {
                        maxWidth = 12;
                        decoder->flags |= lzwTwelveBitCodes;
                    }
                    input = lzwBytes->codeBuffer;
                    bitPosition = decoder->bitPosition;
                    bitLimit = decoder->bitLimit;
                }
                if (nextCode > maxCode && width < maxWidth) {
                    ++width;
                    maxCode = maxCodeFor(width, lsbFirst);
                }
                fastLimit = fastLimitFor(width, maxCode);
            }
        };

        if (code >= nextCode) [[unlikely]] {
            // A code not yet defined can only be the entry about to be defined: the previous string
            // and its own first byte. Codes beyond it are malformed and are read the same way. Kept
            // apart, so that the common case runs straight through without selects between the two.
            const uint32_t first = firstOf(previousHead);
            const uint64_t head = headWith(previousHead, previousLength, first);
            const uint32_t length = previousLength + 1u;
            put(head, length, static_cast<uint32_t>(previousCode), static_cast<int32_t>(first));
            // A full table defines nothing, and a code past it leaves the previous string in place.
            if (nextCode < lzwTableEnd) {
                const uint32_t defined = nextCode;
                defineNext(first);
                previousCode = static_cast<int32_t>(defined);
                previousLength = length;
                previousHead = head;
            }
            continue;
        }
        const Entry& entry = entries[code];
        const uint64_t head = entry.head;
        const uint32_t length = entry.length;
        put(head, length, code, -1);
        if (nextCode < lzwTableEnd) [[likely]] defineNext(firstOf(head));
        previousCode = static_cast<int32_t>(code);
        previousLength = length;
        previousHead = head;
    }

    if (out < end) std::memset(out, 0, static_cast<size_t>(end - out));
    decoder->bitPosition = bitPosition;
    decoder->bitLimit = bitLimit;
    decoder->codeWidth = static_cast<uint16_t>(width);
    decoder->maxCode = maxCode;
    decoder->nextCode = nextCode;
    decoder->previousCode = previousCode;
    decoder->previousLength = static_cast<int32_t>(previousLength);
}

}  // namespace

void lzwDecoderPrepare(LzwDecoder* decoder) {
    for (uint32_t i = 0; i < 256; ++i) decoder->entries[i] = Entry{headWith(0, 0, i), i, 1};
}

int32_t lzwDecodeInit(LzwCodeBuffer* lzwBytes, LzwDecoder** decoder, uint32_t stripBytesLeft,
                      int32_t resumeOffset, SpanFeed feed) {
    LzwDecoder* d = *decoder;
    if (d == nullptr) {
        d = static_cast<LzwDecoder*>(krnAlloc(static_cast<int32_t>(sizeof(LzwDecoder))));
        if (d == nullptr) return pxNoMemory;
        *decoder = d;
        lzwDecoderPrepare(d);
    }
    const uint32_t bytes = loadedBytes(lzwBytes);
    const uint8_t* first = lzwBytes->codeBuffer;
    // A strip opens with the clear code: 0x80 when packed from the most significant bit, 0x00 and
    // an odd byte when packed from the least significant bit.
    const bool lsbFirst = bytes >= 2 && first[0] == 0 && (first[1] & 1) != 0;
    d->flags = lsbFirst ? lzwLsbFirst : 0;
    resetTable(d);
    d->bitPosition = 0;
    d->bitLimit = bitLimitFor(bytes);
    d->previousLength = 0;
    d->stackTop = 0;
    d->stripBytesLeft = stripBytesLeft;
    d->resumeOffset = resumeOffset;
    d->feed = feed;
    return pxOk;
}

uint32_t lzwNextCode(LzwCodeBuffer* lzwBytes, LzwDecoder* decoder) {
    const uint32_t width = decoder->codeWidth;
    if (decoder->bitPosition > decoder->bitLimit && (decoder->flags & lzwInputExhausted) == 0) {
        refillCodeBuffer(lzwBytes, decoder);
    }
    const uint32_t position = static_cast<uint32_t>(decoder->bitPosition);
    if (uint64_t{position} + width > uint64_t{loadedBytes(lzwBytes)} * 8) return lzwEndCode;

    const uint8_t* input = lzwBytes->codeBuffer;
    uint32_t code = 0;
    if (decoder->bitPosition <= decoder->bitLimit) {
        code = (decoder->flags & lzwLsbFirst) != 0 ? codeAt<true>(input, position, width)
                                                   : codeAt<false>(input, position, width);
    } else {
        // Within the last bytes of the strip: bit by bit, touching only loaded bytes.
        for (uint32_t k = 0; k < width; ++k) {
            const uint32_t at = position + k;
            if ((decoder->flags & lzwLsbFirst) != 0) {
                code |= ((input[at >> 3] >> (at & 7)) & 1u) << k;
            } else {
                code = code << 1 | ((input[at >> 3] >> (7 - (at & 7))) & 1u);
            }
        }
    }
    decoder->bitPosition = static_cast<int32_t>(position + width);
    return code;
}

int32_t lzwDecode(LzwCodeBuffer* lzwBytes, uint8_t* output, int32_t count, LzwDecoder* decoder) {
    if (count <= 0) return pxOk;
    uint8_t* out = output;
    uint8_t* const end = output + count;
    if ((decoder->flags & lzwPendingOutput) != 0) {
        const uint32_t wanted = static_cast<uint32_t>(count);
        const uint32_t taken = decoder->stackTop < wanted ? decoder->stackTop : wanted;
        std::memcpy(out, decoder->stack + sizeof decoder->stack - decoder->stackTop, taken);
        out += taken;
        decoder->stackTop -= taken;
        if (decoder->stackTop > 0) return pxOk;
        decoder->flags &= static_cast<uint16_t>(~lzwPendingOutput);
    }
    if ((decoder->flags & lzwEndOfData) != 0) {
        std::memset(out, 0, static_cast<size_t>(end - out));
        return pxOk;
    }
    if ((decoder->flags & lzwLsbFirst) != 0) {
        decodeCodes<true>(lzwBytes, decoder, out, end);
    } else {
        decodeCodes<false>(lzwBytes, decoder, out, end);
    }
    return pxOk;
}

}  // namespace pxtif
