// The strip source: the buffer each compression's policy gives, and whole strips read in table
// order through the real kernel.
#include "load/strip_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tiff_builder.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;

namespace {

// A page record on a strip table (each table ended by a 0 entry, as fitted).
struct Table {
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> counts;
    TiffDirectory directory{};
    HostBitmap bitmap{};
    PageLoad page;

    Table(std::vector<uint32_t> o, std::vector<uint32_t> c, int32_t handle = -1) : offsets(o), counts(c) {
        offsets.push_back(0);
        counts.push_back(0);
        directory.stripOffsets = offsets.data();
        directory.stripByteCounts = counts.data();
        directory.stripCount = int32_t(o.size());
        page.handle = handle;
        page.bitmap = &bitmap;
        page.directory = &directory;
        for (uint32_t count : c) page.maxStripBytes = std::max(page.maxStripBytes, int32_t(count));
    }
};

TEST(StripSource, EachPolicyGetsItsBuffer) {
    struct Case {
        const char* name;
        const StripBufferPolicy& policy;
        bool streamed;
        std::vector<uint32_t> counts;
        int32_t failedAllocations;  // 0: none fails, 1: the first, -1: every one
        int32_t expectedSize;       // 0: none is had
        int32_t expectedAllocations;
    };
    const std::vector<Case> cases = {
        // Stored rows and codes: 256 KiB whatever the strips hold, stored rows (of 7 bytes, below)
        // whole.
        {"UncompressedSmallStrips", uncompressedStrips, true, {100, 200}, 0, 262143, 1},
        {"UncompressedNoMemory", uncompressedStrips, true, {1000}, 1, 0, 1},
        {"PackBits", packBitsStrips, true, {10, 20}, 0, 262144, 1},
        // Streamed buffers halve on short memory, down to their smallest.
        {"MhStreamHalved", mhStrips, true, {100000}, 1, 15872, 2},
        {"MhStreamNoMemory", mhStrips, true, {100000}, -1, 0, 6},  // 31744 down to 992
        {"LzwStreamNoMemory", lzwStrips, true, {100000}, -1, 0, 7},  // 61440 down to 960
        // Whole strips: the largest strip, with the policy's slack and bounds.
        {"MhWholeStrips", mhStrips, false, {300, 700}, 0, 704, 1},
        {"LzwWholeStripsAtLeast16", lzwStrips, false, {3, 5}, 0, 16, 1},
        {"LzwWholeStripsAtMost1MiB", lzwStrips, false, {3u << 20, 5}, 0, 1 << 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table(std::vector<uint32_t>(c.counts.size(), 8), c.counts);
        table.page.rowBytes = 7;
        krnTestReset();
        if (c.failedAllocations != 0) krnTestFailCall(KrnCall::alloc, 1, c.failedAllocations < 0);
        const KrnAccount before = krnTestAccount();
        {
            StripSource source;
            const int32_t result = beginStripSource(&source, table.page, c.policy, c.streamed);
            EXPECT_EQ(result, c.expectedSize > 0 ? pxOk : pxNoMemory);
            if (c.expectedSize > 0) {
                EXPECT_EQ(source.blockSize, c.expectedSize);
            }
            EXPECT_EQ(krnTestCallCount(KrnCall::alloc), c.expectedAllocations);
        }
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
        krnTestReset();
    }
}

// Strips stored apart and out of file order come whole in table order; a strip that starts where
// the last one ended needs no seek; an empty strip and one past the file's end count as read, so
// that the n-th call gives the n-th strip.
TEST(StripSource, WholeStripsComeInTableOrder) {
    testsupport::Bytes file(64, 0);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i);
    const std::string path = testsupport::writeTempFile("strip_source_whole.bin", file);
    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    ASSERT_GE(handle, 0);
    // Strips at 40 (4 bytes), 44 (3, following on), 10 (2), an empty one at 20, and one at 60
    // whose count runs past the file's end.
    Table table({40, 44, 10, 20, 60}, {4, 3, 2, 0, 9}, handle);
    krnTestReset();
    StripSource source;
    ASSERT_EQ(beginStripSource(&source, table.page, mhStrips, false), pxOk);
    const std::vector<std::vector<uint8_t>> expected = {{40, 41, 42, 43}, {44, 45, 46}, {10, 11}, {}, {60, 61, 62, 63}};
    for (const auto& strip : expected) {
        const StripSpan span = nextWholeStrip(&source);
        EXPECT_EQ(std::vector<uint8_t>(span.bytes, span.bytes + span.size), strip);
    }
    EXPECT_EQ(nextWholeStrip(&source).size, 0);  // past the table
    EXPECT_EQ(krnTestCallCount(KrnCall::seek), 4);  // 40, 10, 20, 60: the strip at 44 follows on
    krnTestReset();
    krnClose(handle);
}

}  // namespace
