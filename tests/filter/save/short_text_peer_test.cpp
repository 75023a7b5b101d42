// Comment texts of every length, short ones (at most four bytes with their zero) included: what
// fltSave writes reads the same in libtiff and through fltComment, in new files and in pages
// appended to big-endian files; what libtiff writes reads the same through fltComment.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>

#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/libtiff_reader.h"
#include "support/test_host.h"

namespace {

// Kinds 0 to 5 and their tags; each gets a text of another length.
constexpr uint32_t kindTags[] = {TIFFTAG_ARTIST, TIFFTAG_COPYRIGHT, TIFFTAG_DATETIME,
                                 TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_HOSTCOMPUTER, TIFFTAG_MAKE};
const std::string kindTexts[] = {"", "a", "ab", "abc", "abcd", "abcdefgh"};

int32_t tiffFormat(const char*, int32_t* formatCode) {
    *formatCode = 3;
    return 1;
}

// fltComment's text of kind on page, with the result it answered.
std::pair<int32_t, std::string> commentOf(const std::string& path, int32_t kind, int32_t page) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    CommentBlock request;
    std::memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.kind = kind;
    request.textBuffer = buffer;
    request.textBufferSize = sizeof buffer;
    request.pageNumber = page;
    request.formatQuery = tiffFormat;
    const int32_t result = fltComment(&request);
    return {result, std::string(buffer, static_cast<size_t>(std::clamp(result, 0, 64)))};
}

void expectTextsEverywhere(const std::string& path, int32_t page) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    ASSERT_TRUE(TIFFSetDirectory(tif, static_cast<tdir_t>(page - 1)));
    for (int32_t kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const char* text = testsupport::libtiffText(tif, kindTags[kind]);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, kindTexts[kind].c_str());
        const auto [result, copied] = commentOf(path, kind, page);
        EXPECT_EQ(result, static_cast<int32_t>(kindTexts[kind].size() + 1));
        EXPECT_EQ(copied, kindTexts[kind] + '\0');
    }
    TIFFClose(tif);
}

TEST(ShortTextPeer, SavedTextsOfEveryLengthReadTheSameInLibtiff) {
    TIFFSetWarningHandler(nullptr);
    CommentTable comments{};
    for (int32_t kind = 0; kind < 6; ++kind) {
        comments.text[kind] = kindTexts[kind].c_str();
        comments.length[kind] = static_cast<uint32_t>(kindTexts[kind].size() + 1);
    }
    testhost::RowSource host;
    testhost::fillHostImage(&host, 9, 4, 8, 3);

    const std::string fresh = testhost::savePath("short_texts.tif");
    std::remove(fresh.c_str());
    SaveBlock request = testhost::saveRequest(&host, fresh, 8, 0, &comments);
    ASSERT_EQ(fltSave(&request), 1);
    expectTextsEverywhere(fresh, 1);

    // A page appended to a big-endian file is written in its byte order.
    const std::string bigEndian = testhost::savePath("short_texts_mm.tif");
    TIFF* tif = TIFFOpen(bigEndian.c_str(), "wb");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    uint8_t row[2] = {1, 2};
    ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
    TIFFClose(tif);
    request = testhost::saveRequest(&host, bigEndian, 8, 0, &comments);
    request.flags = saveFlagAppend;
    ASSERT_EQ(fltSave(&request), 1);
    expectTextsEverywhere(bigEndian, 2);
}

TEST(ShortTextPeer, LibtiffsTextsReadThroughFltComment) {
    for (const char* mode : {"wl", "wb"}) {
        SCOPED_TRACE(mode);
        const std::string path = testhost::savePath(std::string("libtiff_texts_") + mode + ".tif");
        TIFF* tif = TIFFOpen(path.c_str(), mode);
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        for (int32_t kind = 0; kind < 6; ++kind) TIFFSetField(tif, kindTags[kind], kindTexts[kind].c_str());
        uint8_t row[2] = {1, 2};
        ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
        TIFFClose(tif);
        expectTextsEverywhere(path, 1);
    }
}

}  // namespace
