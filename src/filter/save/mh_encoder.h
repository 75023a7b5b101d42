// Modified Huffman coding (TIFF compression 2): each row is a sequence of alternating white and
// black runs, starting with white, each coded with the one-dimensional codes of ITU-T T.4, and the
// output of each call ends on a byte boundary. No end-of-line codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pxtif {

struct MhEncoder {
    uint8_t* rowBuffer;       // the driver's buffer for one source row; rows come in by argument
    uint8_t* outputBuffer;    // receives the codes
    int32_t rowBytes;         // bytes of one input row
    uint16_t bitAccumulator;  // bits of the output byte being assembled, already in place (bit 7 first)
    int16_t freeBits;         // bit positions still free in that byte; 8 when it is empty
    uint16_t polarity;        // 0: pixel value 0 is white; 1: pixel value 1 is white
    int32_t width;            // pixels per row
    const uint8_t* whiteScan; // run-scan table of the pixel value that is white
    const uint8_t* blackScan;
    uint32_t outputCount;     // bytes completed in outputBuffer; the caller resets it
    uint32_t outputCapacity;  // size of outputBuffer; 8 bytes per row byte always suffice
};

// Sets the width, the polarity and an empty output byte; outputCount is left alone.
int32_t mhInit(MhEncoder* encoder, int32_t width, int32_t polarity);

// Codes the rows held in byteCount bytes (rowBytes each) into outputBuffer from outputCount on and
// leaves the output byte-aligned. A row is cut short only when outputCapacity is reached.
int32_t mhEncodeRows(MhEncoder* encoder, const uint8_t* rows, int32_t byteCount);

// Stores a pending partial byte, if any.
void mhFinish(MhEncoder* encoder);

// Pixels from start (inclusive) to end of the run that begins at start, using a run-scan table
// (zero or one bits counted from bit 7). *cursor is the byte holding pixel start; on return it holds
// the pixel that ends the run. Internal; exposed for tests.
int32_t mhMeasureRun(const uint8_t** cursor, int32_t start, int32_t end, const uint8_t* scanTable);

// Run-scan tables: for each byte value, the number of equal bits (zeros, or ones) from bit 7 on.
constexpr std::array<uint8_t, 256> mhBuildRunTable(bool ones) {
    std::array<uint8_t, 256> table{};
    for (int32_t value = 0; value < 256; ++value) {
        uint8_t run = 0;
        while (run < 8 && (((value >> (7 - run)) & 1) != 0) == ones) ++run;
        table[static_cast<size_t>(value)] = run;
    }
    return table;
}
inline constexpr std::array<uint8_t, 256> mhZeroRunTable = mhBuildRunTable(false);
inline constexpr std::array<uint8_t, 256> mhOneRunTable = mhBuildRunTable(true);

}  // namespace pxtif
