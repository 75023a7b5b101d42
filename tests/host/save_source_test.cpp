// The save callbacks: the depth conversions they make, the work bitmap they describe, and that what
// prepareCallback makes is released exactly once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "colour_summary.h"
#include "support/host_fixtures.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using hosttest::Bytes;
using pxhost::HostImage;
using pxhost::ImageKind;
using pxhost::SaveSource;

using pxhost::black;
using pxhost::white;

// One prepared conversion, released when the test ends.
struct Prepared {
    // The address of this member is the user data handed to each callback, and the raw pointers
    // below have one owner. A copied or moved Prepared would therefore refer to the wrong source
    // and release the same blocks twice.
    SaveSource source;
    HostBitmap* work = nullptr;
    uint8_t* rowBuffer = nullptr;
    uintptr_t token = 0;
    uint32_t flags = 0;
    int32_t result = 0;

    // The result is stored, not asserted, so that tests can also look at refusals. Check it before
    // calling row() or palette(), because both dereference work, which stays null when prepare
    // fails for want of memory.
    Prepared(const HostImage& image, int32_t bits) {
        pxhost::describeSource(source, image, 300, 200);
        result = pxhost::prepareSaveRows(&source.bitmap, &work, bits, &flags, &rowBuffer, 1,
                                         reinterpret_cast<uintptr_t>(&source), 0, &token);
    }
    // This runs even after a test has called release() itself or after a prepare that failed, so
    // it depends on releaseSaveRows accepting pointers that are already cleared.
    ~Prepared() { release(); }
    void release() { pxhost::releaseSaveRows(&source.bitmap, &work, &flags, &rowBuffer, &token); }

    Bytes row(int32_t y) {
        const int32_t got = pxhost::getSaveRow(&source.bitmap, work, rowBuffer, y, 1, flags,
                                               reinterpret_cast<uintptr_t>(&source), 0);
        EXPECT_EQ(got, 1);
        // Only the bytes that hold pixels are returned, without the stride's padding. Three pixels
        // at 4 bits take 12 bits, and (12 + 7) / 8 gives 2 bytes.
        const size_t bytes = static_cast<size_t>((int64_t{work->width} * work->bitsPerPixel + 7) / 8);
        return Bytes(rowBuffer, rowBuffer + bytes);
    }
    // Entries are packed as 0xRRGGBB to compare directly with the case tables. Only the colorCount
    // entries in use are read, so the 16 and 24 bit cases expect an empty list.
    std::vector<uint32_t> palette() const {
        std::vector<uint32_t> colours;
        for (int32_t i = 0; i < work->colorCount; ++i) {
            const PxRgbQuad& e = work->palette[i];
            colours.push_back((uint32_t{e.rgbRed} << 16) | (uint32_t{e.rgbGreen} << 8) | e.rgbBlue);
        }
        return colours;
    }
};

struct ConversionCase {
    const char* name;
    HostImage image;
    int32_t bits;
    std::vector<uint32_t> palette;  // the work bitmap's entries in use
    Bytes row;                      // row 0 as stored
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, RowsAreStoredAtTheRequestedDepth) {
    const ConversionCase& c = GetParam();
    Prepared prepared(c.image, c.bits);
    ASSERT_EQ(prepared.result, 1);
    EXPECT_EQ(prepared.work->width, c.image.width);
    EXPECT_EQ(prepared.work->height, c.image.height);
    EXPECT_EQ(prepared.work->bitsPerPixel, c.bits);
    // The stride may be padded, so only a lower bound is checked: four pixels at 1 bit need at
    // least (4 + 7) / 8 = 1 byte.
    EXPECT_GE(prepared.work->bytesPerLine, (c.image.width * c.bits + 7) / 8);
    EXPECT_EQ(prepared.work->xResolution, 300u);
    EXPECT_EQ(prepared.work->yResolution, 200u);
    EXPECT_EQ(prepared.palette(), c.palette);
    EXPECT_EQ(prepared.row(0), c.row);
}

