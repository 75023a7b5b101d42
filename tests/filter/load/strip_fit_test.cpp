/*
 * Builds strip offset and count tables in kernel memory, has them fitted to a file size, and
 * checks the strip count, the cut byte counts and the largest strip that come back. Each test
 * hands its tables to the directory and ends by releasing them through it.
 */
#include "load/strip_fit.h"

#include <gtest/gtest.h>

#include "tiff/strip_tables.h"
#include "pxtif/kernel.h"

using namespace pxtif;

namespace {

// The block holds one entry more than the values, set to zero, so an empty list still gives a
// table with a readable end.
uint32_t* table(const std::vector<uint32_t>& values) {
    auto* block = static_cast<uint32_t*>(krnAlloc(int32_t(4 * values.size() + 4)));
    for (size_t i = 0; i < values.size(); ++i) block[i] = values[i];
    block[values.size()] = 0;
    return block;
}

struct FitCase {
    const char* name;
    std::vector<uint32_t> offsets, counts;
    int32_t stripCount;
    int32_t fileSize;
    int32_t fittedCount;
    std::vector<uint32_t> fittedCounts;
    int32_t maxStripBytes;
};

class FitStripTables : public testing::TestWithParam<FitCase> {};

TEST_P(FitStripTables, KeepsOnlyStripsBothTablesHoldAndCutsThemToTheFile) {
    const FitCase& c = GetParam();
    TiffDirectory directory{};
    directory.stripOffsets = table(c.offsets);
    directory.stripByteCounts = table(c.counts);
    directory.stripCount = c.stripCount;
    // Starts at -1 so that an expected 0 shows the call wrote it.
    int32_t maxStripBytes = -1;
    pxtif::fitStripTables(&directory, c.fileSize, &maxStripBytes);
    EXPECT_EQ(directory.stripCount, c.fittedCount);
    EXPECT_EQ(maxStripBytes, c.maxStripBytes);
    for (int32_t i = 0; i < c.fittedCount; ++i) EXPECT_EQ(directory.stripByteCounts[i], c.fittedCounts[size_t(i)]) << i;
    // Both tables must read zero at the new end. In FewerCountsThanOffsets that offset entry held
    // 20 before the fit.
    EXPECT_EQ(directory.stripOffsets[c.fittedCount], 0u);
    EXPECT_EQ(directory.stripByteCounts[c.fittedCount], 0u);
    releaseStripTables(&directory);
}

// With 100 bytes of file, a strip at 90 asking for 50 keeps 10. One at 500 keeps none but still
// counts as a strip, so later strips would hold their index.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitStripTables,
    testing::Values(FitCase{"Matching", {10, 20}, {10, 10}, 2, 100, 2, {10, 10}, 10},
                    FitCase{"FewerCountsThanOffsets", {10, 20, 30}, {10}, 3, 100, 1, {10}, 10},
                    FitCase{"FewerOffsetsThanStripCount", {10}, {10, 10, 10}, 3, 100, 1, {10}, 10},
                    FitCase{"CountCutAtTheFileEnd", {10, 90}, {50, 50}, 2, 100, 2, {50, 10}, 50},
                    FitCase{"OffsetPastTheEnd", {10, 500}, {5, 0xFFFFFFFF}, 2, 100, 2, {5, 0}, 5},
                    FitCase{"NegativeStripCount", {10}, {10}, -3, 100, 0, {}, 0}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(FitStripTablesMissing, PageWithoutATableHasNoStrips) {
    // Zero initialisation leaves the offsets table null, and the release at the end runs with that
    // one still null.
    TiffDirectory directory{};
    directory.stripByteCounts = table({5});
    directory.stripCount = 1;
    int32_t maxStripBytes = -1;
    pxtif::fitStripTables(&directory, 100, &maxStripBytes);
    EXPECT_EQ(directory.stripCount, 0);
    EXPECT_EQ(maxStripBytes, 0);
    releaseStripTables(&directory);
}

}  // namespace
