/*
 * Builds small TIFF files in memory, asks fltInfo to describe one page of each, and checks both
 * the answer and what stayed untouched in the host's record. A case fills the builder, describe
 * opens the bytes and makes the call on a record prefilled with a known byte, and the checks then
 * tell written fields from unwritten ones. FltInfo also holds the refusals that still write the
 * format code; FltInfoRefusal holds those that leave even that alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pxtif/filter.h"
#include "support/tiff_test_files.h"

namespace {

using tifftest::Bytes;
using tifftest::OpenFile;
using testsupport::TiffBuilder;

// Equals four of the 0xA5 bytes that hostRecord fills in, so a 32-bit field that still reads this
// value was not written.
constexpr uint32_t hostMark = 0xA5A5A5A5;

// The name is set after the fill because it is compared as a C string: without its terminator,
// EXPECT_STREQ would run on through the 0xA5 bytes.
ImageInfo hostRecord() {
    ImageInfo info;
    std::memset(&info, 0xA5, sizeof info);
    std::strcpy(info.compressionName, "host");
    return info;
}

struct InfoCall {
    int32_t result;
    ImageInfo info;
};

// The request is filled with 0x5A, unlike the record's 0xA5, so fields not set here hold junk
// instead of convenient zeros. Its info pointer leads into the local call and must not outlive
// this function.
InfoCall describe(const Bytes& bytes, int32_t pageNumber) {
    OpenFile file(bytes);
    InfoCall call{0, hostRecord()};
    InfoBlock request;
    std::memset(&request, 0x5A, sizeof request);
    request.fileHandle = file.handle();
    request.info = &call.info;
    request.pageNumber = pageNumber;
    call.result = fltInfo(&request);
    // The host's handle stays open for the host.
    EXPECT_EQ(krnSeek(file.handle(), 0, krnSeekSet), 0);
    return call;
}

void expectHostFieldsKept(const ImageInfo& info) {
    for (uint32_t field : info.hostAfterFormatCode) EXPECT_EQ(field, hostMark);
    EXPECT_EQ(info.hostAfterBitsPerPixel, hostMark);
}

struct InfoCase {
    const char* name;
    std::function<void(TiffBuilder&)> build;
    int32_t pageNumber;
    int32_t expected;
    std::function<void(const ImageInfo&)> check;
};

class FltInfo : public tifftest::KernelAccounted,
                public ::testing::WithParamInterface<std::tuple<InfoCase, char>> {};

TEST_P(FltInfo, Describes) {
    const auto& [c, byteOrder] = GetParam();
    TiffBuilder builder(byteOrder);
    c.build(builder);
    // Links to a directory in the last 64 bytes of a file are not followed, so without these zeros
    // the cases that ask for a later page could stop too early.
    builder.trailer(Bytes(64, 0));
    const InfoCall call = describe(builder.bytes(), c.pageNumber);
    ASSERT_EQ(call.result, c.expected);
    expectHostFieldsKept(call.info);
    if (c.check) c.check(call.info);
}

// Three pages of widths 10, 20 and 30, the second in LZW.
void threePages(TiffBuilder& b) {
    for (uint32_t i = 1; i <= 3; ++i) b.page().shorts(256, {10 * i}).shorts(257, {2}).shorts(259, {i == 2 ? 5u : 1u});
}

// Width and height are written as 32-bit values because some cases need 70000 or 0x7FFFFFFF, which
// a 16-bit entry cannot hold.
void page(TiffBuilder& b, uint32_t width, uint32_t height, uint32_t bits, uint32_t compression) {
    b.page().longs(256, {width}).longs(257, {height}).shorts(258, {bits}).shorts(259, {compression});
}

std::function<void(const ImageInfo&)> describedPageIs(int32_t pageNumber, int32_t width) {
    return [=](const ImageInfo& info) {
        EXPECT_EQ(info.describedPage, pageNumber);
        EXPECT_EQ(info.width, width);
    };
}

std::function<void(const ImageInfo&)> nameIs(const char* name) {
    return [=](const ImageInfo& info) { EXPECT_STREQ(info.compressionName, name); };
}

// For refusals that come after the first directory has decoded: the call returns 0, yet formatCode
// already holds 3, while the size, page and name keep the host's values.
std::function<void(const ImageInfo&)> onlyFormatCodeWritten() {
    return [](const ImageInfo& info) {
        EXPECT_EQ(info.formatCode, 3);
        EXPECT_EQ(uint32_t(info.width), hostMark);
        EXPECT_EQ(info.imageSize, hostMark);
        EXPECT_EQ(uint32_t(info.describedPage), hostMark);
        EXPECT_STREQ(info.compressionName, "host");
    };
}

// The size must fit 32 unsigned bits: 65535 pixels of 4 bytes by 16384 rows give 4294901760, which
// passes, and one more pixel per row gives exactly 2^32, which is refused. In
// LaterPageThatFailsGivesTheOneBefore the third page's XResolution points far past the end of the
// file, so page 2 is the answer.
const InfoCase infoCases[] = {
    {"PageZeroIsTheFirst", threePages, 0, 1, describedPageIs(1, 10)},
    {"PageOneIsTheFirst", threePages, 1, 1, describedPageIs(1, 10)},
    {"NegativePageIsTheFirst", threePages, -2, 1, describedPageIs(1, 10)},
    {"SecondPage", threePages, 2, 1, describedPageIs(2, 20)},
    {"PastTheEndGivesTheLast", threePages, 7, 1, describedPageIs(3, 30)},
    {"LoopToFirstAnswersTheLast", [](TiffBuilder& b) { threePages(b); b.linkToPage(0); }, 9, 1,
     describedPageIs(3, 30)},
    {"LaterPageThatFailsGivesTheOneBefore", [](TiffBuilder& b) { threePages(b); b.rawEntry(282, 5, 1, 0x7FFFFFF0); },
     3, 1, describedPageIs(2, 20)},

    {"UncompressedKeepsTheHostName", [](TiffBuilder& b) { page(b, 8, 8, 8, 1); }, 1, 1, nameIs("host")},
    {"ModifiedHuffmanName", [](TiffBuilder& b) { page(b, 8, 8, 1, 2); }, 1, 1, nameIs("CCITT")},
    {"Group3Name", [](TiffBuilder& b) { page(b, 8, 8, 1, 3); }, 1, 1, nameIs("CCITT Group 3 Fax")},
    {"Group4Name", [](TiffBuilder& b) { page(b, 8, 8, 1, 4); }, 1, 1, nameIs("CCITT Group 4 Fax")},
    {"LzwName", [](TiffBuilder& b) { page(b, 8, 8, 8, 5); }, 1, 1, nameIs("LZW")},
    {"PackBitsName", [](TiffBuilder& b) { page(b, 8, 8, 8, 32773); }, 1, 1, nameIs("Run Length")},
    {"CompressionSevenIsRefused", [](TiffBuilder& b) { page(b, 8, 8, 8, 7); }, 1, 0, onlyFormatCodeWritten()},
    {"ImageSizeTooLargeIsRefused", [](TiffBuilder& b) { page(b, 70000, 70000, 24, 1); }, 1, 0,
     onlyFormatCodeWritten()},
    {"ImageSizePastSixtyFourBitsIsRefused", [](TiffBuilder& b) { page(b, 0x7FFFFFFF, 0x7FFFFFFF, 65535, 1); }, 1, 0,
     onlyFormatCodeWritten()},

    // Without ImageLength the size would be negative: no size to report.
    {"PageWithoutHeightIsRefused", [](TiffBuilder& b) { b.page().shorts(256, {9}); }, 1, 0, onlyFormatCodeWritten()},
    {"BilevelImageSize", [](TiffBuilder& b) { page(b, 10, 3, 1, 1); }, 1, 1,
     [](const ImageInfo& info) {
         // Rows are padded to 4 bytes: 10 pixels of 1 bit need 2 bytes, stored as 4, times 3 rows.
         EXPECT_EQ(info.imageSize, 12u);
         EXPECT_EQ(info.bitsPerPixel, 1);
         EXPECT_EQ(info.lowDepth, 1u);
     }},
    {"RgbImageSize",
     [](TiffBuilder& b) { b.page().shorts(256, {3}).shorts(257, {2}).shorts(258, {8, 8, 8}).shorts(277, {3}); }, 1,
     1, [](const ImageInfo& info) {
         // Three pixels of 24 bits take 9 bytes, padded to 12, times 2 rows.
         EXPECT_EQ(info.imageSize, 24u);
         EXPECT_EQ(info.bitsPerPixel, 24);
         EXPECT_EQ(info.lowDepth, 0u);
     }},
    {"ImageSizeAboveTheSignedRange", [](TiffBuilder& b) { page(b, 65535, 16384, 32, 1); }, 1, 1,
     [](const ImageInfo& info) { EXPECT_EQ(info.imageSize, 4294901760u); }},
    {"ImageSizeOfExactlyFourGigabytesIsRefused", [](TiffBuilder& b) { page(b, 65536, 16384, 32, 1); }, 1, 0,
     onlyFormatCodeWritten()},
    {"SixteenBitsAreLowDepth",
     [](TiffBuilder& b) { b.page().shorts(256, {4}).shorts(257, {4}).shorts(258, {5, 5, 5}).shorts(277, {3}); }, 1, 1,
     [](const ImageInfo& info) {
         // Three samples of 5 bits make 15, reported as 16. A row of 4 such pixels takes 8 bytes,
         // so 4 rows take 32.
         EXPECT_EQ(info.bitsPerPixel, 16);
         EXPECT_EQ(info.lowDepth, 1u);
         EXPECT_EQ(info.imageSize, 32u);
     }},
    {"ResolutionAndOrientation",
     [](TiffBuilder& b) {
         page(b, 4, 4, 8, 1);
         b.shorts(274, {3}).rational(282, 118, 1).rational(283, 59, 1).shorts(290, {2}).shorts(296, {3});
     },
     1, 1, [](const ImageInfo& info) {
         EXPECT_EQ(info.formatCode, 3);
         EXPECT_EQ(info.width, 4);
         EXPECT_EQ(info.height, 4);
         EXPECT_EQ(info.viewPerspective, 2u);
         // ResolutionUnit 3 means centimetres, while the record holds dots per inch: 118 × 2.54 =
         // 299.72 is rounded to 300, and 59 × 2.54 = 149.86 to 150.
         EXPECT_EQ(info.xResolution, 300u);
         EXPECT_EQ(info.yResolution, 150u);
         EXPECT_EQ(info.grayResponseUnit, 2u);
         EXPECT_EQ(info.describedPage, 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, FltInfo,
                         ::testing::Combine(::testing::ValuesIn(infoCases), ::testing::Values('I', 'M')),
                         tifftest::caseInByteOrder<InfoCase>);

class FltInfoRefusal : public tifftest::KernelAccounted, public ::testing::WithParamInterface<Bytes> {};

TEST_P(FltInfoRefusal, LeavesTheRecordAlone) {
    const InfoCall call = describe(GetParam(), 1);
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(uint32_t(call.info.formatCode), hostMark);
    EXPECT_EQ(uint32_t(call.info.width), hostMark);
}

// Compression 6 makes the directory itself fail to decode, so nothing is written. Compression 7 in
// infoCases differs: that page decodes, the format code is written, and only then is it refused.
Bytes firstPageFails() {
    TiffBuilder b('I');
    b.page().shorts(256, {8}).shorts(259, {6});
    return b.bytes();
}

INSTANTIATE_TEST_SUITE_P(Cases, FltInfoRefusal,
                         ::testing::Values(Bytes{'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, Bytes{'P', 'K', 3, 4},
                                           Bytes{}, firstPageFails()));

}  // namespace