// Multiplying by 0x010101 copies one level into all three components: with 16 levels the step is
// 255 / 15 = 17, so entry 1 is 0x111111. At least two levels are needed to avoid dividing by zero,
// and the ramp ends at white only when levels - 1 divides 255.
std::vector<uint32_t> ramp(int levels) {
    std::vector<uint32_t> entries;
    const uint32_t step = 255u / static_cast<uint32_t>(levels - 1);
    for (uint32_t j = 0; j < static_cast<uint32_t>(levels); ++j) entries.push_back(j * step * 0x010101u);
    return entries;
}

// The levels 0, 15, ... 240 are one more than a 4 bit palette can hold, which forces the ramp.
// Nearest entries are expected: 60 / 17 is about 3.5 and 75 / 17 about 4.4, so both become index 4
// and the expected row contains 0x44.
Bytes seventeenGreys() {
    Bytes levels;
    for (int j = 0; j < 17; ++j) levels.push_back(static_cast<uint8_t>(15 * j));
    return levels;
}

// The leftmost pixel takes the highest bits of a byte: indices 0, 0, 1, 1 at 1 bit give 0011 0000,
// or 0x30. A palette built from RGB pixels is expected in ascending colour order, not order of
// appearance, so the first pixel 0x090901 gets index 1. At 16 bits, (8, 16, 248) becomes 1, 2, 31
// in five bits each, which is 0x045F and is stored as 5F 04.
INSTANTIATE_TEST_SUITE_P(
    Depths, Conversion,
    ::testing::Values(
        ConversionCase{"OneBitSplitsGreyAtHalf", hosttest::makeImage(ImageKind::grey, 4, 1, {0, 127, 128, 255}), 1,
                       {black, white}, {0x30}},
        // Luminance, not the mean of the components: green is light, red and blue are dark.
        ConversionCase{"OneBitWeighsColoursByLuminance",
                       hosttest::makeImage(ImageKind::rgb, 4, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}), 1,
                       {black, white}, {0x50}},
        ConversionCase{"OneBitKeepsABlackAndWhitePaletteAsItIs",
                       hosttest::makeImage(ImageKind::palette, 4, 1, {1, 0, 0, 1}, {white, black}), 1, {white, black},
                       {0x90}},
        ConversionCase{"FourBitsKeepAPaletteThatFits",
                       hosttest::makeImage(ImageKind::palette, 3, 1, {2, 1, 0}, {0xFF0000, 0x00FF00, 0x0000FF}), 4,
                       {0xFF0000, 0x00FF00, 0x0000FF}, {0x21, 0x00}},
        ConversionCase{"FourBitsTakeTheColoursOfAnRgbImage",
                       hosttest::makeImage(ImageKind::rgb, 3, 1, {9, 9, 1, 1, 2, 3, 9, 9, 1}), 4, {0x010203, 0x090901},
                       {0x10, 0x10}},
        ConversionCase{"FourBitsOfManyGreysUseTheRamp", hosttest::makeImage(ImageKind::grey, 17, 1, seventeenGreys()), 4,
                       ramp(16), {0x01, 0x23, 0x44, 0x56, 0x78, 0x9A, 0xBB, 0xCD, 0xE0}},
        ConversionCase{"EightBitsOfGreyUseTheWholeRamp", hosttest::makeImage(ImageKind::grey, 2, 1, {0, 200}), 8,
                       ramp(256), {0, 200}},
        ConversionCase{"SixteenBitsAreFiveFiveFiveLowByteFirst",
                       hosttest::makeImage(ImageKind::rgb, 2, 1, {255, 0, 0, 8, 16, 248}), 16, {}, {0x00, 0x7C, 0x5F, 0x04}},
        ConversionCase{"TwentyFourBitsAreRedGreenBlue",
                       hosttest::makeImage(ImageKind::palette, 2, 1, {1, 0}, {0x010203, 0x040506}), 24, {},
                       {4, 5, 6, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// A smooth colour image of 4096 colours.
HostImage gradient() {
    // Red and green alone identify x and y, which makes all 64 * 64 colours distinct. Each
    // component stays within a byte: red and green reach 252, and blue falls from 255 to 255 - 2 *
    // 126 = 3.
    Bytes pixels;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            pixels.push_back(static_cast<uint8_t>(4 * x));
            pixels.push_back(static_cast<uint8_t>(4 * y));
            pixels.push_back(static_cast<uint8_t>(255 - 2 * (x + y)));
        }
    }
    return hosttest::makeImage(ImageKind::rgb, 64, 64, pixels);
}

class Quantised : public ::testing::TestWithParam<int32_t> {};

TEST_P(Quantised, ManyColoursGetAFullPaletteOfNearColours) {
    const int32_t bits = GetParam();
    const HostImage image = gradient();
    Prepared prepared(image, bits);
    ASSERT_EQ(prepared.result, 1);
    const std::vector<uint32_t> palette = prepared.palette();
    // The palette must be completely filled, with 16 or 256 entries, since the image has far more
    // colours than either depth can hold.
    ASSERT_EQ(palette.size(), size_t{1} << bits);
    // Every pixel lands on an entry near its colour: within the size of a median-cut box.
    const int limit = bits == 4 ? 80 : 24;
    int64_t totalError = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        const Bytes row = prepared.row(y);
        for (int32_t x = 0; x < image.width; ++x) {
            // At 4 bits two pixels share a byte, the even x in the high half. Pixel 5 is therefore
            // the low half of byte 2.
            const uint32_t index = bits == 8 ? row[static_cast<size_t>(x)]
                                             : (row[static_cast<size_t>(x / 2)] >> (x % 2 == 0 ? 4 : 0)) & 15u;
            ASSERT_LT(index, palette.size());
            const uint8_t* original = &image.pixels[static_cast<size_t>(3 * (64 * y + x))];
            for (int k = 0; k < 3; ++k) {
                const int entry = static_cast<int>((palette[index] >> (16 - 8 * k)) & 0xFF);
                const int error = std::abs(entry - original[k]);
                EXPECT_LE(error, limit) << "pixel " << x << "," << y;
                totalError += error;
            }
        }
    }
    // The limit per component would still pass if every pixel were poor, so the mean error over
    // all 12288 components is held to a much tighter bound.
    EXPECT_LT(totalError / (3 * 64 * 64), bits == 4 ? 24 : 6);
}

