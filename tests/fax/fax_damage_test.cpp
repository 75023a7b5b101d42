// faxLoad on damaged input: random bytes, cut-off strips, strips outside the file, failing kernel
// calls. Every page ends with a result code, the bitmap's rows all handed over, nothing leaked.
#include <gtest/gtest.h>

#include <random>

#include "support/fax_fixtures.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using namespace faxtest;

const int32_t modes[] = {faxModeGroup3OneD, faxModeGroup3TwoD, faxModeGroup4};

TEST(FaxDamage, RandomBytesDecodeToSomeRows) {
    const KrnAccount before = krnTestAccount();
    std::mt19937 random(1234);
    for (int32_t width : {1, 9, 64, 1728, 65535}) {
        for (int32_t mode : modes) {
            for (int32_t trial = 0; trial < 20; ++trial) {
                Bytes data(size_t(random() % 600), 0);
                // Mostly zeros and runs of ones too, so that EOL-like and long codes turn up.
                for (uint8_t& b : data) b = trial % 3 == 0 ? uint8_t(random()) : uint8_t(random() % 4 == 0 ? random() : 0);
                LoadSetup setup;
                setup.mode = mode;
                setup.rowWidth = width;
                setup.height = 30;
                setup.rowsPerStrip = 7;
                const LoadRun run = loadStrips({data, data}, setup);
                ASSERT_EQ(run.result, 1) << width << " " << mode;
                ASSERT_EQ(run.rowCounts.size(), 30u);
            }
        }
    }
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
}

TEST(FaxDamage, CutStripKeepsTheRowsBeforeTheCut) {
    // A letter, and noise, whose two-dimensional rows are drawn while they are decoded.
    for (const Page& page : {documentPage(1728, 200, 21), noisePage(1728, 200, 21)}) {
        for (int32_t mode : modes) {
            testhost::RowSource host;
            const Bytes whole = savePage(host, page, mode, false).data;
            for (size_t keep : {size_t(0), size_t(1), whole.size() / 3, whole.size() / 2, whole.size() - 3}) {
                const Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(keep));
                const LoadRun run = loadStrips({cut}, pageSetup(page, mode));
                ASSERT_EQ(run.result, 1);
                const int32_t differs = firstDifferentRow(run.page, page);
                // The rows are of about equal size: those within the first part of the bytes survive.
                EXPECT_GE(differs == -1 ? page.height : differs,
                          int32_t(int64_t(page.height) * int64_t(keep) / int64_t(whole.size()) * 9 / 10) - 2)
                    << mode << " keep " << keep;
            }
        }
    }
}

TEST(FaxDamage, StripsBeyondTheFileAreClippedOrBlank) {
    const Page page = documentPage(200, 20, 2);
    testhost::RowSource host;
    const Bytes data = savePage(host, page, faxModeGroup4, false).data;
    const std::string path = testsupport::writeTempFile("fax_clip.bin", afterLead(8, data));
    // A byte count far past the end is cut to the file; an offset past the end gives white rows.
    LoadSetup setup = pageSetup(page, faxModeGroup4);
    setup.rowsPerStrip = 20;
    EXPECT_EQ(firstDifferentRow(loadFile(path, {8}, {0xFFFFFFF0u}, setup).page, page), -1);
    setup.height = 40;
    const LoadRun beyond = loadFile(path, {8, 0x7FFFFFF0u}, {uint32_t(data.size()), 100}, setup);
    EXPECT_EQ(beyond.result, 1);
    for (int32_t y = 20; y < 40; ++y) EXPECT_EQ(rowText(beyond.page, y), std::string(200, '.'));
}

int32_t PXTIF_CALL takeNoRows(HostBitmap*, uint8_t*, int32_t, uintptr_t) { return 2; }

// A tiled page's band spans the page's width for a tile's rows: one the directory makes larger than
// a load's working block may be (here rows of 32 MiB, 16 of them) is refused before anything is
// allocated for it; the same tile on a page of its own width loads.
TEST(FaxDamage, TileBandBeyondTheBoundIsRefusedUnallocated) {
    const Page tile = documentPage(64, 16, 3);
    testhost::RowSource host;
    const Bytes data = savePage(host, tile, faxModeGroup4, false).data;
    krnTestMemoryFile("memory:fax/tile.bin", afterLead(8, data).data(), int32_t(data.size() + 8));
    uint32_t offsets[] = {8, 0};
    uint32_t counts[] = {uint32_t(data.size()), 0};
    const FaxStripInfo tiles{64, 16, offsets, counts};
    struct Band {
        int32_t bytesPerLine;
        int32_t expected;
    };
    for (const Band band : {Band{32 << 20, pxNoMemory}, Band{8, 2}}) {
        HostBitmap bitmap{};
        bitmap.width = band.bytesPerLine * 8;
        bitmap.height = 16;
        bitmap.bitsPerPixel = 1;
        bitmap.bytesPerLine = band.bytesPerLine;
        const FaxPageInfo page{faxModeGroup4, bitmap.width, 16, 1, 200, 200, 0, faxTopDownRows};
        const KrnAccount before = krnTestAccount();
        krnTestResetPeak();
        const int32_t handle = krnOpen("memory:fax/tile.bin", krnOpenForReading, krnModeRead);
        ASSERT_GE(handle, 0);
        LoadBlock request{};
        const int32_t result = faxLoad(&request, handle, &page, &tiles, &bitmap, takeNoRows, 1, 0);
        krnClose(handle);
        const KrnAccount after = krnTestAccount();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        EXPECT_EQ(result, band.expected);
        EXPECT_LT(after.peakBytes - before.liveBytes, int64_t{1} << 20);
    }
    krnTestDropMemoryFile("memory:fax/tile.bin");
}

// Each allocation, seek and read failing in turn: allocations and seeks give their codes, a failed
// read ends the strip's data (its rows come out white), and nothing is leaked.
TEST(FaxDamage, FailingKernelCallsEndThePageCleanly) {
    const Page page = documentPage(800, 60, 4);
    testhost::RowSource host;
    const Bytes data = savePage(host, page, faxModeGroup3TwoD, false).data;
    const std::vector<Bytes> strips = {data, data};
    LoadSetup setup = pageSetup(page, faxModeGroup3TwoD);
    setup.height = 120;
    setup.rowsPerStrip = 60;
    struct Kind {
        KrnCall call;
        int32_t expected;
    };
    for (const Kind kind : {Kind{KrnCall::alloc, pxNoMemory}, Kind{KrnCall::seek, pxSeekFailed}, Kind{KrnCall::read, 1}}) {
        for (int32_t nth = 1;; ++nth) {
            const KrnAccount before = krnTestAccount();
            krnTestReset();
            krnTestFailCall(kind.call, nth, false);
            const LoadRun run = loadStrips(strips, setup);
            const int32_t calls = krnTestCallCount(kind.call);
            krnTestReset();
            EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
            if (calls < nth) {
                EXPECT_EQ(run.result, 1);
                break;
            }
            EXPECT_EQ(run.result, kind.expected) << nth;
            if (kind.expected == 1) {
                EXPECT_EQ(run.rowCounts.size(), 120u);
            }
        }
    }
}

}  // namespace
