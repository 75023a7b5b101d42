// The LZW encoder of compression 5: codes a page's rows as one strip, most significant bit first,
// 9 to 12 bits wide, widening one code early; clears on a full table and when compression falls off.
#pragma once

#include <cstdint>

#include "lzw/lzw_code_buffer.h"

namespace pxtif {

// The string table holds at most 4094 strings; with eight times as many slots nearly every probe
// ends on its first slot, found or empty: a further probe costs a mispredicted branch, and with
// four times as many they were frequent enough to slow photographs by a tenth.
constexpr int32_t lzwHashBits = 15;
constexpr int32_t lzwHashSlots = 1 << lzwHashBits;
constexpr int32_t lzwRatioInterval = 10000;
constexpr uint32_t lzwEncoderTableFull = 4094;
// Default size of the output buffer the save driver gives the encoder.
constexpr int32_t lzwEncodeBufferSize = 61440;

struct LzwEncoder {
    int32_t currentCode;  // code of the string matched since the last code put out; -1 before a stream
    uint16_t codeWidth;   // 9 to 12
    uint32_t maxCode;     // 2^codeWidth - 1
    int32_t bitPosition;  // bit offset in codeBuffer of the next code
    int32_t bitLimit;     // no code ends beyond this bit; the buffer is written first
    uint32_t nextCode;    // 258 after a clear, at most 4094
    uint32_t checkpoint;  // inputCount at which the compression ratio is looked at next
    uint32_t ratio;       // best ratio found at a checkpoint since the last clear
    uint32_t inputCount;  // bytes taken in since the last clear
    uint32_t outputBits;  // bits put out since the last clear, the clear code after it included
    int32_t failed;       // a write to the file came short: the stream is abandoned
    // Each slot holds a string's key (byte * 4096 + prefix code, 20 bits) above its 12-bit code, so
    // that one load both tells whether the slot matches and gives the code; all bits set when empty.
    uint32_t hashSlots[lzwHashSlots];
};

// Resets the encoder (a null *encoder gets a new record from krnAlloc) for a new stream into the
// codeBuffer of codeBufferLength bytes. Returns pxOk, or pxNoMemory when no memory is left or the
// buffer cannot hold a code.
int32_t lzwEncodeInit(LzwCodeBuffer* lzwBytes, LzwEncoder** encoder);

// Codes count bytes; the stream runs on from call to call. Returns pxOk, or pxShortWrite when a write came short.
int32_t lzwEncode(LzwCodeBuffer* lzwBytes, const uint8_t* bytes, int32_t count, LzwEncoder* encoder);

// Puts out the last string and the end code and writes what is left. Returns pxOk, or pxShortWrite.
int32_t lzwEncodeFinish(LzwCodeBuffer* lzwBytes, LzwEncoder* encoder);

// Packs one code of codeWidth bits, writing the buffer's whole bytes to the file first when the code
// would not fit. Returns pxOk, or pxShortWrite when that write came short.
int32_t lzwPutCode(LzwCodeBuffer* lzwBytes, uint32_t code, LzwEncoder* encoder);

// Empties the string table and starts the ratio bookkeeping again.
void lzwClearTable(LzwEncoder* encoder);

}  // namespace pxtif