INSTANTIATE_TEST_SUITE_P(Depths, Quantised, ::testing::Values(4, 8),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Bits" + std::to_string(info.param);
                         });

class Lifecycle : public ::testing::Test {
protected:
    // The reset clears any fault plan left by an earlier test. The baseline is read after it, so
    // live() counts only blocks made during this test.
    void SetUp() override {
        krnTestReset();
        liveBefore = krnTestAccount().liveBlocks;
    }
    void TearDown() override { krnTestReset(); }
    int64_t live() const { return krnTestAccount().liveBlocks - liveBefore; }

    int64_t liveBefore = 0;
    // The three rows make 0 to 2 the valid row numbers, and the grey 0x40 lies below half, so it
    // turns black at 1 bit.
    HostImage image = hosttest::makeImage(ImageKind::grey, 5, 3, Bytes(15, 0x40));
};

TEST_F(Lifecycle, ReleaseFreesWhatPrepareMadeOnce) {
    Prepared prepared(image, 8);
    ASSERT_EQ(prepared.result, 1);
    // The one counted block is the row buffer, which comes from the kernel allocator, as the
    // krnFree in the next test shows. The work bitmap does not appear in this count.
    EXPECT_EQ(live(), 1);
    EXPECT_NE(prepared.source.active, nullptr);
    prepared.release();
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(prepared.source.active, nullptr);
    EXPECT_EQ(prepared.work, nullptr);
    EXPECT_EQ(prepared.rowBuffer, nullptr);
    // A second release has nothing left to free.
    prepared.release();
    EXPECT_EQ(live(), 0);
}

