/*
 * Runs writeDirectory on real files and checks the bytes it leaves: the entries, their types, and
 * the offsets into the value area behind the link. A test fills a PageArguments, writePage turns
 * it into a SaveBlock and a PageDescription and makes the call, and the savetest helpers parse the
 * returned file. The expected offsets rest on one order of the value area: texts too long for
 * their entries, the two resolutions, a triple of words, the colour map, strip offsets, strip byte
 * counts. The last test fails chosen kernel calls by number, so it also depends on the order in
 * which writeDirectory makes them.
 */
#include "save/directory_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/saved_tiff.h"
#include "support/tiff_builder.h"

using namespace pxtif;

namespace {

using savetest::SavedDirectory;
using savetest::u16At;
using savetest::u32At;
using testsupport::Bytes;

// One call of writeDirectory into a fresh file (or behind the bytes of prefix), and what it left.
struct PageArguments {
    int32_t width = 16;
    int32_t height = 20;
    int32_t bits = 1;
    // 256 colours of three bytes each, so colour j starts at index 3 * j with its red.
    std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
    // The vector's size is the strip count passed on; nothing derives it from height. The default
    // is 20 one-row strips of two bytes, which is 16 pixels at one bit each, so a test that
    // changes the height or rowsPerStrip sets this too if the strips are to agree.
    std::vector<uint32_t> byteCounts = std::vector<uint32_t>(20, 2);
    int32_t rowsPerStrip = 1;
    int32_t compression = 1;
    bool bottomUp = false;
    uint32_t t4Options = 0;
    // The two resolutions differ so that swapping them would show in the file.
    uint32_t xResolution = 300;
    uint32_t yResolution = 150;
    uint32_t saveOptions = 0;
    CommentTable* comments = nullptr;
    char byteOrder = 'I';
    // Passes a null palette pointer in place of the vector's data, which is not the same as a
    // palette of zeros.
    bool nullPalette = false;
};

// What the call left behind: its return value, where the handle stood right afterwards, which is
// where strip data would go next, and the whole file as read back after closing.
struct Written {
    int32_t result = 0;
    int32_t positionAfter = -1;
    Bytes file;
};

// Opens a file holding prefix, moves to its end and lets writeDirectory write from there. The
// position is asked for before the close, and the file is read only after it. The seek to the end
// counts as a kernel call, which the failure test has to allow for.
Written writePage(const PageArguments& a, const Bytes& prefix = {}) {
    const std::string path = testsupport::writeTempFile("directory_writer.tif", prefix);
    Written w;
    const int32_t handle = krnOpen(path.c_str(), krnOpenForAppending, krnModeWrite);
    EXPECT_GE(handle, 0);
    krnSeek(handle, 0, krnSeekEnd);
    SaveBlock request{};
    request.saveOptions = a.saveOptions;
    request.comments = a.comments;
    // Filled by position, and not in the order of PageArguments: here the resolutions come before
    // t4Options, and bottomUp is last. The palette and byte counts are pointers into a, which
    // therefore has to outlive the call.
    PageDescription page{a.width, a.height, a.bits, a.nullPalette ? nullptr : a.palette.data(),
                         static_cast<int32_t>(a.byteCounts.size()), a.byteCounts.data(), a.rowsPerStrip,
                         a.compression, a.xResolution, a.yResolution, a.t4Options, a.bottomUp};
    // The fourth argument is 1 for an empty file, which then gets its eight-byte header, and 0
    // behind a prefix, where the directory begins at once.
    w.result = writeDirectory(&request, handle, page, prefix.empty() ? 1 : 0, a.byteOrder);
    w.positionAfter = krnSeek(handle, 0, krnSeekCurrent);
    krnClose(handle);
    w.file = testsupport::readFileBytes(path);
    return w;
}

// Fits only pages written to an empty file in 'I' order, where the directory follows the
// eight-byte header. Tests with a prefix or 'M' order call directoryAt themselves.
SavedDirectory firstDirectory(const Written& w) { return savetest::directoryAt(w.file, 8, 'I'); }

TEST(DirectoryWriter, OneBitPageOfTwentyStripsLiesWhereTheLayoutSays) {
    PageArguments a;
    a.byteCounts = std::vector<uint32_t>(20, 2);
    const Written w = writePage(a);
    ASSERT_EQ(w.result, 1);
    const Bytes& f = w.file;
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}));
    // Fourteen entries of 12 bytes follow the two-byte count at 8, so the link lies at 10 + 168 =
    // 178 and the value area starts at 182.
    EXPECT_EQ(u16At(f, 8, 'I'), 14u);
    EXPECT_EQ(u16At(f, 10, 'I'), 255u);  // the first entry
    EXPECT_EQ(u32At(f, 178, 'I'), 0u);   // the link
    const SavedDirectory d = firstDirectory(w);
    // Two rationals of eight bytes fill 182 to 197 and three words 198 to 203, which puts the
    // strip offsets at 204. Twenty of them take 80 bytes, so the byte counts start at 284 and end
    // at 364.
    EXPECT_EQ(d.value(282), 182u);
    EXPECT_EQ(d.value(283), 190u);
    EXPECT_EQ(u32At(f, 182, 'I'), 300u);
    EXPECT_EQ(u32At(f, 186, 'I'), 1u);
    EXPECT_EQ(u32At(f, 190, 'I'), 150u);
    EXPECT_EQ(u16At(f, 198, 'I'), 5u);  // the triple, named by no entry below 16 bits
    EXPECT_EQ(d.value(273), 204u);
    EXPECT_EQ(d.value(279), 284u);
    // The first strip's data would start right behind the tables, at 364, and the second two bytes
    // on. The data itself is not written here, so the file ends at 364 too.
    EXPECT_EQ(u32At(f, 204, 'I'), 364u);
    EXPECT_EQ(u32At(f, 208, 'I'), 366u);
    EXPECT_EQ(u32At(f, 284, 'I'), 2u);
    EXPECT_EQ(w.positionAfter, 364);
    EXPECT_EQ(f.size(), 364u);
    EXPECT_EQ(savetest::tagsOf(d), (std::vector<uint16_t>{255, 256, 257, 258, 259, 262, 273, 274, 277, 278, 279,
                                                           282, 283, 284}));
}

