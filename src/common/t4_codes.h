// The code words of ITU-T Recommendation T.4: the one-dimensional run-length codes (Modified Huffman,
// T.4 table 2: terminating codes 0-63 of each colour; T.4 table 3: make-up codes 64-1728 of each
// colour and the extended make-up codes 1792-2560 that both colours share) and the two-dimensional
// mode codes (T.4 table 4, also used by ITU-T T.6). Bits are right-aligned, first bit sent is the
// most significant of `length`. Every decoder and encoder lookup table is derived from these tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxcommon {

// Holds the run and mode code words as compile-time constants and finds the code of a run or mode
// by index arithmetic, without a search. That works because a row's place in its table follows
// from its run length and colour, or from its mode's enum value, so the row order is part of the
// contract and two static assertions stop the build when it breaks. Decoding goes the other way:
// makeT4RunTable, makeT4RunPairs, makeT4ModeTable and makeT4VerticalRuns walk the same rows at
// compile time and spread each code over the look-up entries that begin with it. Nothing here
// changes at run time, so an edited row reaches both directions at once.
enum class T4Colour : uint8_t { white, black, both };

// A code word is identified by length and bits together, because leading zeros count. White runs 3
// (1000), 11 (01000), 12 (001000) and 20 (0001000) all have the value 8 in `bits` and differ only
// in `length`.
struct T4RunCode {
    // With `both`, a row goes into the white and the black decoding table alike; makeT4RunPairs
    // compares with one exact colour and so passes such rows over.
    T4Colour colour;
    uint8_t length;    // bits in the code word
    // Also tells the kind of code: makeT4RunTable takes a run below 64 as terminating, which ends
    // a run, and a larger one as make-up, after which t4DecodeRun reads on.
    uint16_t run;      // run length in pixels
    uint16_t bits;     // code word, right-aligned
};

// Largest run a single make-up code carries, and the length of the longest run code.
constexpr int32_t t4LargestMakeUp = 2560;
// Reached only by the black make-up codes from 512 to 1728; white codes stop at 12 bits. The black
// decoding table covers exactly this length with its 8 + 5 bits, so a longer code would need wider
// tables as well.
constexpr int32_t t4LongestRunCode = 13;

// End of line: eleven 0 bits and a 1.
constexpr uint16_t t4EolBits = 0x001;
// The value 1 alone would be a one-bit code; this length supplies the eleven zeros before it. It
// also fits the 9 + 3 bits of the white run table, where the EOL is placed beside the run codes.
constexpr uint8_t t4EolLength = 12;

