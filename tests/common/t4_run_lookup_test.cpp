// The Modified Huffman run codes derived from the T.4 tables: the decoding lookup finds every code
// and only those, and a run is written as the codes T.4 prescribes, however long it is.
#include "t4_run_lookup.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using pxcommon::mhCodeTables;

TEST(MhRunLookup, HoldsEveryCodeOnce) {
    for (const auto& lookup : mhCodeTables.lookup) {
        int32_t coded = 0;
        for (int32_t i = 0; i < pxcommon::mhLookupSize; ++i) coded += lookup[size_t(i)] != pxcommon::mhNoCode;
        EXPECT_EQ(coded, 8160);
    }
    // Extended make-up codes decode alike for both colours.
    EXPECT_EQ(mhCodeTables.lookup[0][0b0000000100000], 91);
    EXPECT_EQ(mhCodeTables.lookup[1][0b0000000100000], 91);
}

TEST(MhRunLookup, EveryCodeLeadsBackToItsIndex) {
    for (int32_t colour = 0; colour < 2; ++colour) {
        for (int32_t i = 0; i < pxcommon::mhCodeCount; ++i) {
            const int32_t length = mhCodeTables.lengths[colour][size_t(i)];
            const uint32_t pattern = uint32_t{mhCodeTables.bits[colour][size_t(i)]} << (pxcommon::mhWindowBits - length);
            EXPECT_EQ(mhCodeTables.lookup[colour][pattern], i) << "colour " << colour;
        }
    }
}

// Collects the codes a run is written as, as (bits, length).
struct CodeList {
    std::vector<std::pair<uint32_t, int32_t>> codes;
    void put(uint32_t bits, int32_t length) { codes.emplace_back(bits, length); }
};

std::vector<std::pair<uint32_t, int32_t>> codesOf(bool black, std::vector<int32_t> makeUps, int32_t terminating) {
    std::vector<std::pair<uint32_t, int32_t>> codes;
    for (const int32_t run : makeUps) codes.emplace_back(pxcommon::t4MakeUpCode(black, run).bits, pxcommon::t4MakeUpCode(black, run).length);
    codes.emplace_back(pxcommon::t4TerminatingCode(black, terminating).bits, pxcommon::t4TerminatingCode(black, terminating).length);
    return codes;
}

TEST(MhRunLookup, RunsAreWrittenAsMakeUpAndTerminatingCodes) {
    struct Case {
        int32_t run;
        std::vector<int32_t> makeUps;
        int32_t terminating;
    };
    const Case cases[] = {
        {0, {}, 0},          {63, {}, 63},          {64, {64}, 0},
        {1727, {1664}, 63},  {2560, {2560}, 0},     {2561, {2560}, 1},
        {2623, {2560}, 63},  {2624, {2560, 64}, 0}, {5120, {2560, 2560}, 0},
        {7743, {2560, 2560, 2560}, 63},
    };
    for (const bool black : {false, true}) {
        for (const Case& c : cases) {
            CodeList sink;
            pxcommon::putT4Run(sink, black, c.run);
            EXPECT_EQ(sink.codes, codesOf(black, c.makeUps, c.terminating)) << "run " << c.run << (black ? " black" : " white");
        }
    }
}

}  // namespace
