// What fltSave writes, read by libtiff: every depth and compression the filter saves, new files and
// pages appended to files libtiff wrote in either byte order.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "support/libtiff_reader.h"

namespace {

using testhost::RowSource;
using Rows = std::vector<std::vector<uint8_t>>;

// Requests with this format code are expected to come out as libtiff's compression 1.
constexpr int32_t uncompressed = 0;

// Decides for both comparison helpers whether rows are inverted and trimmed to the width. Bilevel
// LZW pages stay out, because the table expects them with photometric 1, the host's own polarity.
// A further run-coded format must be added here, or its rows would be compared uninverted.
bool codedAsRuns(int32_t formatCode) {
    return formatCode == saveFormatModifiedHuffman || formatCode == saveFormatGroup3OneD ||
           formatCode == saveFormatGroup3TwoD || formatCode == saveFormatGroup4;
}

// tiffinfo -D reads every directory and decodes every strip; what it says on standard error. Fax
// pages carry both T4Options and T6Options, and libtiff names the one its codec does not use an
// unknown field; that note is expected and left out.
std::string tiffinfoComplaints(const std::string& path) {
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output alone is discarded. The other way round both would be lost and each file
    // would seem free of complaints. The path stands in single quotes, so it must not contain one.
    const std::string command = "tiffinfo -D '" + path + "' 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // A text that is not empty makes the callers' comparison with "" fail, so a check that never
    // ran cannot pass.
    if (pipe == nullptr) return "tiffinfo did not run";
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        const std::string line = buffer;
        const bool otherOptionWord = line.find("Unknown field with tag 292 (0x124)") != std::string::npos ||
                                     line.find("Unknown field with tag 293 (0x125)") != std::string::npos;
        if (!otherOptionWord) said += line;
    }
    pclose(pipe);
    return said;
}

// The page libtiff reads at the directory it is on, row by row.
Rows libtiffRows(TIFF* tif) {
    bool whole = false;
    Rows rows = testsupport::libtiffScanlines(tif, testsupport::libtiffFields(tif).height, 0, &whole);
    // A page that could not be read to its end gives no rows at all, which never equals the filled
    // rows the tests expect.
    return whole ? rows : Rows{};
}

// What libtiff should read for the host's rows: bilevel pages coded as runs are stored white-is-
// zero, so the host's black-first bits come back inverted, and bits beyond the width are lost.
Rows expectedRows(const RowSource& host, int32_t formatCode) {
    if (!codedAsRuns(formatCode)) return host.rows;
    Rows rows;
    for (const auto& row : host.rows) rows.push_back(testhost::significantBits(row, host.work.width, true));
    return rows;
}

// Clears the bits beyond the width in what libtiff read, so that they match expectedRows. A row
// 902 pixels wide fills 112 bytes and 6 bits, and the last two bits of its 113th byte are no
// pixels. No inversion is asked for here, since that is already done on the expected side.
Rows comparable(Rows rows, const RowSource& host, int32_t formatCode) {
    if (!codedAsRuns(formatCode)) return rows;
    for (auto& row : rows) row = testhost::significantBits(row, host.work.width);
    return rows;
}

// The first five fields describe the request, the last four the tags libtiff must find. Here bits
// counts a whole host pixel: 24 is expected as three samples of 8, while 16 stays one sample of
// 16. The name becomes part of both the test name and the file name, so it must be unique and made
// of letters, digits or underscores.
struct PeerCase {
    const char* name;
    int32_t width, height, bits, formatCode;
    uint16_t compression, photometric, samples, bitsPerSample;
};

class SavePeer : public testing::TestWithParam<PeerCase> {};

