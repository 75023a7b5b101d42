// The T.4 code tables: each colour's code set (with EOL) must be prefix-free, hold the lengths the
// Recommendation gives, and the mode codes must be prefix-free among themselves.
#include "t4_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Codes are right-aligned in bits, so the length is needed to keep leading zeros: the value 0x35
// with length 8 gives 00110101, not 110101.
std::string codeText(uint16_t bits, int length) {
    std::string text;
    for (int i = length - 1; i >= 0; --i) text += ((bits >> i) & 1) ? '1' : '0';
    return text;
}

// Codes marked both go into either colour's set. White and black are kept apart because a code has
// to be unique only among those of the colour being read, plus EOL, which can turn up in either.
std::vector<std::string> codeSet(pxcommon::T4Colour colour) {
    std::vector<std::string> codes;
    for (const pxcommon::T4RunCode& code : pxcommon::t4RunCodes) {
        if (code.colour == colour || code.colour == pxcommon::T4Colour::both) codes.push_back(codeText(code.bits, code.length));
    }
    codes.push_back(codeText(pxcommon::t4EolBits, pxcommon::t4EolLength));
    return codes;
}

void expectPrefixFree(const std::vector<std::string>& codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
        for (size_t j = 0; j < codes.size(); ++j) {
            if (i == j) continue;
            // Compares the first characters of codes[j], as many as codes[i] has. A shorter
            // codes[j] is compared whole and cannot match, while two equal codes fail in both
            // directions, so duplicates are caught as well.
            EXPECT_NE(codes[j].compare(0, codes[i].size(), codes[i]), 0)
                << codes[i] << " is a prefix of " << codes[j];
        }
    }
}

TEST(T4Codes, EachColourWithEolIsPrefixFree) {
    expectPrefixFree(codeSet(pxcommon::T4Colour::white));
    expectPrefixFree(codeSet(pxcommon::T4Colour::black));
}

TEST(T4Codes, ModeCodesArePrefixFree) {
    std::vector<std::string> codes;
    for (const pxcommon::T4ModeCode& code : pxcommon::t4ModeCodes) codes.push_back(codeText(code.bits, code.length));
    expectPrefixFree(codes);
}

// How many codes of each length every group holds; a slipped entry changes these counts.
struct LengthCase {
    const char* group;
    size_t first;
    size_t count;
    std::map<int, int> codesPerLength;
};

TEST(T4Codes, GroupsHoldTheKnownLengths) {
    const std::vector<LengthCase> cases = {
        {"white terminating", pxcommon::t4WhiteTerminatingFirst, 64, {{4, 6}, {5, 4}, {6, 7}, {7, 11}, {8, 36}}},
        {"black terminating", pxcommon::t4BlackTerminatingFirst, 64,
         {{2, 2}, {3, 2}, {4, 2}, {5, 1}, {6, 2}, {7, 3}, {8, 2}, {9, 1}, {10, 4}, {11, 7}, {12, 38}}},
        {"white make-up", pxcommon::t4WhiteMakeUpFirst, 27, {{5, 2}, {6, 2}, {7, 1}, {8, 6}, {9, 16}}},
        {"black make-up", pxcommon::t4BlackMakeUpFirst, 27, {{10, 1}, {12, 6}, {13, 20}}},
        {"extended make-up", pxcommon::t4ExtendedMakeUpFirst, 13, {{11, 3}, {12, 10}}},
    };
    for (const LengthCase& c : cases) {
        std::map<int, int> counted;
        // Relies on each group lying in one unbroken stretch of t4RunCodes from its first index. A
        // length that is not expected adds a key of its own, so the maps differ even when the
        // total is right.
        for (size_t i = 0; i < c.count; ++i) ++counted[pxcommon::t4RunCodes[c.first + i].length];
        EXPECT_EQ(counted, c.codesPerLength) << c.group;
    }
}

struct KnownCode {
    bool black;
    int32_t run;
    const char* code;
};

TEST(T4Codes, LookupsFindTheCodeOfARun) {
    const std::vector<KnownCode> cases = {
        {false, 0, "00110101"},     {true, 0, "0000110111"},     {false, 63, "00110100"},
        {true, 63, "000001100111"}, {false, 64, "11011"},        {true, 64, "0000001111"},
        {false, 1728, "010011011"}, {true, 1728, "0000001100101"}, {false, 1792, "00000001000"},
        {true, 1792, "00000001000"}, {true, 2560, "000000011111"},
    };
    for (const KnownCode& c : cases) {
        // Runs 0 to 63 have terminating codes and multiples of 64 have make-up codes, so 63 and 64
        // test both sides of the split. From 1792 on the colours share their codes, hence the same
        // text for black and white.
        const pxcommon::T4RunCode& code =
            c.run < 64 ? pxcommon::t4TerminatingCode(c.black, c.run) : pxcommon::t4MakeUpCode(c.black, c.run);
        EXPECT_EQ(code.run, c.run);
        EXPECT_EQ(codeText(code.bits, code.length), c.code) << (c.black ? "black " : "white ") << c.run;
    }
    // Negative offsets are the vertical modes to the left, positive ones those to the right. The
    // lengths 6 and 7 are written out here, so these two lines check the bits and not the stored
    // length.
    EXPECT_EQ(codeText(pxcommon::t4ModeCode(pxcommon::t4VerticalMode(-2)).bits, 6), "000010");
    EXPECT_EQ(codeText(pxcommon::t4ModeCode(pxcommon::t4VerticalMode(3)).bits, 7), "0000011");
}

}  // namespace
