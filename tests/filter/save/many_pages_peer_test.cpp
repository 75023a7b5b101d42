// A file built page by page with appends in mixed compressions stays whole: libtiff reads every page,
// the filter describes and loads every page, and each page's text comes back through fltComment.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>

#include "support/libtiff_reader.h"
#include "support/test_host.h"

namespace {

// One way of saving a page. bits and formatCode go into the save request; compression is the value
// libtiff must then find in that page's directory.
struct PageWay {
    int32_t bits;
    int32_t formatCode;
    uint16_t compression;
};

// Pages take these in turn by (page - 1) % 7: page 1 is uncompressed, page 2 is LZW, page 8 is
// uncompressed again and page 100 (99 % 7 = 1) is LZW. The save and the check below must use the
// same index.
constexpr PageWay ways[] = {{8, 0, COMPRESSION_NONE},
                            {24, saveFormatLzw, COMPRESSION_LZW},
                            {1, saveFormatModifiedHuffman, COMPRESSION_CCITTRLE},
                            {1, saveFormatGroup3OneD, COMPRESSION_CCITTFAX3},
                            {4, saveFormatLzw, COMPRESSION_LZW},
                            {1, saveFormatGroup3TwoD, COMPRESSION_CCITTFAX3},
                            {1, saveFormatGroup4, COMPRESSION_CCITTFAX4}};
constexpr int pageCount = 100;

// Tells fltComment that the file is a TIFF, whatever name it is asked about.
int32_t PXTIF_CALL formatQueryTiff(const char*, int32_t* formatCode) {
    *formatCode = tiffFormatCode;
    return 1;
}

TEST(ManyPages, HundredAppendedPagesOfMixedCompressionsReadEverywhere) {
    const std::string path = testhost::savePath("hundred-pages.tif");
    std::remove(path.c_str());
    std::vector<std::string> texts;
    for (int page = 1; page <= pageCount; ++page) {
        const PageWay& way = ways[(page - 1) % std::size(ways)];
        testhost::RowSource host;
        // The width runs from 41 to 140 and differs on each page, so the width check below also
        // proves that the pages are in order. Heights cycle through 3 to 7.
        testhost::fillHostImage(&host, 40 + page, 3 + page % 5, way.bits, static_cast<uint32_t>(page));
        texts.push_back("page " + std::to_string(page) + " of the hundred");
        CommentTable comments{};
        // The pointer is taken afresh for each page because a later push_back can move the
        // strings.
        comments.text[3] = texts.back().c_str();
        // The length counts the terminating zero: "page 1 of the hundred" has 21 characters and
        // gives 22. fltComment returns the same count below.
        comments.length[3] = static_cast<uint32_t>(texts.back().size() + 1);
        testhost::SaveRun run;
        run.request = testhost::saveRequest(&host, path, way.bits, way.formatCode, &comments);
        // Page 1 starts the file; each later number is one past the pages present, which makes the
        // save an append.
        run.request.pageNumber = page;
        ASSERT_EQ(fltSave(&run.request), 1) << "page " << page;
    }

    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), pageCount);
    for (int page = 1; page <= pageCount; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        // libtiff numbers directories from 0, the filter numbers pages from 1.
        ASSERT_EQ(TIFFSetDirectory(tif, static_cast<tdir_t>(page - 1)), 1);
        const testsupport::LibtiffFields written = testsupport::libtiffFields(tif, testsupport::LibtiffFieldsRead::asWritten);
        EXPECT_EQ(written.width, static_cast<uint32_t>(40 + page));
        EXPECT_EQ(written.compression, ways[(page - 1) % std::size(ways)].compression);
        EXPECT_STREQ(testsupport::libtiffText(tif, TIFFTAG_IMAGEDESCRIPTION), texts[static_cast<size_t>(page - 1)].c_str());
        // A size of -1 asks libtiff for the whole strip, so the buffer must hold a full one.
        std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            EXPECT_GT(TIFFReadEncodedStrip(tif, s, strip.data(), -1), 0) << "strip " << s;
        }

        int32_t described = 0;
        const ImageInfo info = testhost::infoOf(path, page, &described);
        EXPECT_EQ(described, 1);
        EXPECT_EQ(info.describedPage, page);
        int32_t loaded = 0;
        testhost::loadedRows(path, page, info.bitsPerPixel, &loaded);
        EXPECT_EQ(loaded, 1);

        char text[64] = {};
        CommentBlock request{};
        request.fileName = path.c_str();
        // Kind 3 reads back the text that was saved from slot 3 of the comment table.
        request.kind = 3;
        request.textBuffer = text;
        request.textBufferSize = sizeof text;
        request.pageNumber = page;
        request.formatQuery = formatQueryTiff;
        EXPECT_EQ(fltComment(&request), static_cast<int32_t>(texts[static_cast<size_t>(page - 1)].size() + 1));
        EXPECT_STREQ(text, texts[static_cast<size_t>(page - 1)].c_str());
    }
    TIFFClose(tif);
}

}  // namespace