// Within one colour, the shared rows and the EOL included, no code may be the beginning of
// another: the table builders write their entries without looking for a clash, so a later code
// would overwrite an earlier one. For example, white run 2 (0111, 4 bits) fills the 32 first-level
// entries 224 to 255 of the 9-bit white table, and no other white code may begin with those bits.
constexpr T4RunCode t4RunCodes[] = {
    // T.4 table 2, white terminating codes 0-63.
    {T4Colour::white, 8, 0, 0b00110101},   {T4Colour::white, 6, 1, 0b000111},
    {T4Colour::white, 4, 2, 0b0111},       {T4Colour::white, 4, 3, 0b1000},
    {T4Colour::white, 4, 4, 0b1011},       {T4Colour::white, 4, 5, 0b1100},
    {T4Colour::white, 4, 6, 0b1110},       {T4Colour::white, 4, 7, 0b1111},
    {T4Colour::white, 5, 8, 0b10011},      {T4Colour::white, 5, 9, 0b10100},
    {T4Colour::white, 5, 10, 0b00111},     {T4Colour::white, 5, 11, 0b01000},
    {T4Colour::white, 6, 12, 0b001000},    {T4Colour::white, 6, 13, 0b000011},
    {T4Colour::white, 6, 14, 0b110100},    {T4Colour::white, 6, 15, 0b110101},
    {T4Colour::white, 6, 16, 0b101010},    {T4Colour::white, 6, 17, 0b101011},
    {T4Colour::white, 7, 18, 0b0100111},   {T4Colour::white, 7, 19, 0b0001100},
    {T4Colour::white, 7, 20, 0b0001000},   {T4Colour::white, 7, 21, 0b0010111},
    {T4Colour::white, 7, 22, 0b0000011},   {T4Colour::white, 7, 23, 0b0000100},
    {T4Colour::white, 7, 24, 0b0101000},   {T4Colour::white, 7, 25, 0b0101011},
    {T4Colour::white, 7, 26, 0b0010011},   {T4Colour::white, 7, 27, 0b0100100},
    {T4Colour::white, 7, 28, 0b0011000},   {T4Colour::white, 8, 29, 0b00000010},
    {T4Colour::white, 8, 30, 0b00000011},  {T4Colour::white, 8, 31, 0b00011010},
    {T4Colour::white, 8, 32, 0b00011011},  {T4Colour::white, 8, 33, 0b00010010},
    {T4Colour::white, 8, 34, 0b00010011},  {T4Colour::white, 8, 35, 0b00010100},
    {T4Colour::white, 8, 36, 0b00010101},  {T4Colour::white, 8, 37, 0b00010110},
    {T4Colour::white, 8, 38, 0b00010111},  {T4Colour::white, 8, 39, 0b00101000},
    {T4Colour::white, 8, 40, 0b00101001},  {T4Colour::white, 8, 41, 0b00101010},
    {T4Colour::white, 8, 42, 0b00101011},  {T4Colour::white, 8, 43, 0b00101100},
    {T4Colour::white, 8, 44, 0b00101101},  {T4Colour::white, 8, 45, 0b00000100},
    {T4Colour::white, 8, 46, 0b00000101},  {T4Colour::white, 8, 47, 0b00001010},
    {T4Colour::white, 8, 48, 0b00001011},  {T4Colour::white, 8, 49, 0b01010010},
    {T4Colour::white, 8, 50, 0b01010011},  {T4Colour::white, 8, 51, 0b01010100},
    {T4Colour::white, 8, 52, 0b01010101},  {T4Colour::white, 8, 53, 0b00100100},
    {T4Colour::white, 8, 54, 0b00100101},  {T4Colour::white, 8, 55, 0b01011000},
    {T4Colour::white, 8, 56, 0b01011001},  {T4Colour::white, 8, 57, 0b01011010},
    {T4Colour::white, 8, 58, 0b01011011},  {T4Colour::white, 8, 59, 0b01001010},
    {T4Colour::white, 8, 60, 0b01001011},  {T4Colour::white, 8, 61, 0b00110010},
    {T4Colour::white, 8, 62, 0b00110011},  {T4Colour::white, 8, 63, 0b00110100},

    // T.4 table 2, black terminating codes 0-63.
    {T4Colour::black, 10, 0, 0b0000110111},    {T4Colour::black, 3, 1, 0b010},
    {T4Colour::black, 2, 2, 0b11},             {T4Colour::black, 2, 3, 0b10},
    {T4Colour::black, 3, 4, 0b011},            {T4Colour::black, 4, 5, 0b0011},
    {T4Colour::black, 4, 6, 0b0010},           {T4Colour::black, 5, 7, 0b00011},
    {T4Colour::black, 6, 8, 0b000101},         {T4Colour::black, 6, 9, 0b000100},
    {T4Colour::black, 7, 10, 0b0000100},       {T4Colour::black, 7, 11, 0b0000101},
    {T4Colour::black, 7, 12, 0b0000111},       {T4Colour::black, 8, 13, 0b00000100},
    {T4Colour::black, 8, 14, 0b00000111},      {T4Colour::black, 9, 15, 0b000011000},
    {T4Colour::black, 10, 16, 0b0000010111},   {T4Colour::black, 10, 17, 0b0000011000},
    {T4Colour::black, 10, 18, 0b0000001000},   {T4Colour::black, 11, 19, 0b00001100111},
    {T4Colour::black, 11, 20, 0b00001101000},  {T4Colour::black, 11, 21, 0b00001101100},
    {T4Colour::black, 11, 22, 0b00000110111},  {T4Colour::black, 11, 23, 0b00000101000},
    {T4Colour::black, 11, 24, 0b00000010111},  {T4Colour::black, 11, 25, 0b00000011000},
    {T4Colour::black, 12, 26, 0b000011001010}, {T4Colour::black, 12, 27, 0b000011001011},
    {T4Colour::black, 12, 28, 0b000011001100}, {T4Colour::black, 12, 29, 0b000011001101},
    {T4Colour::black, 12, 30, 0b000001101000}, {T4Colour::black, 12, 31, 0b000001101001},
    {T4Colour::black, 12, 32, 0b000001101010}, {T4Colour::black, 12, 33, 0b000001101011},
    {T4Colour::black, 12, 34, 0b000011010010}, {T4Colour::black, 12, 35, 0b000011010011},
    {T4Colour::black, 12, 36, 0b000011010100}, {T4Colour::black, 12, 37, 0b000011010101},
    {T4Colour::black, 12, 38, 0b000011010110}, {T4Colour::black, 12, 39, 0b000011010111},
    {T4Colour::black, 12, 40, 0b000001101100}, {T4Colour::black, 12, 41, 0b000001101101},
    {T4Colour::black, 12, 42, 0b000011011010}, {T4Colour::black, 12, 43, 0b000011011011},
    {T4Colour::black, 12, 44, 0b000001010100}, {T4Colour::black, 12, 45, 0b000001010101},
    {T4Colour::black, 12, 46, 0b000001010110}, {T4Colour::black, 12, 47, 0b000001010111},
    {T4Colour::black, 12, 48, 0b000001100100}, {T4Colour::black, 12, 49, 0b000001100101},
    {T4Colour::black, 12, 50, 0b000001010010}, {T4Colour::black, 12, 51, 0b000001010011},
    {T4Colour::black, 12, 52, 0b000000100100}, {T4Colour::black, 12, 53, 0b000000110111},
    {T4Colour::black, 12, 54, 0b000000111000}, {T4Colour::black, 12, 55, 0b000000100111},
    {T4Colour::black, 12, 56, 0b000000101000}, {T4Colour::black, 12, 57, 0b000001011000},
    {T4Colour::black, 12, 58, 0b000001011001}, {T4Colour::black, 12, 59, 0b000000101011},
    {T4Colour::black, 12, 60, 0b000000101100}, {T4Colour::black, 12, 61, 0b000001011010},
    {T4Colour::black, 12, 62, 0b000001100110}, {T4Colour::black, 12, 63, 0b000001100111},

    // T.4 table 3, white make-up codes 64-1728.
    {T4Colour::white, 5, 64, 0b11011},       {T4Colour::white, 5, 128, 0b10010},
    {T4Colour::white, 6, 192, 0b010111},     {T4Colour::white, 7, 256, 0b0110111},
    {T4Colour::white, 8, 320, 0b00110110},   {T4Colour::white, 8, 384, 0b00110111},
    {T4Colour::white, 8, 448, 0b01100100},   {T4Colour::white, 8, 512, 0b01100101},
    {T4Colour::white, 8, 576, 0b01101000},   {T4Colour::white, 8, 640, 0b01100111},
    {T4Colour::white, 9, 704, 0b011001100},  {T4Colour::white, 9, 768, 0b011001101},
    {T4Colour::white, 9, 832, 0b011010010},  {T4Colour::white, 9, 896, 0b011010011},
    {T4Colour::white, 9, 960, 0b011010100},  {T4Colour::white, 9, 1024, 0b011010101},
    {T4Colour::white, 9, 1088, 0b011010110}, {T4Colour::white, 9, 1152, 0b011010111},
    {T4Colour::white, 9, 1216, 0b011011000}, {T4Colour::white, 9, 1280, 0b011011001},
    {T4Colour::white, 9, 1344, 0b011011010}, {T4Colour::white, 9, 1408, 0b011011011},
    {T4Colour::white, 9, 1472, 0b010011000}, {T4Colour::white, 9, 1536, 0b010011001},
    {T4Colour::white, 9, 1600, 0b010011010}, {T4Colour::white, 6, 1664, 0b011000},
    {T4Colour::white, 9, 1728, 0b010011011},

    // T.4 table 3, black make-up codes 64-1728.
    {T4Colour::black, 10, 64, 0b0000001111},      {T4Colour::black, 12, 128, 0b000011001000},
    {T4Colour::black, 12, 192, 0b000011001001},   {T4Colour::black, 12, 256, 0b000001011011},
    {T4Colour::black, 12, 320, 0b000000110011},   {T4Colour::black, 12, 384, 0b000000110100},
    {T4Colour::black, 12, 448, 0b000000110101},   {T4Colour::black, 13, 512, 0b0000001101100},
    {T4Colour::black, 13, 576, 0b0000001101101},  {T4Colour::black, 13, 640, 0b0000001001010},
    {T4Colour::black, 13, 704, 0b0000001001011},  {T4Colour::black, 13, 768, 0b0000001001100},
    {T4Colour::black, 13, 832, 0b0000001001101},  {T4Colour::black, 13, 896, 0b0000001110010},
    {T4Colour::black, 13, 960, 0b0000001110011},  {T4Colour::black, 13, 1024, 0b0000001110100},
    {T4Colour::black, 13, 1088, 0b0000001110101}, {T4Colour::black, 13, 1152, 0b0000001110110},
    {T4Colour::black, 13, 1216, 0b0000001110111}, {T4Colour::black, 13, 1280, 0b0000001010010},
    {T4Colour::black, 13, 1344, 0b0000001010011}, {T4Colour::black, 13, 1408, 0b0000001010100},
    {T4Colour::black, 13, 1472, 0b0000001010101}, {T4Colour::black, 13, 1536, 0b0000001011010},
    {T4Colour::black, 13, 1600, 0b0000001011011}, {T4Colour::black, 13, 1664, 0b0000001100100},
    {T4Colour::black, 13, 1728, 0b0000001100101},

    // T.4 table 3, extended make-up codes 1792-2560 (the same for white and black runs).
    {T4Colour::both, 11, 1792, 0b00000001000},  {T4Colour::both, 11, 1856, 0b00000001100},
    {T4Colour::both, 11, 1920, 0b00000001101},  {T4Colour::both, 12, 1984, 0b000000010010},
    {T4Colour::both, 12, 2048, 0b000000010011}, {T4Colour::both, 12, 2112, 0b000000010100},
    {T4Colour::both, 12, 2176, 0b000000010101}, {T4Colour::both, 12, 2240, 0b000000010110},
    {T4Colour::both, 12, 2304, 0b000000010111}, {T4Colour::both, 12, 2368, 0b000000011100},
    {T4Colour::both, 12, 2432, 0b000000011101}, {T4Colour::both, 12, 2496, 0b000000011110},
    {T4Colour::both, 12, 2560, 0b000000011111},
};

