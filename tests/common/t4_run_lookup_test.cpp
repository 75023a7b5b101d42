// The run codes derived from the T.4 tables: the decoding tables find every code and only those (and
// the pairs of short codes as the two codes one after the other), and a run is written as the codes
// T.4 prescribes, however long it is.
#include "t4_run_lookup.h"

#include "t4_decode_tables.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using pxcommon::mhCodeTables;

// Looks the code up as the decoders do: the first-level entry, and for a link the second level.
template <typename Table>
const pxcommon::T4RunEntry& decodeEntry(const Table& table, uint32_t pattern13) {
    const pxcommon::T4RunEntry& first = table.entries[pattern13 >> (13 - Table::firstBits)];
    if (first.kind != pxcommon::t4CodeLink) return first;
    const uint32_t low = (pattern13 >> (13 - Table::longestCode)) & ((1u << Table::secondBits) - 1);
    return table.entries[first.value + low];
}

template <typename Table>
int32_t codedPatterns(const Table& table) {
    int32_t coded = 0;
    for (uint32_t p = 0; p < (1u << 13); ++p) coded += decodeEntry(table, p).kind != pxcommon::t4CodeInvalid;
    return coded;
}

TEST(T4DecodeTables, HoldEveryCodeOnceAndTheEol) {
    // The 104 run codes of a colour and the EOL claim their share of all 13-bit patterns, and no
    // other pattern decodes.
    int32_t shares[2] = {0, 0};
    for (int32_t colour = 0; colour < 2; ++colour) {
        for (int32_t i = 0; i < pxcommon::mhCodeCount; ++i) shares[colour] += 1 << (13 - mhCodeTables.lengths[colour][size_t(i)]);
        shares[colour] += 1 << (13 - pxcommon::t4EolLength);
    }
    EXPECT_EQ(codedPatterns(pxcommon::t4WhiteRunTable), shares[0]);
    EXPECT_EQ(codedPatterns(pxcommon::t4BlackRunTable), shares[1]);
    const pxcommon::T4RunEntry& eol = decodeEntry(pxcommon::t4BlackRunTable, uint32_t{pxcommon::t4EolBits} << 1);
    EXPECT_EQ(eol.kind, pxcommon::t4CodeEol);
    EXPECT_EQ(eol.length, pxcommon::t4EolLength);
}

TEST(T4DecodeTables, EveryCodeLeadsBackToItsRun) {
    for (int32_t colour = 0; colour < 2; ++colour) {
        for (int32_t i = 0; i < pxcommon::mhCodeCount; ++i) {
            const int32_t length = mhCodeTables.lengths[colour][size_t(i)];
            const uint32_t pattern = uint32_t{mhCodeTables.bits[colour][size_t(i)]} << (13 - length);
            const pxcommon::T4RunEntry& entry =
                colour == 0 ? decodeEntry(pxcommon::t4WhiteRunTable, pattern) : decodeEntry(pxcommon::t4BlackRunTable, pattern);
            const int32_t run = i < 64 ? i : (i - 63) * 64;
            EXPECT_EQ(entry.value, run) << "colour " << colour << " code " << i;
            EXPECT_EQ(entry.length, length) << "colour " << colour << " code " << i;
            EXPECT_EQ(entry.kind, i < 64 ? pxcommon::t4CodeTerminating : pxcommon::t4CodeMakeUp);
        }
    }
}

TEST(T4DecodeTables, PairsAreTheTwoCodesOneAfterTheOther) {
    // Every pair entry decodes, code by code, to the runs it names; a pattern without an entry
    // either starts with no terminating code or its two codes need more bits.
    for (int32_t first = 0; first < 2; ++first) {
        for (uint32_t p = 0; p < (1u << pxcommon::t4PairBits); ++p) {
            const pxcommon::T4RunPair& pair = pxcommon::t4RunPairs[first][p];
            const uint32_t pattern13 = p << (13 - pxcommon::t4PairBits);
            const auto& one = first == 0 ? decodeEntry(pxcommon::t4WhiteRunTable, pattern13) : decodeEntry(pxcommon::t4BlackRunTable, pattern13);
            if (one.kind != pxcommon::t4CodeTerminating || one.length >= pxcommon::t4PairBits) {
                EXPECT_EQ(pair.length, 0) << p;
                continue;
            }
            const uint32_t rest = (pattern13 << one.length) & 0x1FFF;
            const auto& two = first == 0 ? decodeEntry(pxcommon::t4BlackRunTable, rest) : decodeEntry(pxcommon::t4WhiteRunTable, rest);
            if (two.kind != pxcommon::t4CodeTerminating || one.length + two.length > pxcommon::t4PairBits) {
                EXPECT_EQ(pair.length, 0) << p;
                continue;
            }
            EXPECT_EQ(pair.first, one.value) << p;
            EXPECT_EQ(pair.second, two.value) << p;
            EXPECT_EQ(pair.length, one.length + two.length) << p;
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