TEST_P(SavePeer, LibtiffReadsThePage) {
    const PeerCase& c = GetParam();
    RowSource host;
    if (c.bits == 1) {
        testhost::fillBilevelRuns(&host, c.width, c.height, 11);
    } else {
        testhost::fillHostImage(&host, c.width, c.height, c.bits, 11);
    }
    CommentTable comments{};
    const char artist[] = "A. Painter";
    comments.text[0] = artist;
    // The length counts the closing zero: 10 characters and the zero make 11. This works because
    // artist is an array; for a pointer sizeof would give the pointer's size.
    comments.length[0] = sizeof artist;
    const std::string path = testhost::savePath(std::string("peer_") + c.name + ".tif");
    testhost::SaveRun run;
    run.request = testhost::saveRequest(&host, path, c.bits, c.formatCode, &comments);
    ASSERT_EQ(fltSave(&run.request), 1);

    // Runs over the whole file before the single tags are looked at, so a strip that does not
    // decode is reported in tiffinfo's own words.
    EXPECT_EQ(tiffinfoComplaints(path), "");
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const testsupport::LibtiffFields written = testsupport::libtiffFields(tif, testsupport::LibtiffFieldsRead::asWritten);
    EXPECT_EQ(written.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(written.height, static_cast<uint32_t>(c.height));
    EXPECT_EQ(written.compression, c.compression);
    EXPECT_EQ(written.photometric, c.photometric);
    EXPECT_EQ(written.samples, c.samples);
    EXPECT_EQ(written.bitsPerSample, c.bitsPerSample);
    // The resolution is the same for every case and so is not in the table. 300 has an exact float
    // value, which allows a plain comparison.
    EXPECT_EQ(written.xResolution, 300.0f);
    EXPECT_STREQ(testsupport::libtiffText(tif, TIFFTAG_ARTIST), artist);
    EXPECT_EQ(comparable(libtiffRows(tif), host, c.formatCode), expectedRows(host, c.formatCode));
    TIFFClose(tif);
}

// Several sizes end a row inside a byte: 1003 bilevel pixels leave 3 bits in the last one, and 333
// pixels of 4 bits end on half a byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavePeer,
    testing::Values(PeerCase{"Bilevel", 1003, 40, 1, uncompressed, 1, 1, 1, 1},
                    PeerCase{"FourBits", 333, 100, 4, uncompressed, 1, 3, 1, 4},
                    PeerCase{"EightBits", 120, 130, 8, uncompressed, 1, 3, 1, 8},
                    PeerCase{"SixteenBits", 70, 90, 16, uncompressed, 1, 2, 1, 16},
                    PeerCase{"TwentyFourBits", 3000, 5, 24, uncompressed, 1, 2, 3, 8},
                    PeerCase{"LzwBilevel", 1003, 40, 1, saveFormatLzw, 5, 1, 1, 1},
                    PeerCase{"LzwFourBits", 333, 100, 4, saveFormatLzw, 5, 3, 1, 4},
                    PeerCase{"LzwEightBitsOfNoise", 256, 256, 8, saveFormatLzw, 5, 3, 1, 8},
                    PeerCase{"LzwTwentyFourBits", 301, 77, 24, saveFormatLzw, 5, 2, 3, 8},
                    PeerCase{"ModifiedHuffman", 7000, 30, 1, saveFormatModifiedHuffman, 2, 0, 1, 1},
                    PeerCase{"ModifiedHuffmanOneRow", 1728, 1, 1, saveFormatModifiedHuffman, 2, 0, 1, 1},
                    PeerCase{"Group3OneD", 1728, 30, 1, saveFormatGroup3OneD, 3, 0, 1, 1},
                    PeerCase{"Group3TwoD", 1728, 30, 1, saveFormatGroup3TwoD, 3, 0, 1, 1},
                    PeerCase{"Group4", 2000, 30, 1, saveFormatGroup4, 4, 0, 1, 1},
                    // Widths, heights and rows per strip beyond 16 bits are stored as LONG.
                    PeerCase{"WiderThanSixteenBits", 70000, 3, 1, uncompressed, 1, 1, 1, 1},
                    PeerCase{"LzwTallerThanSixteenBits", 9, 70000, 1, saveFormatLzw, 5, 1, 1, 1},
                    PeerCase{"ModifiedHuffmanWiderThanSixteenBits", 70000, 2, 1, saveFormatModifiedHuffman, 2, 0, 1, 1}),
    [](const testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

// Two 8-bit grey pages written by libtiff, in "II" or "MM" order.
std::string libtiffFile(const std::string& name, bool bigEndian, Rows* pixels) {
    const std::string path = testhost::savePath(name);
    // The letter after "w" fixes the byte order whatever the machine's own is.
    TIFF* tif = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
    pixels->assign(6, std::vector<uint8_t>(10));
    // The largest value is 5 * 40 + 9 = 209, so nothing wraps in a byte and no two pixels are
    // equal; a swapped row or column would show.
    for (size_t y = 0; y < pixels->size(); ++y)
        for (size_t x = 0; x < 10; ++x) (*pixels)[y][x] = static_cast<uint8_t>(y * 40 + x);
    for (int page = 0; page < 2; ++page) {
        // TIFFWriteDirectory starts the next page with an empty directory, so the tags are set
        // again for each page, and before its first scanline.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 10);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 6);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, page == 0 ? COMPRESSION_NONE : COMPRESSION_LZW);
        for (uint32_t y = 0; y < 6; ++y) TIFFWriteScanline(tif, (*pixels)[y].data(), y, 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return path;
}

TEST(SavePeerAppend, PagesAddedToLibtiffFilesReadInLibtiff) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        Rows pixels;
        const std::string path = libtiffFile(bigEndian ? "peer_append_mm.tif" : "peer_append_ii.tif", bigEndian, &pixels);
        // Read together with depths by index: the two fax formats go with depth 1.
        const int32_t formats[] = {uncompressed, saveFormatLzw, saveFormatModifiedHuffman, saveFormatGroup3TwoD};
        const int32_t depths[] = {8, 24, 1, 1};
        std::vector<RowSource> hosts(4);
        for (int i = 0; i < 4; ++i) {
            if (depths[i] == 1) {
                testhost::fillBilevelRuns(&hosts[i], 900 + i, 9, static_cast<uint32_t>(i + 3));
            } else {
                testhost::fillHostImage(&hosts[i], 50 + i, 9, depths[i], static_cast<uint32_t>(i + 3));
            }
            // The saves build on one another, so a failed one ends the test: the pages after it
            // would lie at other indexes. The last argument runs from 3 to 6, following the two
            // pages already there.
            ASSERT_EQ(testhost::saveImage(&hosts[i], path, depths[i], formats[i], 3 + i).result, 1) << i;
        }
        EXPECT_EQ(tiffinfoComplaints(path), "");
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        // Appending must keep the byte order the file began with.
        EXPECT_EQ(TIFFIsBigEndian(tif), bigEndian ? 1 : 0);
        EXPECT_EQ(TIFFNumberOfDirectories(tif), 6);
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(TIFFSetDirectory(tif, static_cast<tdir_t>(page)), 1);
            EXPECT_EQ(libtiffRows(tif), pixels);
        }
        for (int i = 0; i < 4; ++i) {
            // libtiff counts directories from 0, so the first appended page is directory 2.
            ASSERT_EQ(TIFFSetDirectory(tif, static_cast<tdir_t>(2 + i)), 1);
            EXPECT_EQ(comparable(libtiffRows(tif), hosts[i], formats[i]), expectedRows(hosts[i], formats[i])) << i;
        }
        TIFFClose(tif);
        // The filter reads the same pages.
        EXPECT_EQ(testhost::loadedRows(path, 2, 8), pixels);
        // loadedRows counts pages from 1: page 4 is the second appended one, hosts[1], with 24
        // bits and LZW.
        EXPECT_EQ(testhost::loadedRows(path, 4, 24), hosts[1].rows);
    }
}

}  // namespace