// Where each group starts in t4RunCodes; the layout is checked below.
constexpr size_t t4WhiteTerminatingFirst = 0;
// The starts are running sums of the group sizes: 64 white and 64 black terminating codes, 27
// white and 27 black make-up codes, then 13 shared ones, giving 64, 128, 155, 182 and a total of
// 195. A row added or removed moves every start after it.
constexpr size_t t4BlackTerminatingFirst = 64;
constexpr size_t t4WhiteMakeUpFirst = 128;
constexpr size_t t4BlackMakeUpFirst = 155;
constexpr size_t t4ExtendedMakeUpFirst = 182;
constexpr size_t t4RunCodeCount = sizeof(t4RunCodes) / sizeof(t4RunCodes[0]);

// Checks the places that t4TerminatingCode and t4MakeUpCode compute: each row must have the run
// length and colour that its index promises. Of the code words it checks only that they fit their
// lengths, so a changed bit pattern has to be compared with the Recommendation by hand.
constexpr bool t4RunCodesInOrder() {
    // Comes first so that the fixed indices in the loops below stay inside the table, and a wrong
    // row count ends in the assertion's own message.
    if (t4RunCodeCount != 195) return false;
    for (size_t i = 0; i < 64; ++i) {
        if (t4RunCodes[t4WhiteTerminatingFirst + i].run != i) return false;
        if (t4RunCodes[t4WhiteTerminatingFirst + i].colour != T4Colour::white) return false;
        if (t4RunCodes[t4BlackTerminatingFirst + i].run != i) return false;
        if (t4RunCodes[t4BlackTerminatingFirst + i].colour != T4Colour::black) return false;
    }
    // Step i stands for a run of 64 * (i + 1), since there is no make-up code for 0: i = 0 is 64
    // and i = 26 is 1728.
    for (size_t i = 0; i < 27; ++i) {
        if (t4RunCodes[t4WhiteMakeUpFirst + i].run != 64 * (i + 1)) return false;
        if (t4RunCodes[t4WhiteMakeUpFirst + i].colour != T4Colour::white) return false;
        if (t4RunCodes[t4BlackMakeUpFirst + i].run != 64 * (i + 1)) return false;
        if (t4RunCodes[t4BlackMakeUpFirst + i].colour != T4Colour::black) return false;
    }
    // The shared codes go on where the coloured ones stop, one step of 64 after 1728: i = 0 is
    // 1792 and i = 12 is 2560, equal to t4LargestMakeUp.
    for (size_t i = 0; i < 13; ++i) {
        if (t4RunCodes[t4ExtendedMakeUpFirst + i].run != 1792 + 64 * i) return false;
        if (t4RunCodes[t4ExtendedMakeUpFirst + i].colour != T4Colour::both) return false;
    }
    for (const T4RunCode& code : t4RunCodes) {
        // The length is tested before it is used as a shift count. A bit set above the length
        // would push the code's index in a decoding table into the entries of another prefix, and
        // a length of 0 would spread the code over the whole first level.
        if (code.length == 0 || code.length > t4LongestRunCode || (code.bits >> code.length) != 0) return false;
    }
    return true;
}
static_assert(t4RunCodesInOrder(), "T.4 run code table out of order");

