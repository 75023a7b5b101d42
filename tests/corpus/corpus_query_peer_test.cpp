// The queries against libtiff's reading of the well-formed corpus files: page count, and for each
// page the width, height and compression. Bits per pixel are not compared: the filter derives them
// by its own rule (a sum of the sample depths, 16 for 5-5-5, 1 for every fax page), which differs
// from libtiff's per-sample depth on purpose.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <climits>
#include <cstring>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"
#include "support/libtiff_reader.h"
#include "support/tiff_builder.h"

namespace {

struct PeerPage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t compression = 1;
};

std::vector<PeerPage> peerPages(const std::string& path) {
    std::vector<PeerPage> pages;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return pages;
    do {
        const testsupport::LibtiffFields fields = testsupport::libtiffFields(tif);
        pages.push_back(PeerPage{fields.width, fields.height, fields.compression});
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

// The filter's name of a compression it describes, "" for uncompressed (the host's text is kept),
// null for one it refuses.
const char* nameOf(uint16_t compression) {
    switch (compression) {
        case 1: return "";
        case 2: return "CCITT";
        case 3: return "CCITT Group 3 Fax";
        case 4: return "CCITT Group 4 Fax";
        case 5: return "LZW";
        case 32773: return "Run Length";
        default: return nullptr;
    }
}

TEST(CorpusPeer, PagesAgreeWithLibtiff) {
    const std::vector<std::string> files = testsupport::corpusFiles("real");
    if (files.empty()) GTEST_SKIP() << "corpus folder absent: " << PXTIF_CORPUS_DIR << "/real";
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::vector<PeerPage> peer = peerPages(path);
        ASSERT_FALSE(peer.empty());
        const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
        ASSERT_GE(handle, 0);
        for (size_t i = 0; i < peer.size(); ++i) {
            ImageInfo info;
            std::memset(&info, 0, sizeof info);
            InfoBlock request{};
            request.fileHandle = handle;
            request.info = &info;
            request.pageNumber = int32_t(i + 1);
            const int32_t result = fltInfo(&request);
            const char* name = nameOf(peer[i].compression);
            if (name == nullptr) {
                EXPECT_EQ(result, 0) << "page " << i + 1 << " of compression " << peer[i].compression;
                continue;
            }
            ASSERT_EQ(result, 1) << "page " << i + 1;
            EXPECT_EQ(info.describedPage, int32_t(i + 1));
            EXPECT_EQ(uint32_t(info.width), peer[i].width);
            EXPECT_EQ(uint32_t(info.height), peer[i].height);
            EXPECT_STREQ(info.compressionName, name);
        }
        // One past the last page describes the last page.
        ImageInfo info;
        InfoBlock request{};
        request.fileHandle = handle;
        request.info = &info;
        request.pageNumber = INT32_MAX;
        if (fltInfo(&request) == 1) {
            EXPECT_EQ(info.describedPage, int32_t(peer.size()));
        }
        krnClose(handle);
    }
}

}  // namespace