TEST(DirectoryWriter, WithoutSubfileTypeTheFirstEntryIsImageWidth) {
    PageArguments a;
    a.saveOptions = saveOptionNoSubfileType;
    const Written w = writePage(a);
    ASSERT_EQ(w.result, 1);
    const SavedDirectory d = firstDirectory(w);
    EXPECT_EQ(d.entries.size(), 13u);
    EXPECT_EQ(d.entries[0].tag, 256);
    EXPECT_FALSE(d.has(255));
}

// One pixel depth and the description it should get. bitsPerSampleCount is the count of tag 258:
// with 1 the depth is in the entry itself, with 3 the entry points to the triple, whose three
// words each equal tripleValue.
struct DepthCase {
    const char* name;
    int32_t bits;
    uint8_t firstPaletteByte;
    uint32_t photometric;
    uint32_t samples;
    uint32_t bitsPerSampleCount;
    uint32_t tripleValue;
    uint32_t colorMapCount;  // 0: no ColorMap
};

class DirectoryDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(DirectoryDepth, DescribesThePixels) {
    const DepthCase& c = GetParam();
    PageArguments a;
    a.bits = c.bits;
    a.palette[0] = c.firstPaletteByte;
    // Starts at 1 to keep the first palette byte of the case. Colour j gets red j, with green and
    // blue left at zero, so the reds can be told apart in the colour map.
    for (int32_t j = 1; j < 256; ++j) a.palette[3 * j] = static_cast<uint8_t>(j);  // reds
    const Written w = writePage(a);
    ASSERT_EQ(w.result, 1);
    const SavedDirectory d = firstDirectory(w);
    EXPECT_EQ(d.value(262), c.photometric);
    EXPECT_EQ(d.value(277), c.samples);
    // The position of the resolutions serves as the base: the triple lies 16 bytes behind it, and
    // what follows the triple 22 bytes behind it.
    const uint32_t r = d.value(282);
    EXPECT_EQ(d.find(258)->count, c.bitsPerSampleCount);
    if (c.bitsPerSampleCount == 3) {
        EXPECT_EQ(d.value(258), r + 16);
    } else {
        EXPECT_EQ(d.value(258), static_cast<uint32_t>(c.bits));
    }
    // The triple is in the file at each tested depth, also where no entry points to it.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(u16At(w.file, r + 16 + 2 * i, 'I'), c.tripleValue);
    if (c.colorMapCount == 0) {
        EXPECT_FALSE(d.has(320));
        EXPECT_EQ(d.value(273), r + 22);
        return;
    }
    ASSERT_TRUE(d.has(320));
    EXPECT_EQ(d.find(320)->count, c.colorMapCount);
    EXPECT_EQ(d.value(320), r + 22);
    // The map holds the reds first, then the greens, then the blues, as words. With 48 values that
    // is 16 per colour component, so the first green lies 32 bytes into the map; with 768 it lies
    // 512 bytes in.
    const uint32_t perComponent = c.colorMapCount / 3;
    EXPECT_EQ(u16At(w.file, r + 22 + 2, 'I'), 1u << 8);  // red of entry 1, widened
    EXPECT_EQ(u16At(w.file, r + 22 + 2 * perComponent, 'I'), 0u);  // green of entry 0
    // The strip offsets move back by the size of the map, 96 bytes for 48 words and 1536 for 768.
    EXPECT_EQ(d.value(273), r + 22 + 2 * c.colorMapCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryDepth,
    testing::Values(DepthCase{"OneBitBlackFirstIsBlackIsZero", 1, 0, 1, 1, 1, 5, 0},
                    DepthCase{"OneBitWhiteFirstIsWhiteIsZero", 1, 255, 0, 1, 1, 5, 0},
                    // A colour map holds 2^bits colours: 16 for a 4-bit page, so that readers take it.
                    DepthCase{"FourBitsHaveSixteenColours", 4, 0, 3, 1, 1, 5, 48},
                    DepthCase{"EightBitsHaveTheWholeMap", 8, 0, 3, 1, 1, 5, 768},
                    DepthCase{"SixteenBitsAreOneSampleOfRgb", 16, 0, 2, 1, 1, 5, 0},
                    DepthCase{"TwentyFourBitsNameTheTriple", 24, 0, 2, 3, 3, 8, 0}),
    [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

TEST(DirectoryWriter, EightBitsWithoutPaletteHaveNoColorMap) {
    PageArguments a;
    a.bits = 8;
    a.nullPalette = true;
    const Written w = writePage(a);
    ASSERT_EQ(w.result, 1);
    EXPECT_FALSE(firstDirectory(w).has(320));
}

TEST(DirectoryWriter, OneStripHoldsItsOffsetAndCountInTheEntries) {
    PageArguments a;
    a.compression = 5;
    a.byteCounts = {640};
    a.rowsPerStrip = 20;
    const Written w = writePage(a);
    ASSERT_EQ(w.result, 1);
    const SavedDirectory d = firstDirectory(w);
    // With one strip there are no tables to point to, so the data follows the 16 bytes of
    // resolutions and 6 of the triple directly, and the entry holds the data's own offset.
    const uint32_t dataStart = d.value(282) + 22;
    EXPECT_EQ(d.find(273)->count, 1u);
    EXPECT_EQ(d.value(273), dataStart);
    // Every page names its strip's size, also a single strip; coded pages have it rewritten.
    EXPECT_EQ(d.find(279)->count, 1u);
    EXPECT_EQ(d.value(279), 640u);
    EXPECT_EQ(d.value(278), 20u);
    EXPECT_EQ(w.positionAfter, static_cast<int32_t>(dataStart));
}

TEST(DirectoryWriter, FaxPagesGetFillOrderAndBothOptionWords) {
    for (const bool subfileType : {true, false}) {
        for (const uint32_t t4 : {0u, 1u}) {
            PageArguments a;
            a.t4Options = t4;
            a.compression = 3;
            a.byteCounts = {0};
            a.saveOptions = (subfileType ? 0 : saveOptionNoSubfileType) | saveOptionFillOrderReversed;
            const Written w = writePage(a);
            ASSERT_EQ(w.result, 1);
            const SavedDirectory d = firstDirectory(w);
            // Tags 266, 292 and 293 join the usual fourteen entries, making 17, or 16 when the
            // subfile type is left out.
            EXPECT_EQ(d.entries.size(), subfileType ? 17u : 16u);
            EXPECT_EQ(d.value(266), 2u);
            EXPECT_EQ(d.value(292), t4);
            EXPECT_EQ(d.find(292)->type, 4);
            EXPECT_EQ(d.value(293), 0u);
            EXPECT_TRUE(d.has(279));
        }
    }
    PageArguments group4;
    group4.compression = 4;
    group4.byteCounts = {0};
    const SavedDirectory d = firstDirectory(writePage(group4));
    EXPECT_EQ(d.value(266), 1u);
    EXPECT_EQ(d.value(293), 0u);
    EXPECT_EQ(d.find(293)->type, 4);
    EXPECT_EQ(d.value(292), 0u);
}

TEST(DirectoryWriter, OrientationFollowsTheBottomUpFlag) {
    PageArguments a;
    EXPECT_EQ(firstDirectory(writePage(a)).value(274), 1u);
    a.bottomUp = true;
    EXPECT_EQ(firstDirectory(writePage(a)).value(274), 4u);
}

TEST(DirectoryWriter, DimensionsBeyondSixteenBitsAreLongEntries) {
    PageArguments a;
    a.width = 70000;
    // The largest value a 16-bit entry can hold, so the height stays type 3 while the width and
    // rows per strip need type 4.
    a.height = 65535;
    a.rowsPerStrip = 100000;
    a.byteCounts = {1};
    const Written w = writePage(a);
    ASSERT_EQ(w.result, 1);
    const SavedDirectory d = firstDirectory(w);
    EXPECT_EQ(d.find(256)->type, 4);
    EXPECT_EQ(d.value(256), 70000u);
    EXPECT_EQ(d.find(257)->type, 3);
    EXPECT_EQ(d.value(257), 65535u);
    EXPECT_EQ(d.find(278)->type, 4);
    EXPECT_EQ(d.value(278), 100000u);
}

// Texts of all ten kinds, each named "k<kind>" plus kind letters so lengths differ.
struct Comments {
    // The table points into these strings, so the object has to stay in place while the table is
    // used; a copy's table would still point into the original.
    std::string texts[10];
    CommentTable table{};
    explicit Comments(const std::vector<int>& kinds) {
        for (int kind : kinds) {
            texts[kind] = "k" + std::string(static_cast<size_t>(kind + 1), static_cast<char>('a' + kind));
            table.text[kind] = texts[kind].c_str();
            // The length includes the terminating zero and comes to kind + 3: kind 0 is "ka" with
            // 3 bytes, kind 1 has 4, kind 2 has 5. Only kinds 0 and 1 are thus short enough to lie
            // in their entries.
            table.length[kind] = static_cast<uint32_t>(texts[kind].size() + 1);
        }
    }
};

// The bytes of an entry's value field of an "II" file, as stored.
std::string valueFieldText(const savetest::SavedEntry& e) {
    std::string text;
    for (uint32_t i = 0; i < e.count; ++i) text += static_cast<char>((e.value >> (8 * i)) & 0xFF);
    return text;
}

TEST(DirectoryWriter, AllTenTextsLieInTagOrderAtEvenOffsets) {
    Comments comments({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    PageArguments a;
    a.comments = &comments.table;
    const Written w = writePage(a);
    ASSERT_EQ(w.result, 1);
    const SavedDirectory d = firstDirectory(w);
    EXPECT_EQ(d.entries.size(), 24u);
    // Pairs of tag and index into the comment table. The tags ascend while the indexes do not, so
    // writing the texts in table order would fail here.
    const std::vector<std::pair<uint16_t, int>> order = {{269, 7}, {270, 3}, {271, 5}, {272, 6}, {285, 8},
                                                         {305, 9}, {306, 2}, {315, 0}, {316, 4}, {33432, 1}};
    // Texts start right behind the four-byte link. With 24 entries the link is at 298, so the
    // first text, kind 7, is expected at 302 and the next, after its ten bytes, at 312.
    uint32_t expectedAt = d.linkPosition + 4;
    for (const auto& [tag, kind] : order) {
        const savetest::SavedEntry* e = d.find(tag);
        ASSERT_NE(e, nullptr) << tag;
        EXPECT_EQ(e->type, 2);
        EXPECT_EQ(e->count, comments.table.length[kind]);
        if (e->count <= 4) {
            // Texts of up to four bytes with their zero lie in the entry itself.
            EXPECT_EQ(valueFieldText(*e), comments.texts[kind] + '\0') << tag;
            continue;
        }
        EXPECT_EQ(e->value, expectedAt) << tag;
        EXPECT_EQ(e->value % 2, 0u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.file.data() + e->value)), comments.texts[kind]);
        // Rounds up to an even length: 5 bytes take 6, 8 take 8. Texts held in their entries skip
        // this step, as they use no space in the value area.
        expectedAt += (e->count + 1) & ~1u;
    }
    EXPECT_EQ(d.value(282), expectedAt);
    std::vector<uint16_t> tags = savetest::tagsOf(d);
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
}

TEST(DirectoryWriter, AnOddTextIsPaddedWithAZeroOfItsOwn) {
    // Five bytes with no terminating zero behind them: only those five are read.
    const char text[] = {'a', 'b', 'c', 'd', 'e', 'X', 'X', 'X'};
    const char shortText[] = {'x', 'y', 'z'};
    CommentTable table{};
    table.text[3] = text;
    table.length[3] = 5;
    table.text[0] = shortText;
    table.length[0] = 3;
    PageArguments a;
    a.comments = &table;
    const Written w = writePage(a);
    ASSERT_EQ(w.result, 1);
    const SavedDirectory d = firstDirectory(w);
    const uint32_t description = d.value(270);
    EXPECT_EQ(d.find(270)->count, 5u);
    EXPECT_EQ(Bytes(w.file.begin() + description, w.file.begin() + description + 6), (Bytes{'a', 'b', 'c', 'd', 'e', 0}));
    // Three bytes go into the entry, the rest of its value field zero.
    EXPECT_EQ(d.find(315)->count, 3u);
    // The first character is the lowest byte in 'I' order: 'x' is 0x78, 'y' 0x79 and 'z' 0x7A,
    // with a zero on top.
    EXPECT_EQ(d.value(315), 0x007A7978u);
    EXPECT_EQ(d.value(282), description + 6);
}

TEST(DirectoryWriter, AppendedPageStartsAtTheOldEndWithoutHeader) {
    const Bytes prefix(101, 0xEE);  // an odd end: the directory goes there unaligned
    PageArguments a;
    const Written w = writePage(a, prefix);
    ASSERT_EQ(w.result, 1);
    EXPECT_EQ(w.file[100], 0xEE);
    const SavedDirectory d = savetest::directoryAt(w.file, 101, 'I');
    EXPECT_EQ(d.entries.size(), 14u);
    // Offsets count from the start of the file, not of the page: 101 + 2 + 168 + 4 = 275, odd like
    // the directory's own position.
    EXPECT_EQ(d.value(282), 101u + 2 + 14 * 12 + 4);
}

TEST(DirectoryWriter, BigEndianFilesGetBigEndianPages) {
    Comments comments({3});
    PageArguments a;
    a.bits = 8;
    a.palette[3] = 0x12;  // red of entry 1
    a.comments = &comments.table;
    a.byteOrder = 'M';
    a.byteCounts = {100, 60};
    a.width = 70000;
    // The prefix stands in for an existing big-endian header of eight bytes, so the page is
    // appended at 8. The description text and the colour map bring the entries to 16.
    const Written w = writePage(a, Bytes{'M', 'M', 0, 42, 0, 0, 0, 0});
    ASSERT_EQ(w.result, 1);
    const SavedDirectory d = savetest::directoryAt(w.file, 8, 'M');
    ASSERT_EQ(d.entries.size(), 16u);
    EXPECT_EQ(d.value(256), 70000u);
    EXPECT_EQ(d.value(257), 20u);
    EXPECT_EQ(d.value(258), 8u);
    EXPECT_EQ(d.value(262), 3u);
    const uint32_t r = d.value(282);
    EXPECT_EQ(u32At(w.file, r, 'M'), 300u);
    EXPECT_EQ(u16At(w.file, d.value(320) + 2, 'M'), 0x1200u);
    const uint32_t offsets = d.value(273);
    // The second strip starts 100 bytes after the first, the size of the first strip. Reading both
    // tables as 'M' shows that the values outside the entries are swapped as well.
    EXPECT_EQ(u32At(w.file, offsets + 4, 'M'), u32At(w.file, offsets, 'M') + 100);
    EXPECT_EQ(u32At(w.file, d.value(279) + 4, 'M'), 60u);
}

// Every way out of a failing kernel call: the right result, and nothing left allocated.
TEST(DirectoryWriter, FailingCallsGiveTheirResultsAndLeakNothing) {
    struct Fault {
        const char* name;
        KrnCall kind;
        int32_t nth;
        bool shortTransfer;
        int32_t expected;
        bool nothingWritten;
    };
    // The write numbers follow the file's layout and hold only for this page: 8 bits gives it a
    // colour map, the comment a text, and the default twenty strips both tables. A change to the
    // number or order of writes in writeDirectory means renumbering these rows.
    const Fault faults[] = {
        {"EntryBuffer", KrnCall::alloc, 1, false, -1, true},
        {"ColourMapBuffer", KrnCall::alloc, 2, false, -1, true},
        {"PositionQuery", KrnCall::seek, 1, false, -4, true},
        {"Header", KrnCall::write, 1, false, -5, true},
        {"Entries", KrnCall::write, 2, true, -5, false},
        {"Text", KrnCall::write, 3, true, -5, false},
        {"Rationals", KrnCall::write, 4, true, -5, false},
        {"ColourMap", KrnCall::write, 5, true, -5, false},
        {"StripOffsets", KrnCall::write, 6, true, -5, false},
        {"StripByteCounts", KrnCall::write, 7, true, -5, false},
    };
    Comments comments({5});  // eight bytes: a text of the value area, of even length
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        PageArguments a;
        a.bits = 8;
        a.comments = &comments.table;
        const int64_t blocks = krnTestAccount().liveBlocks;
        krnTestReset();
        // The test's own open and seek come first.
        const int32_t nth = fault.kind == KrnCall::open ? fault.nth : fault.kind == KrnCall::seek ? fault.nth + 1 : fault.nth;
        if (fault.shortTransfer) {
            // Moves a single byte of the chosen write, so a partial transfer has to be reported as
            // -5 just like a failed one. The header case uses a full failure instead, because it
            // expects an empty file.
            krnTestShortTransfer(fault.kind, nth, 1, false);
        } else {
            krnTestFailCall(fault.kind, nth, false);
        }
        const Written w = writePage(a);
        krnTestReset();
        EXPECT_EQ(w.result, fault.expected);
        if (fault.nothingWritten) {
            EXPECT_TRUE(w.file.empty());
        }
        EXPECT_EQ(krnTestAccount().liveBlocks, blocks);
        // Compared with zero rather than an earlier count, so a handle left open by a test before
        // this one in the same process would fail here too.
        EXPECT_EQ(krnTestAccount().openHandles, 0);
    }
}

}  // namespace