// The terminating code of a run of 0-63 pixels.
constexpr const T4RunCode& t4TerminatingCode(bool black, int32_t run) {
    // run must be 0 to 63: nothing is tested here, and white 64 would land on the black code of 0.
    // Black 5 gives index 64 + 5 = 69, the code 0011. Run 0 is a real code: it closes a run that
    // is an exact multiple of 64, and as the white run it opens a row whose first pixel is black.
    return t4RunCodes[(black ? t4BlackTerminatingFirst : t4WhiteTerminatingFirst) + static_cast<size_t>(run)];
}

// The make-up code of a run that is a multiple of 64 from 64 to 2560.
constexpr const T4RunCode& t4MakeUpCode(bool black, int32_t run) {
    // Counts make-up codes from 0, so 64 gives step 0 and 2560 gives step 39. The run must be at
    // least 64, as a smaller one makes the unsigned step wrap around. A run of 200 pixels is coded
    // as the make-up code of 192 and then the terminating code of 8.
    const size_t step = static_cast<size_t>(run / 64) - 1;
    // From 1792 on the colour plays no part: step 27 becomes the first shared row, index 182, and
    // step 39 the last, index 194.
    if (step >= 27) return t4RunCodes[t4ExtendedMakeUpFirst + step - 27];
    return t4RunCodes[(black ? t4BlackMakeUpFirst : t4WhiteMakeUpFirst) + step];
}

