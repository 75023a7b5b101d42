// Decoding tables derived from the T.4 code tables at compile time. A run code is found with one
// look-up of the window's first bits, and for the few long codes a second look-up of the bits after
// them; the two-dimensional mode codes are found with one look-up of seven bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "t4_codes.h"

namespace pxfax {

enum FaxCodeKind : uint8_t {
    faxCodeInvalid = 0,
    faxCodeTerminating,
    faxCodeMakeUp,
    faxCodeEol,
    faxCodeLink,  // look up the next bits in the block at `value`
};

struct FaxRunEntry {
    uint16_t value;  // run length, or the first entry of the second-level block
    uint8_t length;  // bits the code takes (for a link: the first-level bits)
    uint8_t kind;
};

template <int FirstBits, int SecondBits>
struct FaxRunTable {
    static constexpr int firstBits = FirstBits;
    static constexpr int secondBits = SecondBits;
    static constexpr int longestCode = FirstBits + SecondBits;
    std::array<FaxRunEntry, (1 << FirstBits) + 16 * (1 << SecondBits)> entries;
};

constexpr bool usesColour(pxcommon::T4Colour codeColour, pxcommon::T4Colour colour) {
    return codeColour == colour || codeColour == pxcommon::T4Colour::both;
}

template <int FirstBits, int SecondBits>
constexpr FaxRunTable<FirstBits, SecondBits> makeRunTable(pxcommon::T4Colour colour) {
    FaxRunTable<FirstBits, SecondBits> table{};
    constexpr int total = FirstBits + SecondBits;
    int nextBlock = 1 << FirstBits;
    auto place = [&](uint16_t bits, int length, uint16_t value, uint8_t kind) {
        if (length <= FirstBits) {
            const int spread = 1 << (FirstBits - length);
            for (int i = 0; i < spread; ++i) {
                table.entries[static_cast<size_t>((bits << (FirstBits - length)) + i)] = {value, static_cast<uint8_t>(length), kind};
            }
            return;
        }
        const int prefix = bits >> (length - FirstBits);
        FaxRunEntry& link = table.entries[static_cast<size_t>(prefix)];
        if (link.kind != faxCodeLink) {
            link = {static_cast<uint16_t>(nextBlock), static_cast<uint8_t>(FirstBits), faxCodeLink};
            nextBlock += 1 << SecondBits;
        }
        const int rest = bits & ((1 << (length - FirstBits)) - 1);
        const int spread = 1 << (total - length);
        for (int i = 0; i < spread; ++i) {
            table.entries[static_cast<size_t>(link.value + (rest << (total - length)) + i)] = {
                value, static_cast<uint8_t>(length), kind};
        }
    };
    for (const pxcommon::T4RunCode& code : pxcommon::t4RunCodes) {
        if (!usesColour(code.colour, colour)) continue;
        place(code.bits, code.length, code.run, code.run < 64 ? faxCodeTerminating : faxCodeMakeUp);
    }
    place(pxcommon::t4EolBits, pxcommon::t4EolLength, 0, faxCodeEol);
    return table;
}

// White codes are 4 to 12 bits, black codes 2 to 13 bits.
inline constexpr auto whiteRunTable = makeRunTable<9, 3>(pxcommon::T4Colour::white);
inline constexpr auto blackRunTable = makeRunTable<8, 5>(pxcommon::T4Colour::black);

enum FaxModeKind : uint8_t {
    faxModeInvalid = 0,
    faxModePass,
    faxModeHorizontal,
    faxModeVertical,  // offset in `offset`
    faxModeExtension,
    faxModeZeros,     // seven zero bits: an EOL or nothing valid
};

struct FaxModeEntry {
    uint8_t kind;
    uint8_t length;
    int8_t offset;  // a1 - b1 of a vertical mode
};

constexpr int faxModeBits = 7;

constexpr std::array<FaxModeEntry, 1 << faxModeBits> makeModeTable() {
    std::array<FaxModeEntry, 1 << faxModeBits> table{};
    for (const pxcommon::T4ModeCode& code : pxcommon::t4ModeCodes) {
        if (code.length > faxModeBits) continue;  // EOL: found through the seven zeros below
        FaxModeEntry entry{faxModeInvalid, code.length, 0};
        switch (code.mode) {
            case pxcommon::T4Mode::pass: entry.kind = faxModePass; break;
            case pxcommon::T4Mode::horizontal: entry.kind = faxModeHorizontal; break;
            case pxcommon::T4Mode::extension: entry.kind = faxModeExtension; break;
            default:
                entry.kind = faxModeVertical;
                entry.offset = static_cast<int8_t>(static_cast<int>(code.mode) - static_cast<int>(pxcommon::T4Mode::vertical0));
                break;
        }
        const int spread = 1 << (faxModeBits - code.length);
        for (int i = 0; i < spread; ++i) table[static_cast<size_t>((code.bits << (faxModeBits - code.length)) + i)] = entry;
    }
    table[0] = {faxModeZeros, faxModeBits, 0};
    return table;
}

inline constexpr auto modeTable = makeModeTable();

}  // namespace pxfax
