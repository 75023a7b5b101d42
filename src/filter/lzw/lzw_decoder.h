// The LZW decoder of compression 5: expands the code stream of one strip or tile, in pieces of any
// size, asking the feeder its caller gave for the next span when the loaded bytes run short.
#pragma once

#include <cstdint>

#include "load/span_feed.h"
#include "lzw/lzw_code_buffer.h"

namespace pxtif {

constexpr uint32_t lzwClearCode = 256;
constexpr uint32_t lzwEndCode = 257;
constexpr uint32_t lzwFirstEntry = 258;
// Codes are at most 13 bits wide; entries are defined up to 8190.
constexpr uint32_t lzwCodeSpace = 8192;
constexpr uint32_t lzwTableEnd = 8191;

// Longest string a table of lzwCodeSpace codes can define: every entry is one byte longer than its
// prefix at most, and the first entry follows the 256 one-byte codes and the two control codes.
constexpr uint32_t lzwLongestString = lzwTableEnd - lzwFirstEntry + 2;

// LzwDecoder flags.
constexpr uint16_t lzwPendingOutput = 0x1;  // the tail of the last string waits on the stack
constexpr uint16_t lzwLsbFirst = 0x2;       // codes packed from the least significant bit up
constexpr uint16_t lzwEndOfData = 0x4;      // the end code or the end of the strip's bytes was met
constexpr uint16_t lzwInputExhausted = 0x8;  // no further bytes of the strip can be read
constexpr uint16_t lzwTwelveBitCodes = 0x10;  // packed from the least significant bit, kept at 12 bits

// Refills may read the file up to its end unless the caller names the strip's remaining bytes.
constexpr uint32_t lzwUnboundedStrip = 0xFFFFFFFF;

// One record per page load. Every table entry below nextCode has been defined since the last clear
// and names a prefix below itself, so a prefix chain always ends and never reaches a stale entry.
struct LzwDecoder {
    int32_t previousCode;  // the code decoded last; -1 after set-up and after a clear
    uint16_t flags;
    uint16_t codeWidth;  // 9 to 13
    uint32_t maxCode;    // the largest nextCode the current width serves
    int32_t bitPosition;  // bit offset of the next code within the codeBuffer
    int32_t bitLimit;     // the largest bitPosition at which four whole bytes can be read
    uint32_t nextCode;    // the next entry to define, 258 to 8191
    uint32_t stackTop;    // bytes of the last string still waiting at the end of stack
    uint32_t stripBytesLeft;  // bytes of the strip that refills may still read from the file
    int32_t resumeOffset;     // file offset of the strip's next unread byte; -1: where the file stands
    int32_t previousLength;   // bytes of the string decoded last
    SpanFeed feed;            // where refills take the strip's next span from
    // Per code, in one 16-byte record so that a code's step touches one cache line, not three
    // arrays: the first eight bytes of its string (zeros past a shorter end), in memory order, so
    // that a short string is written with one store and a longer one needs the chain only past its
    // eighth byte; its prefix code << 8 | its last byte (a code below 256 is its own byte), so that
    // one load serves each step along a prefix chain; and its string's length.
    struct Entry {
        uint64_t head;
        uint32_t link;
        uint32_t length;
    };
    Entry entries[lzwCodeSpace];
    uint8_t stack[lzwLongestString];  // a string that does not fit the request, its first byte on top
};

// A record that lzwDecodeInit did not obtain itself gets its table's one-byte entries here, once,
// before its first lzwDecodeInit; every later strip keeps them.
void lzwDecoderPrepare(LzwDecoder* decoder);

// Sets the decoder up for the strip whose first lzwBytes->codeBytes bytes are in codeBuffer. A null
// *decoder gets a new record from krnAlloc. stripBytesLeft: bytes of the strip still in the file
// behind the loaded ones; resumeOffset: where they begin, so that refills seek there first (several
// strips may then be decoded side by side), or -1 to read on wherever the file stands; feed: where
// those bytes come from (none: the loaded bytes are all there is). Returns pxOk, or pxNoMemory when
// no memory is left.
int32_t lzwDecodeInit(LzwCodeBuffer* lzwBytes, LzwDecoder** decoder,
                      uint32_t stripBytesLeft = lzwUnboundedStrip, int32_t resumeOffset = -1, SpanFeed feed = {});

// Writes exactly count decoded bytes to output (nothing when count is 0 or less) and returns 1. Once
// the strip's data has ended (its end code, or no more bytes), the rest of every request is zeros.
int32_t lzwDecode(LzwCodeBuffer* lzwBytes, uint8_t* output, int32_t count, LzwDecoder* decoder);

// True once every further lzwDecode of the strip writes only zeros: its data has ended and no
// string waits to be written.
inline bool lzwDataEnded(const LzwDecoder& decoder) {
    return (decoder.flags & (lzwEndOfData | lzwPendingOutput)) == lzwEndOfData;
}

// The next codeWidth-bit code, refilling the code buffer from the feed when the loaded bytes run
// short; the end code when the strip's bytes end before a whole code.
uint32_t lzwNextCode(LzwCodeBuffer* lzwBytes, LzwDecoder* decoder);

}  // namespace pxtif