// Two-dimensional coding modes (T.4 table 4). Vertical modes are ordered by the offset of a1 from b1.
enum class T4Mode : uint8_t {
    // The values are also indices into t4ModeCodes, so a mode added or moved here needs its row at
    // the same place there.
    pass,
    horizontal,
    // The seven vertical modes must stay consecutive and in this order: the decoding tables test
    // for them as a range from verticalLeft3 to verticalRight3 and get the offset by subtracting
    // vertical0, here 2 - 5 = -3.
    verticalLeft3,
    verticalLeft2,
    verticalLeft1,
    vertical0,
    verticalRight1,
    verticalRight2,
    verticalRight3,
    extension,  // 0000001 followed by three bits (uncompressed mode and others)
    // At 12 bits it is too long for the seven-bit mode table, which gives its first seven zeros an
    // entry of their own, t4ModeZeros.
    eol,
};

// Right-aligned like T4RunCode, so the length again tells codes apart: pass (0001), horizontal
// (001) and vertical0 (1) all have the value 1.
struct T4ModeCode {
    T4Mode mode;
    uint8_t length;
    uint16_t bits;
};

// No code here begins another. Spread over seven bits, the codes other than the EOL fill 127 of
// the 128 patterns (vertical0 alone takes 64), and the one left is all zeros, so t4ModeTable has
// no invalid entry.
constexpr T4ModeCode t4ModeCodes[] = {
    {T4Mode::pass, 4, 0b0001},
    {T4Mode::horizontal, 3, 0b001},
    {T4Mode::verticalLeft3, 7, 0b0000010},
    {T4Mode::verticalLeft2, 6, 0b000010},
    {T4Mode::verticalLeft1, 3, 0b010},
    {T4Mode::vertical0, 1, 0b1},
    {T4Mode::verticalRight1, 3, 0b011},
    {T4Mode::verticalRight2, 6, 0b000011},
    {T4Mode::verticalRight3, 7, 0b0000011},
    {T4Mode::extension, 7, 0b0000001},
    {T4Mode::eol, t4EolLength, t4EolBits},
};

// The enum value is the index, with no search and no range test.
constexpr const T4ModeCode& t4ModeCode(T4Mode mode) { return t4ModeCodes[static_cast<size_t>(mode)]; }

// The vertical mode for a1 - b1 in -3..3.
constexpr T4Mode t4VerticalMode(int32_t offset) {
    // The offset must be in the stated range, as the sum is not tested: -3 gives verticalLeft3 and
    // 3 gives verticalRight3, but 4 would give extension and -4 horizontal.
    return static_cast<T4Mode>(static_cast<int32_t>(T4Mode::vertical0) + offset);
}

// Confirms the rule on which t4ModeCode rests, that row i describes the mode with value i; lengths
// and bits are not looked at.
constexpr bool t4ModeCodesInOrder() {
    for (size_t i = 0; i < sizeof(t4ModeCodes) / sizeof(t4ModeCodes[0]); ++i) {
        if (static_cast<size_t>(t4ModeCodes[i].mode) != i) return false;
    }
    return true;
}
static_assert(t4ModeCodesInOrder(), "T.4 mode code table out of order");

}  // namespace pxcommon
