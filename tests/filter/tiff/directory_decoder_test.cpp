/*
 * Builds small TIFF files in memory, decodes their first directory and compares the fields and
 * strip tables that come back. Most checks are rows of one table: a row adds entries to a fresh
 * page, names a mode and an expected result, and may inspect the decoded page. Each row runs in
 * little-endian and in big-endian order, so a value read with the wrong byte order shows up. The
 * separate tests at the end cover what a row does not express: the view for each Orientation, the
 * file position after decoding, the number of allocations, and damaged or very large entry counts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/decoded_page.h"

using namespace pxtif;

namespace {

using tifftest::Bytes;
using tifftest::DecodedPage;
using tifftest::decodeFirst;
using testsupport::TiffBuilder;
using testsupport::tAscii;
using testsupport::tByte;
using testsupport::tLong;
using testsupport::tShort;
using U32s = std::vector<uint32_t>;

// In this mode the decoder must hand back no strip tables, and pixel tags such as 262, 273 and 320
// must leave their fields at the starting values.
constexpr int32_t headerMode = 0;
// Here the pixel tags count too, so a page with strip offsets but no byte counts gets computed
// defaults, and fails if none can be computed.
constexpr int32_t fullMode = 1;

// One row of the table. It is combined with a byte order by the suite, so nothing in it may depend
// on one particular order.
struct DecodeCase {
    const char* name;
    // Receives a builder whose page has already been begun, so it only adds entries. Raw
    // out-of-line data has to go through listOf to match the byte order of the run.
    std::function<void(TiffBuilder&)> build;
    int32_t mode;
    // The decoder's result, 1 for success and 0 for failure. A 0 also demands that no tables come
    // back, whatever the mode.
    int32_t expected;
    // May be nullptr, as in the rows that expect a failure and have no field to compare.
    std::function<void(const DecodedPage&)> check;
};

class DecodeDirectory : public tifftest::KernelAccounted,
                        public ::testing::WithParamInterface<std::tuple<DecodeCase, char>> {};

TEST_P(DecodeDirectory, Decodes) {
    const auto& [c, byteOrder] = GetParam();
    TiffBuilder builder(byteOrder);
    builder.page();
    c.build(builder);
    const DecodedPage page = decodeFirst(builder.bytes(), c.mode);
    // Stops the test here on a mismatch, because the row's check would otherwise compare fields of
    // a page that did not decode as planned.
    ASSERT_EQ(page.result, c.expected);
    // A failed decode must not return a table it had already read: in FailureAfterATableReleasesIt
    // the offsets come first, and compression 6 then refuses the page.
    if (c.mode == headerMode || c.expected == 0) {
        EXPECT_TRUE(page.tablesNull);
    }
    // Calling an empty std::function throws, so rows without a check have to be skipped.
    if (c.check) c.check(page);
}

// Values in the file's byte order, for out-of-line lists.
Bytes listOf(const TiffBuilder& numbers, uint16_t type, const U32s& values) {
    Bytes out;
    for (uint32_t v : values) {
        // Any type other than tShort is written as four bytes per value, so {8, 8, 8, 8} as tLong
        // makes 16 bytes.
        const Bytes b = type == tShort ? numbers.u16(v) : numbers.u32(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Gives 100 pixels at the starting depth of 1 bit, the basis for the default byte counts expected
// further down.
void size10x10(TiffBuilder& b) {
    b.shorts(256, {10});
    b.shorts(257, {10});
}

const DecodeCase decodeCases[] = {
    // Starting values, and what the header mode leaves out.
    {"EmptyDirectoryGivesStartingValues", [](TiffBuilder&) {}, fullMode, 1,
     [](const DecodedPage& p) {
         // -1 means that no entry set the size, which keeps a missing width apart from a width of
         // 0.
         EXPECT_EQ(p.directory.width, -1);
         EXPECT_EQ(p.directory.height, -1);
         EXPECT_EQ(p.directory.bitsPerPixel, 1);
         EXPECT_EQ(p.directory.compression, 1);
         EXPECT_EQ(p.directory.photometric, defaultPhotometric);
         EXPECT_EQ(p.directory.tileWidth, -1);
     }},
    {"NoWidthMeansNoCentimetreConversion",
     [](TiffBuilder& b) { b.shorts(257, {5}).rational(282, 118, 1).shorts(296, {3}); }, headerMode, 1,
     [](const DecodedPage& p) {
         EXPECT_EQ(p.directory.width, -1);
         EXPECT_EQ(p.directory.tileWidth, -1);
         // The centimetre unit is present, but without a width the value stays 118 instead of
         // becoming 300.
         EXPECT_EQ(p.directory.xResolution, 118u);
     }},
    {"HeaderModeSkipsPixelTags",
     [](TiffBuilder& b) {
         size10x10(b);
         // These entries differ from the starting values checked below, for example FillOrder 2
         // against 1, so a tag that is read by mistake shows up.
         b.shorts(262, {2}).shorts(266, {2}).longs(273, {100}).shorts(278, {3}).longs(279, {50});
         b.shorts(317, {2}).shorts(320, U32s(768, 0)).shorts(322, {16});
     },
     headerMode, 1,
     [](const DecodedPage& p) {
         EXPECT_EQ(p.directory.photometric, defaultPhotometric);
         EXPECT_EQ(p.directory.fillOrder, 1u);
         EXPECT_EQ(p.directory.stripCount, 0);
         EXPECT_EQ(p.directory.rowsPerStrip, 0);
         EXPECT_EQ(p.directory.predictor, 1u);
         EXPECT_EQ(p.directory.colorMapEntries, 0);
         // The 10 comes from ImageWidth. Had TileWidth been read, this would be 16.
         EXPECT_EQ(p.directory.tileWidth, 10);
     }},
    {"FullModeReadsPixelTags",
     [](TiffBuilder& b) {
         size10x10(b);
         b.shorts(262, {0}).shorts(266, {2}).shorts(278, {3}).shorts(284, {1}).longs(292, {5}).longs(293, {2});
         b.shorts(317, {2}).shorts(322, {16}).shorts(323, {32});
     },
     fullMode, 1,
     [](const DecodedPage& p) {
         EXPECT_EQ(p.directory.photometric, 0u);
         EXPECT_EQ(p.directory.fillOrder, 2u);
         // RowsPerStrip sets 3 first and the later tag 323 replaces it with 32, since both land in
         // the same field.
         EXPECT_EQ(p.directory.rowsPerStrip, 32);  // TileLength follows RowsPerStrip
         EXPECT_EQ(p.directory.t4Options, 5u);
         EXPECT_EQ(p.directory.t6Options, 2u);
         EXPECT_EQ(p.directory.predictor, 2u);
         EXPECT_EQ(p.directory.tileWidth, 16);  // TileWidth follows ImageWidth
     }},
    {"ByteAndAsciiEntriesAreSkipped",
     [](TiffBuilder& b) { b.ascii(256, "12345").rawEntry(257, tByte, 1, 0x07070707); }, headerMode, 1,
     [](const DecodedPage& p) {
         // Neither the text's offset nor the four bytes 0x07070707 may be taken for a dimension,
         // so both fields keep -1.
         EXPECT_EQ(p.directory.width, -1);
         EXPECT_EQ(p.directory.height, -1);
     }},
    {"LongDimensions", [](TiffBuilder& b) { b.longs(256, {70000}).longs(257, {3}); }, headerMode, 1,
     [](const DecodedPage& p) {
         // 70000 does not fit in 16 bits. A decoder that kept only the low half would give 4464.
         EXPECT_EQ(p.directory.width, 70000);
         EXPECT_EQ(p.directory.tileWidth, 70000);
         EXPECT_EQ(p.directory.height, 3);
     }},

    // The bit-depth rule.
    {"DepthsEightEightEightGiveTwentyFour", [](TiffBuilder& b) { b.shorts(258, {8, 8, 8}).shorts(277, {3}); },
     headerMode, 1, [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 24); }},
    {"DepthsFiveFiveFiveGiveSixteen", [](TiffBuilder& b) { b.shorts(258, {5, 5, 5}).shorts(277, {3}); },
     headerMode, 1, [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 16); }},
    {"DepthsOfZeroCountAsEight", [](TiffBuilder& b) { b.shorts(258, {0, 0, 0}); }, headerMode, 1,
     [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 24); }},
    {"TwoDepthsFromTheValueField", [](TiffBuilder& b) { b.shorts(258, {8, 0}).shorts(277, {2}); }, headerMode,
     1, [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 16); }},
    {"SingleDepthFifteenStays", [](TiffBuilder& b) { b.shorts(258, {15}); }, headerMode, 1,
     [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 15); }},
    {"LongDepthList",
     [](TiffBuilder& b) { b.outOfLine(258, tLong, 4, listOf(b, tLong, {8, 8, 8, 8})); },
     headerMode, 1, [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 32); }},
    {"ManyDepthsReadInChunks",
     [](TiffBuilder& b) { b.outOfLine(258, tShort, 300, listOf(b, tShort, U32s(300, 1))); },
     headerMode, 1, [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 300); }},
    {"ThreeSamplesWithoutDepthGiveTwentyFour", [](TiffBuilder& b) { b.shorts(277, {3}); }, headerMode, 1,
     [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 24); }},
    {"FourSamplesOfOneDepthGiveThirtyTwo", [](TiffBuilder& b) { b.shorts(258, {8}).shorts(277, {4}); },
     headerMode, 1, [](const DecodedPage& p) { EXPECT_EQ(p.directory.bitsPerPixel, 32); }},
    {"DepthListBeyondTheFileFails", [](TiffBuilder& b) { b.rawEntry(258, tShort, 3, 0x00100000); }, headerMode,
     0, nullptr},
    {"DepthSumOverflowFails",
     [](TiffBuilder& b) {
         // The two depths add up to 2^32, which wraps to 0 in 32 bits, so the sum has to be
         // checked before it is used.
         b.outOfLine(258, tLong, 2, listOf(b, tLong, {0x80000000u, 0x80000000u}));
     },
     headerMode, 0, nullptr},
    {"SamplesTimesDepthOverflowFails", [](TiffBuilder& b) { b.shorts(258, {8}).longs(277, {0x7FFFFFFF}); },
     headerMode, 0, nullptr},

    // Compression and orientation.
    {"FaxCompressionMakesTheDepthOne", [](TiffBuilder& b) { b.shorts(258, {8}).shorts(259, {3}); }, headerMode,
     1, [](const DecodedPage& p) {
         // BitsPerSample says 8, but fax compression 3 codes bilevel rows and overrides it.
         EXPECT_EQ(p.directory.bitsPerPixel, 1);
         EXPECT_EQ(p.directory.compression, 3);
     }},
    {"OldJpegFails", [](TiffBuilder& b) { b.shorts(259, {6}); }, headerMode, 0, nullptr},
    {"CompressionSevenIsAccepted", [](TiffBuilder& b) { b.shorts(259, {7}); }, headerMode, 1,
     [](const DecodedPage& p) { EXPECT_EQ(p.directory.compression, 7); }},

    // Resolutions.
    {"CentimetresBecomeInches",
     [](TiffBuilder& b) { size10x10(b); b.rational(282, 118, 1).rational(283, 236, 2).shorts(296, {3}); },
     headerMode, 1, [](const DecodedPage& p) {
         // 118 per centimetre times 2.54 is 299.72, which must come out as 300 and not be cut to
         // 299. The second value, 236/2, is the same 118.
         EXPECT_EQ(p.directory.xResolution, 300u);
         EXPECT_EQ(p.directory.yResolution, 300u);
     }},
    {"InchesStayAsTheyAre",
     [](TiffBuilder& b) { size10x10(b); b.rational(282, 601, 2).rational(283, 72, 1); }, headerMode, 1,
     [](const DecodedPage& p) {
         // 601/2 is 300.5 and the fraction is dropped. No unit entry is given, so inches are
         // assumed.
         EXPECT_EQ(p.directory.xResolution, 300u);
         EXPECT_EQ(p.directory.yResolution, 72u);
     }},
    {"ZeroDenominatorLeavesZero", [](TiffBuilder& b) { size10x10(b); b.rational(282, 300, 0); }, headerMode, 1,
     [](const DecodedPage& p) { EXPECT_EQ(p.directory.xResolution, 0u); }},
    {"CentimetreOverflowFails",
     [](TiffBuilder& b) { size10x10(b); b.rational(282, 20000000, 1).shorts(296, {3}); }, headerMode, 0, nullptr},
    {"RationalBeyondTheFileFails", [](TiffBuilder& b) { b.rawEntry(282, 5, 1, 0x00100000); }, headerMode, 0,
     nullptr},
    {"GrayResponseUnitPassesThrough", [](TiffBuilder& b) { b.shorts(290, {3}); }, headerMode, 1,
     [](const DecodedPage& p) { EXPECT_EQ(p.directory.grayResponseUnit, 3u); }},

    // Strip tables.
    {"LongOffsetOfCountOne", [](TiffBuilder& b) { size10x10(b); b.longs(273, {1234}).longs(279, {100}); },
     fullMode, 1, [](const DecodedPage& p) {
         EXPECT_EQ(p.directory.stripCount, 1);
         // The tables carry one extra 0 behind their stripCount values, here one value and then
         // the 0.
         EXPECT_EQ(p.offsets, (U32s{1234, 0}));
         EXPECT_EQ(p.counts, (U32s{100, 0}));
     }},
    {"ShortCountsOfThreeAreWidened",
     [](TiffBuilder& b) { size10x10(b); b.longs(273, {100, 200, 300}).shorts(279, {40, 0x1234, 60}); }, fullMode,
     1, [](const DecodedPage& p) {
         // Three SHORTs take six bytes, too many for the four-byte value field, so they are read
         // from elsewhere in the file and widened to 32 bits.
         EXPECT_EQ(p.directory.stripCount, 3);
         EXPECT_EQ(p.offsets, (U32s{100, 200, 300, 0}));
         EXPECT_EQ(p.counts, (U32s{40, 0x1234, 60, 0}));
     }},
    {"ShortCountsOfTwoComeFromTheValueField",
     [](TiffBuilder& b) { size10x10(b); b.shorts(273, {100, 200}).shorts(279, {40, 50}); }, fullMode, 1,
     [](const DecodedPage& p) {
         // Two SHORTs fill the four-byte value field exactly, so both tables must come from the
         // entries themselves, in the right order for either byte order.
         EXPECT_EQ(p.directory.stripCount, 2);
         EXPECT_EQ(p.offsets, (U32s{100, 200, 0}));
         EXPECT_EQ(p.counts, (U32s{40, 50, 0}));
     }},
    {"TileTables", [](TiffBuilder& b) { size10x10(b); b.longs(324, {100, 200}).longs(325, {7, 8}); }, fullMode,
     1, [](const DecodedPage& p) {
         // Tags 324 and 325 fill the same two tables as 273 and 279 do for strips.
         EXPECT_EQ(p.offsets, (U32s{100, 200, 0}));
         EXPECT_EQ(p.counts, (U32s{7, 8, 0}));
     }},
    {"BilevelPageGetsOneDefaultCount",
     [](TiffBuilder& b) { size10x10(b); b.longs(273, {100, 200, 300}); }, fullMode, 1,
     [](const DecodedPage& p) {
         // Three offsets are given, but without byte counts the bilevel page is treated as one
         // strip. Its count is 10 * 10 * 1 = 100 bits, rounded up to 13 bytes for the whole page,
         // not row by row.
         EXPECT_EQ(p.directory.stripCount, 1);
         EXPECT_EQ(p.counts, (U32s{13, 0}));
     }},
    {"DefaultCountsByDepth",
     [](TiffBuilder& b) { b.shorts(256, {3}).shorts(257, {5}).shorts(258, {4}).longs(273, {100}); }, fullMode, 1,
     [](const DecodedPage& p) { EXPECT_EQ(p.counts, (U32s{8, 0})); }},
    {"DefaultCountsOfTwentyFourBits",
     [](TiffBuilder& b) { b.shorts(256, {3}).shorts(257, {5}).shorts(258, {8, 8, 8}).shorts(277, {3}).longs(273, {100}); },
     fullMode, 1, [](const DecodedPage& p) { EXPECT_EQ(p.counts, (U32s{45, 0})); }},
    {"PlanarPageGetsOneDefaultCountPerStrip",
     [](TiffBuilder& b) { size10x10(b); b.shorts(284, {2}).longs(273, {100, 200, 300, 400}); }, fullMode, 1,
     [](const DecodedPage& p) {
         EXPECT_EQ(p.directory.stripCount, 4);
         // With PlanarConfiguration 2 each of the four strips gets 10 * 10 = 100 bytes, not the 13
         // of the bilevel default.
         EXPECT_EQ(p.counts, (U32s{100, 100, 100, 100, 0}));
     }},
    {"DefaultCountOfAWideBilevelPageIsComputedInFull",
     [](TiffBuilder& b) { b.longs(256, {100000}).longs(257, {100000}).longs(273, {100}); }, fullMode, 1,
     [](const DecodedPage& p) { EXPECT_EQ(p.counts, (U32s{1250000000u, 0})); }},
    {"DefaultCountBeyondAReadableSizeFails",
     [](TiffBuilder& b) { b.longs(256, {100000}).longs(257, {100000}).shorts(258, {8}).longs(273, {100}); },
     fullMode, 0, nullptr},
    {"DefaultCountWithoutHeightFails", [](TiffBuilder& b) { b.shorts(256, {100}).longs(273, {100}); }, fullMode, 0,
     nullptr},
    {"StripCountNeverExceedsATable",
     [](TiffBuilder& b) { size10x10(b); b.longs(273, {100}).longs(279, {10, 20, 30}); }, fullMode, 1,
     [](const DecodedPage& p) {
         // Offsets has one value and byte counts has three. The smaller number wins, so no index
         // below stripCount can run past either table.
         EXPECT_EQ(p.directory.stripCount, 1);
         EXPECT_EQ(p.offsets, (U32s{100, 0}));
     }},
    {"HugeStripCountIsRefusedBeforeAllocating",
     [](TiffBuilder& b) { size10x10(b); b.rawEntry(273, tLong, 0x40000000, 16).longs(279, {10}); }, fullMode, 0,
     nullptr},
    {"StripTableBeyondTheFileFails",
     [](TiffBuilder& b) { size10x10(b); b.rawEntry(279, tShort, 3, 0x7FFFFFF0); }, fullMode, 0, nullptr},
    {"RepeatedTableReplacesTheFirst",
     [](TiffBuilder& b) {
         size10x10(b);
         // The written order must be kept so that the longer table comes second. Its three values
         // need their own room, as they would not fit in a table made for two.
         b.keepEntryOrder().longs(273, {1, 2}).longs(273, {5, 6, 7}).longs(279, {9, 9, 9});
     },
     fullMode, 1, [](const DecodedPage& p) { EXPECT_EQ(p.offsets, (U32s{5, 6, 7, 0})); }},
    {"FailureAfterATableReleasesIt",
     [](TiffBuilder& b) { size10x10(b); b.keepEntryOrder().longs(273, {100, 200}).shorts(259, {6}); }, fullMode,
     0, nullptr},

    // Colour maps.
    {"ShortColorMapOf768", [](TiffBuilder& b) { b.shorts(258, {8}).shorts(320, U32s(768, 1)); }, fullMode, 1,
     [](const DecodedPage& p) {
         EXPECT_EQ(p.directory.colorMapEntries, 768);
         // A colour map holds three values per colour, so 768 / 3 = 256.
         EXPECT_EQ(p.directory.paletteColors, 256);
         EXPECT_NE(p.directory.colorMapOffset, 0u);
     }},
    {"ColorMapOfTwoIsNone", [](TiffBuilder& b) { b.shorts(320, {1, 2}); }, fullMode, 1,
     [](const DecodedPage& p) {
         // Two values do not make one colour, so the map counts as absent and the entry count is 0
         // rather than 2.
         EXPECT_EQ(p.directory.colorMapEntries, 0);
         EXPECT_EQ(p.directory.paletteColors, 0);
     }},
    {"ShortColorMapCountIsTakenModulo65536", [](TiffBuilder& b) { b.rawEntry(320, tShort, 65536 + 48, 200); },
     fullMode, 1, [](const DecodedPage& p) {
         // 65536 + 48 leaves 48 in 16 bits, which is 16 colours. The LONG row below keeps the full
         // count.
         EXPECT_EQ(p.directory.colorMapEntries, 48);
         EXPECT_EQ(p.directory.paletteColors, 16);
         EXPECT_EQ(p.directory.colorMapOffset, 200u);
     }},
    {"LongColorMapCountIsTakenWhole", [](TiffBuilder& b) { b.rawEntry(320, tLong, 65536 + 48, 200); }, fullMode,
     1, [](const DecodedPage& p) { EXPECT_EQ(p.directory.colorMapEntries, 65536 + 48); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, DecodeDirectory,
                         ::testing::Combine(::testing::ValuesIn(decodeCases), ::testing::Values('I', 'M')),
                         tifftest::caseInByteOrder<DecodeCase>);

// Every Orientation on a page that is not square: the rows are bottom-up (view 2) where the
// stored first row is the picture's bottom (3, 4) or its right or left side read upwards (7, 8);
// the page keeps its stored geometry, which the host turns.
TEST(DirectoryOrientation, GivesTheViewOfEveryValue) {
    // Indexed by orientation - 1, so Orientation 3 reads views[2], which is 2.
    const uint32_t views[] = {0, 0, 2, 2, 0, 0, 2, 2};
    for (uint32_t orientation = 1; orientation <= 8; ++orientation) {
        TiffBuilder builder('I');
        builder.page().shorts(256, {7}).shorts(257, {3}).shorts(274, {orientation});
        const DecodedPage page = decodeFirst(builder.bytes(), headerMode);
        ASSERT_EQ(page.result, 1) << orientation;
        EXPECT_EQ(page.directory.viewPerspective, views[orientation - 1]) << orientation;
        EXPECT_EQ(page.directory.orientation, orientation);
        EXPECT_EQ(page.directory.width, 7) << orientation;
        EXPECT_EQ(page.directory.height, 3) << orientation;
    }
}

class DirectoryDecoder : public tifftest::KernelAccounted {};

TEST_F(DirectoryDecoder, LeavesThePositionOnTheLink) {
    TiffBuilder builder('M');
    builder.page();
    size10x10(builder);
    // The resolution, the depths and both strip tables lie outside their entries, so the decoder
    // has to move away from the directory and come back.
    builder.rational(282, 72, 1).shorts(258, {8, 8, 8}).longs(273, {100, 200, 300}).longs(279, {1, 2, 3});
    const DecodedPage page = decodeFirst(builder.bytes(), fullMode);
    ASSERT_EQ(page.result, 1);
    // The link follows the two-byte entry count and the six entries of 12 bytes, 74 bytes after
    // the directory's start.
    EXPECT_EQ(page.positionAfter, int32_t(builder.directoryOffset(0) + 2 + 12 * 6));
}

TEST_F(DirectoryDecoder, HugeStripCountAsksForNoTable) {
    TiffBuilder builder('I');
    builder.page();
    size10x10(builder);
    // With the extra 0 behind the values, the table would need 0x40000000 entries of four bytes.
    // That is 2^32 bytes, which wraps to 0 in 32 bits.
    builder.rawEntry(279, tLong, 0x3FFFFFFF, 16);
    // Resetting just before the decode makes the call count below cover this decode alone.
    krnTestReset();
    EXPECT_EQ(decodeFirst(builder.bytes(), fullMode).result, 0);
    EXPECT_EQ(krnTestCallCount(KrnCall::alloc), 0) << "no table; a short directory is decoded from the stack";
}

TEST_F(DirectoryDecoder, EntryCountsFrom32768AreLarge) {
    // 33000 entries of an unknown tag, then the width: the entries beyond 32767 are read too.
    TiffBuilder builder('I');
    builder.page();
    for (int i = 0; i < 33000; ++i) builder.rawEntry(60000, tShort, 1, 0);
    // Tag 256 would sort in front of the 60000 entries, and the width would then be found even by
    // a decoder that stopped early. Read as a signed 16-bit number, the entry count would be
    // negative.
    builder.keepEntryOrder().longs(256, {77}).longs(257, {1});
    const DecodedPage page = decodeFirst(builder.bytes(), fullMode);
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(page.directory.width, 77);
}

TEST_F(DirectoryDecoder, EntryCountBeyondTheFileFailsWithoutAllocating) {
    // A first directory whose count says 0xFFFF entries in a file of a few bytes.
    Bytes file{'M', 'M', 0, 42, 0, 0, 0, 8, 0xFF, 0xFF, 0, 0, 0, 0};
    krnTestReset();
    // 65535 entries of 12 bytes need 786420 bytes and the file has 14, so the count must be
    // refused before a buffer of that size is requested.
    EXPECT_EQ(decodeFirst(file, fullMode).result, 0);
    EXPECT_EQ(krnTestCallCount(KrnCall::alloc), 0);
}

TEST_F(DirectoryDecoder, TruncatedEntriesFail) {
    TiffBuilder builder('I');
    builder.page();
    size10x10(builder);
    Bytes file = builder.bytes();
    // Four of the ten bytes are the link and six belong to the last entry, the height, of which
    // only the first half remains.
    file.resize(file.size() - 10);  // cuts the last entry and the link
    EXPECT_EQ(decodeFirst(file, headerMode).result, 0);
}

}  // namespace
