// LZW pages through fltLoad: the load driver's row sizes and depth adjustments meet the LZW loader.
#include <gtest/gtest.h>

#include "support/lzw_page_fixture.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using lzwtest::Bytes;
using lzwtest::Rows;

struct FileCase {
    const char* name;
    uint32_t width, height, bitsPerSample, samples, photometric, predictor, rowsPerStrip;
    Rows stored;    // rows as the strips hold them (before coding)
    Rows expected;  // rows as the host receives them
    int32_t requestedBits;
};

Bytes fileOf(const FileCase& c) {
    testsupport::TiffBuilder builder('M');
    builder.page();
    builder.shorts(256, {c.width}).shorts(257, {c.height});
    builder.shorts(258, std::vector<uint32_t>(c.samples, c.bitsPerSample));
    builder.shorts(259, {5}).shorts(262, {c.photometric}).shorts(277, {c.samples});
    builder.shorts(278, {c.rowsPerStrip}).shorts(317, {c.predictor});
    std::vector<Bytes> strips;
    for (const Bytes& strip : lzwtest::stripsOf(c.stored, int32_t(c.rowsPerStrip))) {
        strips.push_back(lzwtest::encodeWithOurs(strip));
    }
    builder.strips(strips);
    return builder.bytes();
}

std::vector<FileCase> fileCases() {
    std::vector<FileCase> cases;
    {
        // 12-bit pixels stored two bytes each, low byte first, delivered as their upper eight bits.
        Rows stored, expected;
        for (uint32_t y = 0; y < 9; ++y) {
            Bytes row, small;
            for (uint32_t x = 0; x < 14; ++x) {
                const uint32_t v = (x * 300 + y * 17) % 4096;
                row.insert(row.end(), {uint8_t(v), uint8_t(v >> 8)});
                small.push_back(uint8_t(v >> 4));
            }
            stored.push_back(row);
            expected.push_back(small);
        }
        cases.push_back({"TwelveBitsReduced", 14, 9, 12, 1, 1, 1, 4, stored, expected, 8});
    }
    {
        const Rows rows = lzwtest::picture(21, 17);
        cases.push_back({"GreyWithPredictor", 17, 21, 8, 1, 1, 2, 5, lzwtest::differenced(rows, 1), rows, 8});
    }
    {
        const Rows cmyk = lzwtest::picture(6, 4 * 11, 3);
        cases.push_back({"CmykWithPredictorAsRgb", 11, 6, 8, 4, 5, 2, 6, lzwtest::differenced(cmyk, 4),
                         lzwtest::cmykAsRgb(cmyk), 32});
    }
    return cases;
}

TEST(LzwLoad, PagesComeThroughFltLoad) {
    for (const FileCase& c : fileCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = testsupport::writeTempFile(std::string(c.name) + ".tif", fileOf(c));
        const KrnAccount before = krnTestAccount();
        const testhost::Loaded loaded = testhost::loadFile(path, 1, c.requestedBits);
        EXPECT_EQ(loaded.result, 1);
        EXPECT_EQ(testhost::firstDifference(loaded.image.rows, c.expected), "");
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
        EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
    }
}

// A strip packed from the least significant bit up, with no clear past the first: its codes grow to
// 13 bits after entry 4095, as the older writers of that packing wrote them.
TEST(LzwLoad, AnLsbFirstStripPastTheTwelveBitTable) {
    const Rows rows = lzwtest::picture(50, 100, 7);
    testsupport::TiffBuilder builder('I');
    builder.page();
    builder.shorts(256, {100}).shorts(257, {50}).shorts(258, {8}).shorts(259, {5}).shorts(262, {1});
    builder.shorts(278, {50});
    const Bytes strip = lzwtest::stripsOf(rows, 50)[0];
    builder.strips({lzwtest::literalStream(strip, true)});
    const std::string path = testsupport::writeTempFile("lzw-lsb-13-bit.tif", builder.bytes());
    const testhost::Loaded loaded = testhost::loadFile(path, 1, 8);
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(testhost::firstDifference(loaded.image.rows, rows), "");
}

}  // namespace
