// Modified Huffman run codes indexed for coding, derived at compile time from the T.4 run code
// tables (t4_codes.h), and the one way a run is written as codes. (Decoding looks codes up in
// t4_decode_tables.h.)
//
// A code index i names one code of a colour: 0-63 the terminating codes of runs 0-63, 64-90 the
// make-up codes of runs 64-1728, 91-103 the extended make-up codes of runs 1792-2560 (the same for
// both colours); index i >= 64 stands for the run (i - 63) x 64.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "t4_codes.h"

namespace pxcommon {

constexpr int32_t mhCodeCount = 104;

constexpr const T4RunCode& mhCode(bool black, int32_t index) {
    if (index < 64) return t4TerminatingCode(black, index);
    return t4MakeUpCode(black, (index - 63) * 64);
}

struct MhCodeTables {
    std::array<uint16_t, mhCodeCount> bits[2];    // white, black: the code words, right-aligned
    std::array<uint8_t, mhCodeCount> lengths[2];  // their lengths in bits
};

constexpr MhCodeTables makeMhCodeTables() {
    MhCodeTables tables{};
    for (int32_t colour = 0; colour < 2; ++colour) {
        for (int32_t i = 0; i < mhCodeCount; ++i) {
            const T4RunCode& code = mhCode(colour == 1, i);
            tables.bits[colour][static_cast<size_t>(i)] = code.bits;
            tables.lengths[colour][static_cast<size_t>(i)] = code.length;
        }
    }
    return tables;
}

inline constexpr MhCodeTables mhCodeTables = makeMhCodeTables();

// Writes a run of the colour as T.4 codes through sink.put(bits, length): make-up codes of 2560
// while the run is longer, then one make-up code for what is 64 or more, then the terminating
// code. The Modified Huffman encoder and the fax library's rows both code runs this way.
template <typename Sink>
inline void putT4Run(Sink& sink, bool black, int32_t run) {
    while (run > t4LargestMakeUp) {
        const T4RunCode& code = t4MakeUpCode(black, t4LargestMakeUp);
        sink.put(code.bits, code.length);
        run -= t4LargestMakeUp;
    }
    if (run >= 64) {
        const T4RunCode& code = t4MakeUpCode(black, run & ~63);
        sink.put(code.bits, code.length);
        run &= 63;
    }
    const T4RunCode& code = t4TerminatingCode(black, run);
    sink.put(code.bits, code.length);
}

}  // namespace pxcommon
