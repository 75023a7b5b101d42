/*
 * Runs whole saves against a fake host and judges them by the file left on disk and by the host's
 * own records. RowSource supplies the image, the prepare and release steps and the rows, and notes
 * each request; the saved file is then parsed directly and loaded again through the filter. The
 * tests cover refusals, strip layout, row order, flags, appending and failures. Kernel faults and
 * call counts are shared state: krnTestReset goes before a fault is set and again before later
 * kernel work, and call counts must be read before that second reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/stream_context.h"
#include "pxtif/fax.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/saved_tiff.h"
#include "support/test_host.h"

using namespace pxtif;

namespace {

using testhost::RowSource;
using testsupport::Bytes;

// Format code 26 is saved in the same way, as the layout case FormatCode26IsUncompressed shows.
constexpr int32_t uncompressed = 0;

// The known page that must survive: 8 by 2 pixels of 8 bits, each byte 7. Later tests expect it to
// load as two rows of eight sevens.
Bytes onePageFile() {
    testsupport::TiffBuilder b;
    b.page().image(8, 2, 8).strips({Bytes(16, 7)});
    return b.bytes();
}

// One save that must be turned down. prepareCalls tells where: 0 if the request is refused before
// the host prepares anything, 1 if the refusal needs the prepared bitmap or comes from prepare
// itself.
struct RefusalCase {
    const char* name;
    int32_t bits;
    int32_t formatCode;
    // Spoils the filled host just before the save; nullptr leaves it intact, for cases where the
    // depth and format alone cause the refusal.
    std::function<void(RowSource*)> change;
    int32_t expected;
    int32_t prepareCalls;
};

class SaveRefusal : public testing::TestWithParam<RefusalCase> {};

// A refused save leaves the file it names as it was, and hands back whatever it was given.
TEST_P(SaveRefusal, LeavesTheFileAlone) {
    const RefusalCase& c = GetParam();
    RowSource host;
    // For 2 and 32 bits the host holds an 8 bit image instead; the depth being refused is the one
    // handed to saveImage below.
    testhost::fillHostImage(&host, 16, 4, c.bits == 2 || c.bits == 32 ? 8 : c.bits);
    if (c.change) c.change(&host);
    const Bytes before = onePageFile();
    const std::string path = testsupport::writeTempFile("refused.tif", before);
    // Page 1 would empty an existing file and page 2 would add a link to it, so both show whether
    // the refusal comes before the file is touched.
    for (const int32_t page : {1, 2}) {
        const int64_t blocks = krnTestAccount().liveBlocks;
        // The host is reused for the second page, so its counters start again while the change
        // made above stays in force.
        host.prepareCalls = host.releaseCalls = 0;
        EXPECT_EQ(testhost::saveImage(&host, path, c.bits, c.formatCode, page).result, c.expected);
        EXPECT_EQ(testsupport::readFileBytes(path), before);
        EXPECT_EQ(host.prepareCalls, c.prepareCalls);
        // Release is paired with prepare even where prepare itself failed: PrepareFails expects
        // one call of each.
        EXPECT_EQ(host.releaseCalls, c.prepareCalls);
        EXPECT_EQ(krnTestAccount().liveBlocks, blocks);
        EXPECT_EQ(krnTestAccount().openHandles, 0);
    }
}

// Depth and format are refused first, without a prepare call. The fax formats also check the
// source's dimensions before prepare, while the other ways look at the work bitmap, which exists
// only afterwards. A prepare result other than 1 is returned unchanged, zero included.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRefusal,
    testing::Values(
        RefusalCase{"TwoBits", 2, uncompressed, nullptr, pxUnsupportedDepth, 0},
        RefusalCase{"ThirtyTwoBits", 32, saveFormatLzw, nullptr, pxUnsupportedDepth, 0},
        RefusalCase{"ModifiedHuffmanOfEightBits", 8, saveFormatModifiedHuffman, nullptr, pxUnsupportedDepth, 0},
        RefusalCase{"Group3OfEightBits", 8, saveFormatGroup3OneD, nullptr, pxUnsupportedDepth, 0},
        RefusalCase{"Group3TwoDOfFourBits", 4, saveFormatGroup3TwoD, nullptr, pxUnsupportedDepth, 0},
        RefusalCase{"Group4OfTwentyFourBits", 24, saveFormatGroup4, nullptr, pxUnsupportedDepth, 0},
        RefusalCase{"WidthZero", 8, uncompressed, [](RowSource* h) { h->work.width = 0; }, pxBadDimensions, 1},
        RefusalCase{"LzwWidthZero", 8, saveFormatLzw, [](RowSource* h) { h->work.width = 0; }, pxBadDimensions, 1},
        RefusalCase{"ModifiedHuffmanWidthZero", 1, saveFormatModifiedHuffman,
                    [](RowSource* h) { h->work.width = 0; }, pxBadDimensions, 1},
        RefusalCase{"NegativeWidth", 24, uncompressed, [](RowSource* h) { h->work.width = -5; }, pxBadDimensions, 1},
        RefusalCase{"HeightZero", 8, uncompressed,
                    [](RowSource* h) { h->work.height = h->source.height = 0; }, pxBadDimensions, 1},
        RefusalCase{"RowsTooLargeForAFile", 24, uncompressed,
                    [](RowSource* h) {
                        // 1048576 pixels of 3 bytes by 4096 rows is 12 GiB, more than a 32-bit
                        // file offset can reach. The dimensions are changed after the image was
                        // filled, so no such rows are ever made.
                        h->work.width = 1 << 20;
                        h->work.height = h->source.height = 1 << 12;
                    },
                    pxBadDimensions, 1},
        RefusalCase{"WorkBitmapOfAnotherHeight", 8, uncompressed, [](RowSource* h) { h->work.height = 3; },
                    pxBadDimensions, 1},
        RefusalCase{"NoWorkBitmap", 1, saveFormatModifiedHuffman, [](RowSource* h) { h->giveNoWorkBitmap = true; },
                    pxBadDimensions, 1},
        RefusalCase{"FaxPageOfWidthZero", 1, saveFormatGroup4, [](RowSource* h) { h->source.width = 0; },
                    pxBadDimensions, 0},
        RefusalCase{"FaxRowsWiderThanTheFaxCodecTakes", 1, saveFormatGroup3OneD,
                    [](RowSource* h) { h->source.width = h->work.width = faxLargestWidth + 1; }, pxBadDimensions, 0},
        RefusalCase{"PrepareFails", 8, uncompressed, [](RowSource* h) { h->prepareResult = -3; }, -3, 1},
        RefusalCase{"PrepareFailsWithZero", 1, saveFormatModifiedHuffman, [](RowSource* h) { h->prepareResult = 0; },
                    0, 1}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The strips expected for one image and format. The compression value is the one stored in the
// file, which is not the format code of the request.
struct LayoutCase {
    const char* name;
    int32_t width, height, bits, formatCode;
    int32_t compression;
    uint32_t stripCount, rowsPerStrip;
    // Sizes of the first and last strip in bytes; they differ if the rows don't divide evenly into
    // strips.
    uint32_t firstCount, lastCount;  // 0: not looked at (coded sizes)
};

class SaveLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SaveLayout, StripsAsLaidOutAndRowsReadBack) {
    const LayoutCase& c = GetParam();
    RowSource host;
    testhost::fillHostImage(&host, c.width, c.height, c.bits, 3);
    const std::string path = testhost::savePath("layout.tif");
    ASSERT_EQ(testhost::saveImage(&host, path, c.bits, c.formatCode).result, 1);
    EXPECT_EQ(host.prepareCalls, 1);
    EXPECT_EQ(host.releaseCalls, 1);
    EXPECT_EQ(host.preparedBits, c.bits);

    const Bytes file = testsupport::readFileBytes(path);
    const auto chain = savetest::savedChain(file);
    ASSERT_EQ(chain.size(), 1u);
    const savetest::SavedDirectory& d = chain[0];
    // Tag 259 is the compression, 273 the strip offsets, 279 the strip byte counts and 278 the
    // rows per strip.
    EXPECT_EQ(d.value(259), static_cast<uint32_t>(c.compression));
    EXPECT_EQ(d.find(273)->count, c.stripCount);
    EXPECT_EQ(d.find(279)->count, c.stripCount);
    EXPECT_EQ(d.value(278), c.rowsPerStrip);
    // A new file is little-endian, hence the fixed 'I'.
    const std::vector<Bytes> strips = savetest::stripData(file, d, 'I');
    ASSERT_EQ(strips.size(), c.stripCount);
    if (c.firstCount != 0) {
        EXPECT_EQ(strips.front().size(), c.firstCount);
        EXPECT_EQ(strips.back().size(), c.lastCount);
    }
    // The last strip ends the file: every byte count is the real size.
    uint64_t stored = 0;
    // With several strips, the value of tag 273 is the position of the offset table; the count
    // table follows it, and each holds 4 bytes per strip, which gives the 8 * stripCount before
    // the data. A single strip has its offset in the entry itself, so nothing is added. For 100
    // strips of 13 bytes the file ends 800 + 1300 bytes after the table's start.
    for (const Bytes& s : strips) stored += s.size();
    EXPECT_EQ(file.size(), d.value(273) + (c.stripCount > 1 ? 8 * c.stripCount : 0) + stored);

    int32_t described = 0;
    const ImageInfo info = testhost::infoOf(path, 1, &described);
    EXPECT_EQ(described, 1);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitsPerPixel, c.bits);
    // The two resolutions differ, so swapping them would be noticed.
    EXPECT_EQ(info.xResolution, 300u);
    EXPECT_EQ(info.yResolution, 200u);

    int32_t loaded = 0;
    const auto rows = testhost::loadedRows(path, 1, c.bits, &loaded);
    ASSERT_EQ(loaded, 1);
    ASSERT_EQ(rows.size(), host.rows.size());
    // The second half of the condition takes in the three fax formats and counts on LZW and code
    // 26 being numbered below saveFormatGroup3OneD. A new format code has to be sorted into the
    // right side here.
    const bool runs = c.formatCode == saveFormatModifiedHuffman || c.formatCode >= saveFormatGroup3OneD;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (runs) {
            // Stored white-is-zero; the host's palette has black first, so its bits come back inverted.
            EXPECT_EQ(testhost::significantBits(rows[i], c.width), testhost::significantBits(host.rows[i], c.width, true))
                << "row " << i;
        } else {
            EXPECT_EQ(rows[i], host.rows[i]) << "row " << i;
        }
    }
}

// Uncompressed strips hold as many whole rows as fit 8192 bytes. At 333 pixels of 4 bits a row is
// 167 bytes, so 49 rows make 8183 bytes and 100 rows split into 49, 49 and 2, the last being 334
// bytes. A row that is larger than the limit gets a strip to itself. LZW and the fax formats use
// one strip for the page, Modified Huffman one per row.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveLayout,
    testing::Values(
        // The whole page fits one strip of 8 KB: one row per strip.
        LayoutCase{"SmallBilevelPageHasARowPerStrip", 100, 100, 1, uncompressed, 1, 100, 1, 13, 13},
        LayoutCase{"WideBilevelRowsGoEightToAStrip", 8000, 20, 1, uncompressed, 1, 3, 8, 8000, 4000},
        LayoutCase{"RowsBeyond8KAreAStripEach", 3000, 5, 24, uncompressed, 1, 5, 1, 9000, 9000},
        LayoutCase{"FourBitPage", 333, 100, 4, uncompressed, 1, 3, 49, 8183, 334},
        LayoutCase{"SixteenBitPage", 70, 90, 16, uncompressed, 1, 2, 58, 8120, 4480},
        LayoutCase{"FormatCode26IsUncompressed", 40, 10, 8, 26, 1, 10, 1, 40, 40},
        LayoutCase{"OneRowPageHasOneStripAndItsCount", 40, 1, 8, uncompressed, 1, 1, 1, 40, 40},
        LayoutCase{"LzwPageIsOneStrip", 64, 50, 8, saveFormatLzw, 5, 1, 50, 0, 0},
        LayoutCase{"LzwOfRandomBitsIsLargerThanTheRows", 256, 64, 1, saveFormatLzw, 5, 1, 64, 0, 0},
        LayoutCase{"LzwTwentyFourBits", 31, 17, 24, saveFormatLzw, 5, 1, 17, 0, 0},
        LayoutCase{"ModifiedHuffmanRowPerStrip", 61, 7, 1, saveFormatModifiedHuffman, 2, 7, 1, 0, 0},
        LayoutCase{"ModifiedHuffmanOneRow", 1728, 1, 1, saveFormatModifiedHuffman, 2, 1, 1, 0, 0},
        LayoutCase{"Group3OneD", 64, 9, 1, saveFormatGroup3OneD, 3, 1, 9, 0, 0},
        LayoutCase{"Group3TwoD", 64, 9, 1, saveFormatGroup3TwoD, 3, 1, 9, 0, 0},
        LayoutCase{"Group4", 64, 9, 1, saveFormatGroup4, 4, 1, 9, 0, 0}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// One view perspective and the order in which the host must be asked for its rows.
struct OrderCase {
    const char* name;
    int32_t formatCode;
    uint32_t viewPerspective;
    bool lastRowFirst;
};

class SaveRowOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(SaveRowOrder, FileReceivesTheTopRowFirst) {
    const OrderCase& c = GetParam();
    RowSource host;
    // Modified Huffman takes one-bit images only; 8 bits would be refused.
    const int32_t bits = c.formatCode == saveFormatModifiedHuffman ? 1 : 8;
    testhost::fillHostImage(&host, 16, 5, bits);
    host.source.viewPerspective = c.viewPerspective;
    ASSERT_EQ(testhost::saveImage(&host, testhost::savePath("order.tif"), bits, c.formatCode).result, 1);
    const std::vector<int32_t> topDown = {0, 1, 2, 3, 4};
    const std::vector<int32_t> bottomUp = {4, 3, 2, 1, 0};
    // The order is judged by the rows the host was asked for, not by the file's contents.
    EXPECT_EQ(host.requestedRows, c.lastRowFirst ? bottomUp : topDown);
}

// Perspective 2 reads from the last row upwards in each of the three ways. Perspective 3 is where
// they part: uncompressed and LZW read it top down, Modified Huffman bottom up.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRowOrder,
    testing::Values(OrderCase{"UncompressedTopDown", uncompressed, 0, false},
                    OrderCase{"UncompressedBottomUp", uncompressed, 2, true},
                    OrderCase{"UncompressedThreeIsTopDown", uncompressed, 3, false},
                    OrderCase{"LzwBottomUp", saveFormatLzw, 2, true},
                    OrderCase{"LzwThreeIsTopDown", saveFormatLzw, 3, false},
                    OrderCase{"ModifiedHuffmanTopDown", saveFormatModifiedHuffman, 0, false},
                    OrderCase{"ModifiedHuffmanBottomUp", saveFormatModifiedHuffman, 2, true},
                    OrderCase{"ModifiedHuffmanThreeIsBottomUp", saveFormatModifiedHuffman, 3, true}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// The flags are looked at twice: as the host sees them during prepare, and in the request once the
// save has returned.
TEST(SaveDriver, SetsItsFlagBitsWhereTheHostSeesThem) {
    struct Case {
        int32_t sourceBits, bits, formatCode, prepareResult;
        uint32_t atPrepare, after;
    };
    // The sixteen-bit flag depends on the saved depth alone and is already set when prepare runs.
    // The other needs 24 bits in both source and save, and appears only after prepare: 8 to 24 and
    // 24 to 8 leave it clear.
    const Case cases[] = {
        {16, 16, uncompressed, 1, saveFlagSixteenBits, saveFlagSixteenBits},
        {24, 16, saveFormatLzw, 1, saveFlagSixteenBits, saveFlagSixteenBits},
        {24, 24, uncompressed, 1, 0, saveFlagTwentyFourFromTwentyFour},
        {24, 24, saveFormatLzw, -2, 0, saveFlagTwentyFourFromTwentyFour},  // whatever prepare returned
        {8, 24, uncompressed, 1, 0, 0},
        {24, 8, uncompressed, 1, 0, 0},
        {1, 1, saveFormatModifiedHuffman, 1, 0, 0},
    };
    for (const Case& c : cases) {
        RowSource host;
        testhost::fillHostImage(&host, 8, 3, c.bits);
        // The source depth is set after filling, so the rows themselves keep the depth being
        // saved.
        host.source.bitsPerPixel = c.sourceBits;
        host.prepareResult = c.prepareResult;
        const testhost::SaveRun run = testhost::saveImage(&host, testhost::savePath("flags.tif"), c.bits, c.formatCode);
        // Holds for both outcomes: 1 lets the save go on and succeed, and -2 ends it and is passed
        // through.
        EXPECT_EQ(run.result, c.prepareResult);
        EXPECT_EQ(host.flagsAtPrepare, c.atPrepare);
        EXPECT_EQ(run.request.flags, c.after);
    }
}

TEST(SaveDriver, RowFailureStopsTheSaveAndKeepsWhatWasWritten) {
    for (const int32_t formatCode : {uncompressed, saveFormatModifiedHuffman}) {
        RowSource host;
        const int32_t bits = formatCode == uncompressed ? 8 : 1;
        testhost::fillHostImage(&host, 40, 20, bits);
        // The tenth row request fails, with nine rows already delivered. Its result of 0 shows
        // that zero counts as failure and reaches the caller as it is, not turned into an error
        // code.
        host.failRowCall = 10;
        host.failRowResult = 0;
        const std::string path = testhost::savePath("row_failure.tif");
        EXPECT_EQ(testhost::saveImage(&host, path, bits, formatCode).result, 0);
        // The failing request is counted, and no further row is asked for after it.
        EXPECT_EQ(host.requestedRows.size(), 10u);
        EXPECT_EQ(host.releaseCalls, 1);
        const Bytes file = testsupport::readFileBytes(path);
        const savetest::SavedDirectory d = savetest::savedChain(file).at(0);
        // Both images get a strip per row, so 20 strips put 160 bytes of tables before the data.
        // The uncompressed file then holds 9 * 40 = 360 bytes of rows. In the Modified Huffman
        // file the first byte count is still 5, the packed size of 40 one-bit pixels, because the
        // coded sizes are patched in only when all rows are done.
        if (formatCode == uncompressed) {
            // The directory and nine rows.
            EXPECT_EQ(file.size(), d.value(273) + 8 * 20 + 9 * 40);
        } else {
            // Nine coded rows behind the tables, which stay as first written.
            EXPECT_EQ(savetest::u32At(file, d.value(279), 'I'), 5u);
            EXPECT_GT(file.size(), d.value(273) + 8 * 20);
        }
    }
}

TEST(SaveDriver, ModifiedHuffmanTakesOverTheHostRowBufferAndCodesByThePalette) {
    for (const bool blackFirst : {true, false}) {
        RowSource host;
        testhost::fillHostImage(&host, 45, 6, 1, 9);
        // With white first, a zero bit in the host's rows already means white, so the rows come
        // back as they were; with black first they come back inverted. That is why blackFirst
        // serves as the invert argument in the comparison below.
        if (!blackFirst) std::swap(host.work.palette[0], host.work.palette[1]);
        // Starts out nonzero so that the save's clearing of it can be seen.
        host.work.lowDepth = 1;
        const int64_t blocks = krnTestAccount().liveBlocks;
        const std::string path = testhost::savePath("mh_palette.tif");
        ASSERT_EQ(testhost::saveImage(&host, path, 1, saveFormatModifiedHuffman).result, 1);
        EXPECT_EQ(host.rowBufferAtRelease, nullptr);  // released by the save with krnFree
        EXPECT_EQ(krnTestAccount().liveBlocks, blocks);
        EXPECT_EQ(host.work.lowDepth, 0u);
        const savetest::SavedDirectory d = savetest::savedChain(testsupport::readFileBytes(path)).at(0);
        EXPECT_EQ(d.value(262), 0u);  // white is zero, whatever the host's palette
        const auto rows = testhost::loadedRows(path, 1, 1);
        ASSERT_EQ(rows.size(), 6u);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(testhost::significantBits(rows[i], 45), testhost::significantBits(host.rows[i], 45, blackFirst));
        }
    }
}

// Each save adds one page to the same file, and all of them are checked at the end, so damage done
// to an earlier page by a later append is found too.
TEST(SaveDriver, PagesAppendInEitherByteOrder) {
    for (const char order : {'I', 'M'}) {
        SCOPED_TRACE(order);
        testsupport::TiffBuilder b(order);
        b.page().image(8, 2, 8).strips({Bytes(16, 7)});
        const std::string path = testsupport::writeTempFile("append.tif", b.bytes());
        // formats and depths are read in pairs by index. The last pair stores one-bit rows
        // uncompressed, which come back without inversion, unlike the two run-coded pages before
        // it.
        const int32_t formats[] = {uncompressed, saveFormatLzw, saveFormatModifiedHuffman, saveFormatGroup4, uncompressed};
        const int32_t depths[] = {24, 4, 1, 1, 1};
        std::vector<RowSource> hosts(5);
        for (int i = 0; i < 5; ++i) {
            // The page numbers asked for are 2, 1 with the append flag, 12, 17 and 22, while the
            // file holds one to five pages.
            testhost::fillHostImage(&hosts[i], 13 + i, 7 + i, depths[i], static_cast<uint32_t>(i + 20));
            // Page numbers past the end append as well as the append flag does.
            const testhost::SaveRun run = testhost::saveImage(&hosts[i], path, depths[i], formats[i], i == 1 ? 1 : 2 + 5 * i,
                                                              i == 1 ? saveFlagAppend : 0);
            ASSERT_EQ(run.result, 1) << i;
        }
        const Bytes file = testsupport::readFileBytes(path);
        EXPECT_EQ(savetest::byteOrderOf(file), order);
        ASSERT_EQ(savetest::savedChain(file).size(), 6u);
        EXPECT_EQ(testhost::loadedRows(path, 1, 8), std::vector<std::vector<uint8_t>>(2, Bytes(8, 7)));
        for (int i = 0; i < 5; ++i) {
            int32_t loaded = 0;
            // Pages are found by their place in the file: the one saved as number 12 is the
            // fourth.
            const auto rows = testhost::loadedRows(path, 2 + i, depths[i], &loaded);
            ASSERT_EQ(loaded, 1) << i;
            ASSERT_EQ(rows.size(), hosts[i].rows.size()) << i;
            const bool runs = formats[i] == saveFormatModifiedHuffman || formats[i] == saveFormatGroup4;
            for (size_t r = 0; r < rows.size(); ++r) {
                if (runs) {
                    EXPECT_EQ(testhost::significantBits(rows[r], 13 + i),
                              testhost::significantBits(hosts[i].rows[r], 13 + i, true));
                } else {
                    EXPECT_EQ(rows[r], hosts[i].rows[r]) << i;
                }
            }
        }
    }
}

// The encoder first asks for 61440 bytes and halves the request after each refusal.
TEST(SaveDriver, LzwBufferHalvesWhileMemoryIsShort) {
    RowSource host;
    testhost::fillHostImage(&host, 64, 64, 8);
    const std::string path = testhost::savePath("lzw_halving.tif");
    // Allocations: the host's row buffer, the strip table, then the encoder's output buffer.
    krnTestReset();
    // Only the third allocation fails, so the next try, at half the size, succeeds and the page is
    // stored whole.
    krnTestFailCall(KrnCall::alloc, 3, false);
    EXPECT_EQ(testhost::saveImage(&host, path, 8, saveFormatLzw).result, 1);
    krnTestReset();
    EXPECT_EQ(currentStreamContext()->bufferSize, 30720);
    EXPECT_EQ(testhost::loadedRows(path, 1, 8), host.rows);

    krnTestReset();  // count the save's own allocations, not the load's
    // Now the third and all later allocations fail. The sizes tried are 61440, 30720, 15360, 7680,
    // 3840 and 1920, six in all, before the save gives up.
    krnTestFailCall(KrnCall::alloc, 3, true);
    host.releaseCalls = 0;
    EXPECT_EQ(testhost::saveImage(&host, path, 8, saveFormatLzw).result, pxNoMemory);
    EXPECT_EQ(krnTestCallCount(KrnCall::alloc), 2 + 6);  // 61440 down to 1920
    krnTestReset();
    EXPECT_EQ(host.releaseCalls, 1);
}

// Every kernel call failing in turn, and every write coming short, on each way of saving, into a
// new file and behind an existing page: the result is an error, nothing leaks, the file is closed
// once, releaseCallback runs once, and the page already in the file still loads as before.
TEST(SaveFaults, EveryFailingCallReleasesEverythingAndKeepsTheOldPages) {
    const int32_t formats[] = {uncompressed, saveFormatLzw, saveFormatModifiedHuffman, saveFormatGroup3TwoD};
    for (const int32_t formatCode : formats) {
        for (const bool append : {false, true}) {
            for (const KrnCall kind : {KrnCall::alloc, KrnCall::read, KrnCall::write, KrnCall::seek, KrnCall::open}) {
                for (const bool shortWrite : {false, true}) {
                    // Short transfers are tried on writes only; the other kinds run once, with
                    // outright failures.
                    if (shortWrite && kind != KrnCall::write) continue;
                    // The loop has no fixed end, since the number of calls differs by format and
                    // target. If a save makes five writes, the sixth pass meets no fault and ends
                    // the loop.
                    for (int32_t nth = 1;; ++nth) {
                        SCOPED_TRACE(testing::Message() << "format " << formatCode << (append ? " append" : " new")
                                                        << " kind " << static_cast<int>(kind)
                                                        << (shortWrite ? " short" : "") << " #" << nth);
                        RowSource host;
                        const int32_t bits = formatCode == uncompressed || formatCode == saveFormatLzw ? 8 : 1;
                        testhost::fillHostImage(&host, 40, 12, bits);
                        // Written anew on each pass, because the save before it may have emptied
                        // or extended the file.
                        const std::string path = testsupport::writeTempFile("faults.tif", onePageFile());
                        // Taken just before the save, so that only blocks and faulty closes from
                        // this pass count as differences.
                        const KrnAccount account = krnTestAccount();
                        krnTestReset();
                        if (shortWrite) {
                            krnTestShortTransfer(kind, nth, 1, false);
                        } else {
                            krnTestFailCall(kind, nth, false);
                        }
                        const int32_t result = testhost::saveImage(&host, path, bits, formatCode, append ? 2 : 1).result;
                        // Must be read before the reset below clears the counts.
                        const bool reached = krnTestCallCount(kind) >= nth;
                        krnTestReset();

                        EXPECT_EQ(krnTestAccount().liveBlocks, account.liveBlocks);
                        EXPECT_EQ(krnTestAccount().openHandles, 0);
                        EXPECT_EQ(krnTestAccount().badCloses, account.badCloses);
                        // Compared with each other, not with 1, because a fault may strike before
                        // prepare is reached, and then neither is called.
                        EXPECT_EQ(host.releaseCalls, host.prepareCalls);
                        EXPECT_LE(host.prepareCalls, 1);
                        if (append) {
                            int32_t loaded = 0;
                            EXPECT_EQ(testhost::loadedRows(path, 1, 8, &loaded),
                                      std::vector<std::vector<uint8_t>>(2, Bytes(8, 7)));
                            EXPECT_EQ(loaded, 1);
                        }
                        // Some failures are recovered from (a smaller LZW buffer, a host without a
                        // row buffer on the way that does not use it); a page reported stored is whole.
                        if (result == 1) {
                            // Loaded only if the save reported success; after an error a new page
                            // may be missing or cut short.
                            const auto rows = testhost::loadedRows(path, append ? 2 : 1, bits);
                            EXPECT_EQ(rows.size(), host.rows.size());
                        }
                        // No fault was met on this pass, so the save has to succeed. This also
                        // keeps a save that always fails from passing as well handled.
                        if (!reached) {
                            EXPECT_EQ(result, 1);
                            break;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
