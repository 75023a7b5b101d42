// The coded-strip reader over each byte-stream codec: every layout the filter reads (strips, one
// strip streamed, tiles, planes, the predictor) gives the stored rows, in bounded memory.
#include <gtest/gtest.h>

#include "support/coded_page_fixture.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;
using lzwtest::Bytes;
using lzwtest::Rows;

namespace {

class CodedStripReader : public ::testing::TestWithParam<codedpage::Codec> {
protected:
    void SetUp() override { krnTestReset(); }
    void TearDown() override { krnTestReset(); }
};

Rows planeOf(const Rows& rows, int32_t planes, int32_t k) {
    Rows plane;
    for (const Bytes& row : rows) {
        Bytes p;
        for (size_t i = size_t(k); i < row.size(); i += size_t(planes)) p.push_back(row[i]);
        plane.push_back(p);
    }
    return plane;
}

struct LayoutCase {
    std::string name;
    lzwtest::Geometry geometry;
    std::vector<Bytes> chunks;  // uncoded
    Rows expected;
};

std::vector<LayoutCase> layouts() {
    std::vector<LayoutCase> cases;
    const Rows grey = lzwtest::picture(40, 61);
    const Rows rgb = lzwtest::picture(40, 61 * 3, 2);
    lzwtest::Geometry g{.width = 61, .height = 40, .bitsPerPixel = 8, .rowBytes = 61, .rowsPerStrip = 7};
    cases.push_back({"GreyStrips", g, lzwtest::stripsOf(grey, 7), grey});
    g.predictor = 2;
    cases.push_back({"GreyStripsWithPredictor", g, lzwtest::stripsOf(lzwtest::differenced(grey, 1), 7), grey});
    lzwtest::Geometry c{.width = 61, .height = 40, .bitsPerPixel = 24, .rowBytes = 183, .rowsPerStrip = 0, .predictor = 2,
                        .photometric = 2, .samplesPerPixel = 3};
    cases.push_back({"RgbOneStripWithPredictor", c, lzwtest::stripsOf(lzwtest::differenced(rgb, 3), 0), rgb});
    lzwtest::Geometry t = c;
    t.tileWidth = 16;
    t.rowsPerStrip = 16;
    t.rowBytes = 48;
    cases.push_back({"RgbTilesWithPredictor", t, lzwtest::differencedChunks(lzwtest::tilesOf(rgb, 3, 16, 16), 48, 3), rgb});
    lzwtest::Geometry p = c;
    p.predictor = 1;
    p.planarConfig = 2;
    p.rowsPerStrip = 9;
    std::vector<Bytes> planes;
    for (int32_t k = 0; k < 3; ++k) {
        for (const Bytes& strip : lzwtest::stripsOf(planeOf(rgb, 3, k), 9)) planes.push_back(strip);
    }
    cases.push_back({"PlanarRgbStrips", p, planes, rgb});
    return cases;
}

TEST_P(CodedStripReader, DeliversEveryLayoutAsStored) {
    for (const LayoutCase& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        lzwtest::StoredPage page = codedpage::storeChunks(GetParam(), layout.geometry, layout.chunks, "coded-layout.bin");
        const KrnAccount before = krnTestAccount();
        const testhost::Loaded load = codedpage::loadStored(GetParam(), page);
        EXPECT_EQ(load.result, pxOk);
        EXPECT_EQ(testhost::firstDifference(load.image.rows, layout.expected), "");
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    }
}

// A page in one strip far larger than the source's buffer streams through it: what the load holds
// at its peak is a small part of the page, whichever way the codec's strips are decoded.
TEST_P(CodedStripReader, AOneStripPageStreamsInBoundedMemory) {
    const Rows rgb = lzwtest::picture(600, 1200 * 3, 3);
    lzwtest::Geometry g{.width = 1200, .height = 600, .bitsPerPixel = 24, .rowBytes = 3600, .rowsPerStrip = 0,
                        .predictor = 2, .photometric = 2, .samplesPerPixel = 3};
    lzwtest::StoredPage page =
        codedpage::storeChunks(GetParam(), g, lzwtest::stripsOf(lzwtest::differenced(rgb, 3), 0), "coded-one-strip.bin");
    ASSERT_GT(page.maxStripBytes, int32_t(codedStrips.streamBytes));
    krnTestResetPeak();
    const int64_t held = krnTestAccount().liveBytes;
    const testhost::Loaded load = codedpage::loadStored(GetParam(), page);
    EXPECT_EQ(load.result, pxOk);
    EXPECT_EQ(testhost::firstDifference(load.image.rows, rgb), "");
    // The test host keeps the rows on the C heap; the kernel's blocks are the load's own. LZMA's
    // dictionary (1 MiB at preset 1) is the largest of them.
    EXPECT_LT(krnTestAccount().peakBytes - held, int64_t{3} << 20);
}

// Strips that end before their rows: the rows past the data are zeros; a strip of other bytes is
// one with no data.
TEST_P(CodedStripReader, RowsPastAStripsDataAreZeros) {
    const Rows grey = lzwtest::picture(20, 50);
    lzwtest::Geometry g{.width = 50, .height = 20, .bitsPerPixel = 8, .rowBytes = 50, .rowsPerStrip = 10};
    std::vector<Bytes> strips = lzwtest::stripsOf(grey, 10);
    strips[0].resize(50 * 4);  // the first strip's stream holds four rows
    lzwtest::StoredPage page = codedpage::storeChunks(GetParam(), g, strips, "coded-short.bin");
    Rows expected = grey;
    for (int32_t r = 4; r < 10; ++r) expected[size_t(r)].assign(50, 0);
    testhost::Loaded load = codedpage::loadStored(GetParam(), page);
    EXPECT_EQ(load.result, pxOk);
    EXPECT_EQ(testhost::firstDifference(load.image.rows, expected), "");
}

// Every kernel allocation the load makes, refused in turn, ends it with no memory (or leaves its
// rows as they were, where the block was not needed) and leaves nothing held.
TEST_P(CodedStripReader, EveryRefusedAllocationIsNoMemoryAndLeavesNothingHeld) {
    const Rows grey = lzwtest::picture(30, 40);
    lzwtest::Geometry g{.width = 40, .height = 30, .bitsPerPixel = 8, .rowBytes = 40, .rowsPerStrip = 8, .predictor = 2};
    lzwtest::StoredPage page =
        codedpage::storeChunks(GetParam(), g, lzwtest::stripsOf(lzwtest::differenced(grey, 1), 8), "coded-faults.bin");
    krnTestReset();
    ASSERT_EQ(codedpage::loadStored(GetParam(), page).result, pxOk);
    const int32_t allocations = krnTestCallCount(KrnCall::alloc);
    for (int32_t nth = 1; nth <= allocations; ++nth) {
        krnTestReset();
        krnTestFailCall(KrnCall::alloc, nth, false);
        const KrnAccount before = krnTestAccount();
        const testhost::Loaded load = codedpage::loadStored(GetParam(), page);
        EXPECT_TRUE(load.result == pxNoMemory || load.result == pxOk) << "allocation " << nth;
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks) << "allocation " << nth;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodedStripReader, ::testing::ValuesIn(codedpage::codecs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