TEST_F(Lifecycle, ARowBufferTheFilterFreedIsNotFreedAgain) {
    Prepared prepared(image, 1);
    ASSERT_EQ(prepared.result, 1);
    // As the Modified Huffman way does: it frees the host's row buffer and rows into its own.
    krnFree(prepared.rowBuffer);
    // Clearing the pointer is what tells the later release that the buffer is already gone. Left
    // as it was, it would be freed a second time.
    prepared.rowBuffer = nullptr;
    // The buffer is longer than a row and filled with 0xEE, so a write beyond the pixel bytes
    // shows up. Five pixels at 1 bit fill only own[0].
    Bytes own(static_cast<size_t>(prepared.work->bytesPerLine) + 8, 0xEE);
    EXPECT_EQ(pxhost::getSaveRow(&prepared.source.bitmap, prepared.work, own.data(), 2, 1, 0,
                                 reinterpret_cast<uintptr_t>(&prepared.source), 0),
              1);
    EXPECT_EQ(own[0], 0x00);  // five dark pixels
    EXPECT_EQ(own[1], 0xEE);  // nothing written past the row's one byte
    prepared.release();
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(prepared.source.active, nullptr);
}

TEST_F(Lifecycle, AFailedPrepareLeavesNothingToRelease) {
    // The first kernel allocation fails, and only that one. Prepare must then undo whatever it had
    // set up, because the caller gets no token or pointers to release it with.
    krnTestFailCall(KrnCall::alloc, 1, false);
    Prepared prepared(image, 8);
    EXPECT_EQ(prepared.result, pxNoMemory);
    EXPECT_EQ(prepared.work, nullptr);
    EXPECT_EQ(prepared.rowBuffer, nullptr);
    EXPECT_EQ(prepared.token, 0u);
    EXPECT_EQ(prepared.source.active, nullptr);
    prepared.release();
    EXPECT_EQ(live(), 0);
}

TEST_F(Lifecycle, PrepareRefusesADepthTheFilterCannotStore) {
    // Each Prepared is destroyed at the end of its pass, so the count after the loop also covers
    // releasing after a refusal.
    for (const int32_t bits : {0, 2, 32}) {
        Prepared prepared(image, bits);
        EXPECT_EQ(prepared.result, pxUnsupportedDepth);
    }
    EXPECT_EQ(live(), 0);
}

TEST_F(Lifecycle, RowsOutsideTheImageOrOutOfTurnAreRefused) {
    Prepared prepared(image, 8);
    ASSERT_EQ(prepared.result, 1);
    const uintptr_t user = reinterpret_cast<uintptr_t>(&prepared.source);
    // These copies are needed because release() clears the members, and the last request below
    // must still pass the old pointers.
    HostBitmap* work = prepared.work;
    uint8_t* buffer = prepared.rowBuffer;
    // The image has rows 0 to 2, so -1 and 3 fall just outside on either side. The next two
    // requests name a valid row but ask for two rows at once, or give no buffer.
    EXPECT_EQ(pxhost::getSaveRow(&prepared.source.bitmap, work, buffer, -1, 1, 0, user, 0), pxhost::badRowRequest);
    EXPECT_EQ(pxhost::getSaveRow(&prepared.source.bitmap, work, buffer, 3, 1, 0, user, 0), pxhost::badRowRequest);
    EXPECT_EQ(pxhost::getSaveRow(&prepared.source.bitmap, work, buffer, 0, 2, 0, user, 0), pxhost::badRowRequest);
    EXPECT_EQ(pxhost::getSaveRow(&prepared.source.bitmap, work, nullptr, 0, 1, 0, user, 0), pxhost::badRowRequest);
    // A second prepare before the release would lose the first one's blocks.
    HostBitmap* secondWork = nullptr;
    // The second prepare gets its own output variables, so the refused call cannot overwrite the
    // pointers that the first release still needs.
    uint8_t* secondBuffer = nullptr;
    uintptr_t secondToken = 0;
    uint32_t flags = 0;
    EXPECT_EQ(pxhost::prepareSaveRows(&prepared.source.bitmap, &secondWork, 8, &flags, &secondBuffer, 1, user, 0,
                                      &secondToken),
              pxhost::badRowRequest);
    prepared.release();
    // After the release the old buffer has been freed, so the refusal has to come before anything
    // is written to it.
    EXPECT_EQ(pxhost::getSaveRow(&prepared.source.bitmap, work, buffer, 0, 1, 0, user, 0), pxhost::badRowRequest);
    EXPECT_EQ(live(), 0);
}

}  // namespace
