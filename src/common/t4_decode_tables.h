// Decoding tables derived from the T.4 code tables at compile time, shared by the Modified Huffman
// decoder and the fax library's rows. A run code is found with one look-up of the window's first
// bits, and for the few long codes a second look-up of the bits after them (tables of a few
// kilobytes, which dense pages keep in the first-level cache); the two-dimensional mode codes are
// found with one look-up of seven bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "t4_codes.h"

namespace pxcommon {

enum T4CodeKind : uint8_t {
    t4CodeInvalid = 0,
    t4CodeTerminating,
    t4CodeMakeUp,
    t4CodeEol,
    t4CodeLink,  // look up the next bits in the block at `value`
};

struct T4RunEntry {
    uint16_t value;  // run length, or the first entry of the second-level block
    uint8_t length;  // bits the code takes (for a link: the first-level bits)
    uint8_t kind;
};

template <int FirstBits, int SecondBits>
struct T4RunTable {
    static constexpr int firstBits = FirstBits;
    static constexpr int secondBits = SecondBits;
    static constexpr int longestCode = FirstBits + SecondBits;
    std::array<T4RunEntry, (1 << FirstBits) + 16 * (1 << SecondBits)> entries;
};

constexpr bool t4UsesColour(T4Colour codeColour, T4Colour colour) {
    return codeColour == colour || codeColour == T4Colour::both;
}

template <int FirstBits, int SecondBits>
constexpr T4RunTable<FirstBits, SecondBits> makeT4RunTable(T4Colour colour) {
    T4RunTable<FirstBits, SecondBits> table{};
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
        T4RunEntry& link = table.entries[static_cast<size_t>(prefix)];
        if (link.kind != t4CodeLink) {
            link = {static_cast<uint16_t>(nextBlock), static_cast<uint8_t>(FirstBits), t4CodeLink};
            nextBlock += 1 << SecondBits;
        }
        const int rest = bits & ((1 << (length - FirstBits)) - 1);
        const int spread = 1 << (total - length);
        for (int i = 0; i < spread; ++i) {
            table.entries[static_cast<size_t>(link.value + (rest << (total - length)) + i)] = {
                value, static_cast<uint8_t>(length), kind};
        }
    };
    for (const T4RunCode& code : t4RunCodes) {
        if (!t4UsesColour(code.colour, colour)) continue;
        place(code.bits, code.length, code.run, code.run < 64 ? t4CodeTerminating : t4CodeMakeUp);
    }
    place(t4EolBits, t4EolLength, 0, t4CodeEol);
    return table;
}

// White codes are 4 to 12 bits, black codes 2 to 13 bits.
inline constexpr auto t4WhiteRunTable = makeT4RunTable<9, 3>(T4Colour::white);
inline constexpr auto t4BlackRunTable = makeT4RunTable<8, 5>(T4Colour::black);

// Two terminating codes of opposite colours one after the other, found with one look-up where the
// two fit in t4PairBits: on dense pages most runs are short, so a row's runs come two to a look-up
// and half the dependent table loads go. length 0: no such pair begins here.
constexpr int t4PairBits = 11;

struct T4RunPair {
    uint8_t first;   // the run of the first colour
    uint8_t second;  // the run of the other colour after it
    uint8_t length;  // the bits of both codes
};

constexpr std::array<T4RunPair, 1 << t4PairBits> makeT4RunPairs(T4Colour firstColour) {
    const T4Colour secondColour = firstColour == T4Colour::white ? T4Colour::black : T4Colour::white;
    std::array<T4RunPair, 1 << t4PairBits> table{};
    for (const T4RunCode& first : t4RunCodes) {
        if (first.colour != firstColour || first.run >= 64) continue;
        for (const T4RunCode& second : t4RunCodes) {
            if (second.colour != secondColour || second.run >= 64) continue;
            const int length = first.length + second.length;
            if (length > t4PairBits) continue;
            // Both codes are prefix-free, so no entry is claimed twice.
            const int start = ((first.bits << second.length) | second.bits) << (t4PairBits - length);
            for (int i = 0; i < 1 << (t4PairBits - length); ++i) {
                table[static_cast<size_t>(start + i)] = {static_cast<uint8_t>(first.run), static_cast<uint8_t>(second.run),
                                                         static_cast<uint8_t>(length)};
            }
        }
    }
    return table;
}

// [0]: a white run and a black run; [1]: a black run and a white run.
inline constexpr std::array<T4RunPair, 1 << t4PairBits> t4RunPairs[2] = {makeT4RunPairs(T4Colour::white),
                                                                          makeT4RunPairs(T4Colour::black)};

