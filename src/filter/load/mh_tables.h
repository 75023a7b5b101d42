// Lookup tables of the Modified Huffman decoder, derived from the T.4 run codes.
//
// A code index i names one code of a colour: 0-63 the terminating codes of runs 0-63, 64-90 the
// make-up codes of runs 64-1728, 91-103 the extended make-up codes of runs 1792-2560 (the same for
// both colours); index i >= 64 stands for the run (i - 63) x 64.
#pragma once

#include <array>
#include <cstdint>

#include "load/mh_decoder.h"
#include "t4_codes.h"

namespace pxtif {

constexpr int32_t mhCodeCount = 104;
constexpr int32_t mhWindowBits = 13;  // wide enough for the longest run code
constexpr int32_t mhLookupSize = 1 << mhWindowBits;
constexpr uint8_t mhNoCode = 255;

struct MhCodeTables {
    std::array<uint16_t, mhCodeCount> bits[2];    // white, black: the code words, right-aligned
    std::array<uint8_t, mhCodeCount> lengths[2];  // their lengths in bits
};

constexpr const pxcommon::T4RunCode& mhCode(bool black, int32_t index) {
    if (index < 64) return pxcommon::t4TerminatingCode(black, index);
    return pxcommon::t4MakeUpCode(black, (index - 63) * 64);
}

constexpr MhCodeTables makeMhCodeTables() {
    MhCodeTables tables{};
    for (int32_t colour = 0; colour < 2; ++colour) {
        for (int32_t i = 0; i < mhCodeCount; ++i) {
            tables.bits[colour][static_cast<size_t>(i)] = mhCode(colour == 1, i).bits;
            tables.lengths[colour][static_cast<size_t>(i)] = mhCode(colour == 1, i).length;
        }
    }
    return tables;
}

inline constexpr MhCodeTables mhCodeTables = makeMhCodeTables();

// Points the length tables of state at mhCodeTables and allocates and fills its two lookups: for
// every 13-bit input pattern (oldest bit highest) the index of the code it begins with, mhNoCode
// where none fits. 1, or -1 when an allocation fails (nothing stays allocated then). The caller
// releases the lookups with releaseMhTables.
int32_t buildMhTables(MhDecodeState* state);
void releaseMhTables(MhDecodeState* state);

}  // namespace pxtif