enum T4ModeKind : uint8_t {
    t4ModeInvalid = 0,
    t4ModePass,
    t4ModeHorizontal,
    t4ModeVertical,  // offset in `offset`
    t4ModeExtension,
    t4ModeZeros,     // seven zero bits: an EOL or nothing valid
};

struct T4ModeEntry {
    uint8_t kind;
    uint8_t length;
    int8_t offset;  // a1 - b1 of a vertical mode
};

constexpr int t4ModeBits = 7;

constexpr std::array<T4ModeEntry, 1 << t4ModeBits> makeT4ModeTable() {
    std::array<T4ModeEntry, 1 << t4ModeBits> table{};
    for (const T4ModeCode& code : t4ModeCodes) {
        if (code.length > t4ModeBits) continue;  // EOL: found through the seven zeros below
        T4ModeEntry entry{t4ModeInvalid, code.length, 0};
        switch (code.mode) {
            case T4Mode::pass: entry.kind = t4ModePass; break;
            case T4Mode::horizontal: entry.kind = t4ModeHorizontal; break;
            case T4Mode::extension: entry.kind = t4ModeExtension; break;
            default:
                entry.kind = t4ModeVertical;
                entry.offset = static_cast<int8_t>(static_cast<int>(code.mode) - static_cast<int>(T4Mode::vertical0));
                break;
        }
        const int spread = 1 << (t4ModeBits - code.length);
        for (int i = 0; i < spread; ++i) table[static_cast<size_t>((code.bits << (t4ModeBits - code.length)) + i)] = entry;
    }
    table[0] = {t4ModeZeros, t4ModeBits, 0};
    return table;
}

inline constexpr auto t4ModeTable = makeT4ModeTable();

// Vertical mode codes one after another, found with one look-up: on text pages most changes lie
// below, or a pixel or so beside, a change of the row above, so vertical codes come in long runs
// (V0 alone is one bit). One look-up of t4VerticalRunBits gives the vertical codes with which those
// bits begin, so that the decoding loop takes a run of them without a branch on each code's kind.
// An entry: the count of codes in its low 4 bits (0: the bits do not begin with a vertical code),
// then each code in 3 bits, the first lowest: its a1 - b1 + 3 XOR 3, so that V0 is 0 and a run of
// V0 codes may be read on past the entry's last code.
constexpr int t4VerticalRunBits = 10;
constexpr int t4VerticalRunCountBits = 4;
constexpr int t4VerticalRunCodeBits = 3;
constexpr int t4VerticalZeroSlot = 3;  // a1 - b1 + 3 of V0

// The length of each vertical code, 4 bits each by a1 - b1 + 3, so that a code's length is a shift
// and not a load.
constexpr uint32_t makeT4VerticalLengths() {
    uint32_t lengths = 0;
    for (const T4ModeCode& code : t4ModeCodes) {
        if (code.mode < T4Mode::verticalLeft3 || code.mode > T4Mode::verticalRight3) continue;
        const int slot = static_cast<int>(code.mode) - static_cast<int>(T4Mode::verticalLeft3);
        lengths |= static_cast<uint32_t>(code.length) << (4 * slot);
    }
    return lengths;
}

inline constexpr uint32_t t4VerticalLengths = makeT4VerticalLengths();

constexpr int t4VerticalLength(int codeSlot) { return static_cast<int>((t4VerticalLengths >> (4 * codeSlot)) & 15); }

constexpr std::array<uint64_t, 1 << t4VerticalRunBits> makeT4VerticalRuns() {
    std::array<uint64_t, 1 << t4VerticalRunBits> table{};
    for (int bits = 0; bits < 1 << t4VerticalRunBits; ++bits) {
        uint64_t entry = 0;
        int count = 0;
        int used = 0;
        for (bool found = true; found;) {
            found = false;
            for (const T4ModeCode& code : t4ModeCodes) {
                if (code.mode < T4Mode::verticalLeft3 || code.mode > T4Mode::verticalRight3) continue;
                if (used + code.length > t4VerticalRunBits) continue;
                if (((bits >> (t4VerticalRunBits - used - code.length)) & ((1 << code.length) - 1)) != code.bits) continue;
                const int slot = static_cast<int>(code.mode) - static_cast<int>(T4Mode::verticalLeft3);
                entry |= static_cast<uint64_t>(slot ^ t4VerticalZeroSlot) << (t4VerticalRunCountBits + t4VerticalRunCodeBits * count);
                ++count;
                used += code.length;
                found = true;
                break;
            }
        }
        table[static_cast<size_t>(bits)] = entry | static_cast<uint64_t>(count);
    }
    return table;
}

inline constexpr auto t4VerticalRuns = makeT4VerticalRuns();

}  // namespace pxcommon
