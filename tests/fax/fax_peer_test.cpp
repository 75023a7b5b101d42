// The fax codec against libtiff: pages libtiff codes (every Group 3 and Group 4 variant it writes,
// and the corpus's files from other writers) decode to the pixels libtiff decodes, and what faxSave
// writes, wrapped in a TIFF, decodes in libtiff to the page that was saved.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>

#include "support/fax_fixtures.h"
#include "support/libtiff_reader.h"

namespace {

using namespace faxtest;

// Checks the fax codec against libtiff in both directions. For reading, a file written by libtiff
// or taken from the corpus goes through readWithLibtiff, which fills a LibtiffPage with its tags,
// strip tables and pixels; loadLikeTheFilter turns those tags into a LoadSetup, decodes the same
// strips, and the pixels are compared. For writing, LibtiffReadsFax wraps the output of savePage
// in a TIFF and has libtiff decode it. Tests that need every row check readWhole, while the corpus
// test goes by rowsRead.
struct LibtiffPage {
    bool opened = false;
    bool readWhole = false;
    int32_t rowsRead = 0;  // rows libtiff decoded before it gave up
    uint32_t width = 0, height = 0, rowsPerStrip = 0, t4Options = 0;
    uint16_t compression = 0, photometric = 0, fillOrder = 1;
    std::vector<uint32_t> offsets, counts;
    Page pixels;
};

// The handlers are global to the process. With null handlers libtiff prints nothing, and errors
// show only in what its calls return.
void quietLibtiff() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

// A file that cannot be opened gives the default record with opened false. A damaged one gives its
// tags and the rows decoded before the error.
LibtiffPage readWithLibtiff(const std::string& path) {
    quietLibtiff();
    LibtiffPage result;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return result;
    result.opened = true;
    const testsupport::LibtiffFields fields = testsupport::libtiffFields(tif);
    result.width = fields.width;
    result.height = fields.height;
    result.compression = fields.compression;
    result.photometric = fields.photometric;
    result.fillOrder = fields.fillOrder;
    result.rowsPerStrip = fields.rowsPerStrip;
    result.t4Options = fields.t4Options;
    result.offsets = fields.offsets;
    result.counts = fields.counts;
    // Sized for the full height before anything is decoded, so rows from rowsRead on hold no
    // decoded pixels and must not be compared.
    result.pixels = Page(int32_t(result.width), int32_t(result.height));
    const testsupport::LibtiffRows rows = testsupport::libtiffScanlines(tif, result.height, 0, &result.readWhole);
    for (size_t y = 0; y < rows.size(); ++y) {
        // The shorter of the two row lengths limits the copy, so neither buffer is overrun if they
        // differ.
        std::memcpy(result.pixels.row(int32_t(y)), rows[y].data(), std::min(rows[y].size(), size_t(result.pixels.rowBytes())));
    }
    result.rowsRead = int32_t(rows.size());
    TIFFClose(tif);
    return result;
}

// Whatever is not Group 4 is treated as Group 3, where bit 0 of the T4 options selects
// two-dimensional coding. Options 5 therefore give faxModeGroup3TwoD and options 4
// faxModeGroup3OneD; bit 2 only announces fill bits before the EOLs and does not affect the mode.
int32_t faxModeOf(const LibtiffPage& page) {
    if (page.compression == COMPRESSION_CCITTFAX4) return faxModeGroup4;
    return (page.t4Options & 1) ? faxModeGroup3TwoD : faxModeGroup3OneD;
}

LoadRun loadLikeTheFilter(const std::string& path, const LibtiffPage& page) {
    LoadSetup setup;
    setup.mode = faxModeOf(page);
    // Photometric 0 is white-is-zero and fill order 1 is most significant bit first; other values
    // set the matching flag. G3LsbFirst, with photometric 0 and fill order 2, gives faxTopDownRows
    // and faxReversedBits.
    setup.options = faxTopDownRows | (page.photometric != 0 ? faxNotWhiteIsZero : 0) |
                    (page.fillOrder != 1 ? faxReversedBits : 0);
    setup.rowWidth = int32_t(page.width);
    setup.height = int32_t(page.height);
    setup.rowsPerStrip = int32_t(page.rowsPerStrip);
    return loadFile(path, page.offsets, page.counts, setup);
}

struct LibtiffWriteCase {
    const char* name;
    uint16_t compression;
    // Used for Group 3 only; writeWithLibtiff does not set the tag for Group 4.
    uint32_t t4Options;
    uint16_t fillOrder;
    uint16_t photometric;
    // A value above the height puts the page in one strip. With 7 rows per strip, 100 rows make 15
    // strips, the last holding 2 rows.
    uint32_t rowsPerStrip;
    int32_t width;
    int32_t height;
    bool noise;
};

// The case name goes into the file name, so two cases with the same name would write to the same
// file.
std::string writeWithLibtiff(const Page& page, const LibtiffWriteCase& c) {
    quietLibtiff();
    const std::string path = testsupport::tempDirectory() + "/libtiff_" + c.name + ".tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    // The tag changes what the bits mean, not the bits: the page's bytes are written as they are,
    // and libtiff's scanlines return them the same way.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_FILLORDER, c.fillOrder);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
    // This tag belongs to the Group 3 codec, and libtiff accepts it only once the compression has
    // been set, so it has to come after that call.
    if (c.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, c.t4Options);
    std::vector<uint8_t> line(size_t(page.rowBytes()));
    for (int32_t y = 0; y < page.height; ++y) {
        // TIFFWriteScanline takes a writable buffer, while the page is const, so each row goes
        // through a copy.
        std::memcpy(line.data(), page.row(y), line.size());
        TIFFWriteScanline(tif, line.data(), uint32_t(y), 0);
    }
    // Closing writes out the last strip and the directory; before that the file cannot be read
    // back.
    TIFFClose(tif);
    return path;
}

void PrintTo(const LibtiffWriteCase& c, std::ostream* os) { *os << c.name; }

class FaxReadsLibtiff : public ::testing::TestWithParam<LibtiffWriteCase> {};

TEST_P(FaxReadsLibtiff, PixelsMatchLibtiffsDecoding) {
    const LibtiffWriteCase& c = GetParam();
    const Page page = c.noise ? noisePage(c.width, c.height, 3) : documentPage(c.width, c.height, 3);
    const std::string path = writeWithLibtiff(page, c);
    const LibtiffPage peer = readWithLibtiff(path);
    ASSERT_TRUE(peer.readWhole);
    // Compares libtiff with the source page first, so that a difference in the last check can only
    // come from our decoding.
    ASSERT_EQ(firstDifferentRow(peer.pixels, page), -1) << "libtiff itself";
    const LoadRun ours = loadLikeTheFilter(path, peer);
    ASSERT_EQ(ours.result, 1);
    EXPECT_EQ(firstDifferentRow(ours.page, peer.pixels), -1);
}

// T4 options 0, 1, 4 and 5 cover one- and two-dimensional coding, each without and with fill bits.
// The small strips matter because two-dimensional coding starts afresh in each strip, and widths
// such as 333, 1001 and 7 end inside a byte.
INSTANTIATE_TEST_SUITE_P(
    Variants, FaxReadsLibtiff,
    ::testing::Values(
        LibtiffWriteCase{"G3OneD", COMPRESSION_CCITTFAX3, 0, 1, 0, 1000, 1728, 200, false},
        LibtiffWriteCase{"G3OneDFill", COMPRESSION_CCITTFAX3, 4, 1, 0, 1000, 1728, 200, false},
        LibtiffWriteCase{"G3TwoD", COMPRESSION_CCITTFAX3, 1, 1, 0, 1000, 1728, 200, false},
        LibtiffWriteCase{"G3TwoDFill", COMPRESSION_CCITTFAX3, 5, 1, 0, 1000, 1728, 200, false},
        LibtiffWriteCase{"G3TwoDStrips", COMPRESSION_CCITTFAX3, 1, 1, 0, 7, 1728, 100, false},
        LibtiffWriteCase{"G3LsbFirst", COMPRESSION_CCITTFAX3, 1, 2, 0, 16, 1728, 100, false},
        LibtiffWriteCase{"G3Noise", COMPRESSION_CCITTFAX3, 1, 1, 0, 1000, 333, 40, true},
        LibtiffWriteCase{"G4", COMPRESSION_CCITTFAX4, 0, 1, 0, 1000, 1728, 200, false},
        LibtiffWriteCase{"G4Strips", COMPRESSION_CCITTFAX4, 0, 1, 0, 9, 2560, 100, false},
        LibtiffWriteCase{"G4LsbFirst", COMPRESSION_CCITTFAX4, 0, 2, 0, 1000, 1728, 100, false},
        LibtiffWriteCase{"G4BlackIsZero", COMPRESSION_CCITTFAX4, 0, 1, 1, 1000, 800, 60, false},
        LibtiffWriteCase{"G4Noise", COMPRESSION_CCITTFAX4, 0, 1, 0, 1000, 1001, 40, true},
        LibtiffWriteCase{"G4OnePixel", COMPRESSION_CCITTFAX4, 0, 1, 0, 1000, 1, 20, true},
        LibtiffWriteCase{"G4Seven", COMPRESSION_CCITTFAX4, 0, 1, 0, 1000, 7, 20, true},
        LibtiffWriteCase{"G3Wide", COMPRESSION_CCITTFAX3, 1, 1, 0, 1000, 65000, 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of other writers; libtiff's pixels are the reference.
class FaxReadsCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(FaxReadsCorpus, PixelsMatchLibtiffsDecoding) {
    if (testsupport::corpusDirectory().empty()) GTEST_SKIP() << "corpus absent";
    const std::string path = testsupport::corpusDirectory() + "/real/" + GetParam();
    if (!std::ifstream(path)) GTEST_SKIP() << path << " absent";
    const LibtiffPage peer = readWithLibtiff(path);
    // Only opening is required here, not readWhole, because libtiff may stop early on a damaged
    // file.
    ASSERT_TRUE(peer.opened);
    const LoadRun ours = loadLikeTheFilter(path, peer);
    // Comes before the skip below, so our load must succeed even where libtiff decodes no row.
    ASSERT_EQ(ours.result, 1);
    // Where libtiff gives up on a damaged file, the rows it did decode are compared.
    const int32_t compared = peer.rowsRead;
    if (compared == 0) GTEST_SKIP() << "libtiff decodes none of this page; only the result is checked";
    for (int32_t y = 0; y < compared; ++y) {
        // Compares whole bytes, so the unused bits at the end of a row have to agree as well.
        ASSERT_EQ(std::memcmp(ours.page.row(y), peer.pixels.row(y), size_t(ours.page.rowBytes())), 0) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FaxReadsCorpus,
                         ::testing::Values("fax4.tiff", "testfax4.tiff", "testfax3_bug54_1dnoEOL.tif",
                                           "testfax3_bug_513.tiff", "g4-fillorder-test.tif", "hopper_g4.tif",
                                           "imagemagick_group4.tiff", "seq_seq-1c-1b-fax3-lsb-71f6a21a.tiff"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // g4-fillorder-test.tif becomes g4_fillorder_test_tif. The cast
                                 // keeps a negative char away from isalnum, where it would be
                                 // undefined.
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// faxSave's strips, wrapped in a TIFF as the filter writes it, in libtiff.
struct SaveCase {
    // Used in the test name and in the name of the temporary file, so it has to be unique.
    const char* name;
    int32_t mode;
    bool reversed;
    int32_t width;
    int32_t height;
    bool noise;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class LibtiffReadsFax : public ::testing::TestWithParam<SaveCase> {};

// The saved bytes go in as a single strip. Nothing in them tells libtiff the mode or the bit
// order, so the tags must repeat what savePage was given.
TEST_P(LibtiffReadsFax, DecodesToTheSavedPage) {
    const SaveCase& c = GetParam();
    const Page page = c.noise ? noisePage(c.width, c.height, 11) : documentPage(c.width, c.height, 11);
    testhost::RowSource host;
    const SaveRun saved = savePage(host, page, c.mode, c.reversed);
    ASSERT_EQ(saved.result, 1);
    testsupport::TiffBuilder tiff('I');
    // Tag 259 is the compression, 4 for Group 4 and 3 for Group 3. Tag 262 is the photometric
    // interpretation, where 0 is white-is-zero, and tag 266 is the fill order, where 2 is least
    // significant bit first.
    tiff.image(uint32_t(c.width), uint32_t(c.height), 1, 1)
        .shorts(259, {c.mode == faxModeGroup4 ? 4u : 3u})
        .shorts(262, {0})
        .shorts(266, {c.reversed ? 2u : 1u})
        .strips({saved.data});
    // Tag 292 holds the T4 options, which apply to Group 3 only. Bit 0 must match the mode, or
    // libtiff would misread the tag bit after each EOL; the fill bit stays clear because faxSave
    // writes no fill bits.
    if (c.mode != faxModeGroup4) tiff.longs(292, {c.mode == faxModeGroup3TwoD ? 1u : 0u});
    const std::string path = testsupport::writeTempFile(std::string("ours_") + c.name + ".tif", tiff.bytes());
    const LibtiffPage peer = readWithLibtiff(path);
    ASSERT_TRUE(peer.readWhole);
    EXPECT_EQ(firstDifferentRow(peer.pixels, page), -1);
}

// Widths 1 and 7 fill part of a byte and 8 exactly one. A row of 65535 pixels takes 8192 bytes,
// with one bit left over.
INSTANTIATE_TEST_SUITE_P(
    Modes, LibtiffReadsFax,
    ::testing::Values(SaveCase{"G3OneD", faxModeGroup3OneD, false, 1728, 150, false},
                      SaveCase{"G3TwoD", faxModeGroup3TwoD, false, 1728, 150, false},
                      SaveCase{"G4", faxModeGroup4, false, 1728, 150, false},
                      SaveCase{"G3OneDLsbFirst", faxModeGroup3OneD, true, 2560, 40, false},
                      SaveCase{"G3TwoDLsbFirst", faxModeGroup3TwoD, true, 2560, 40, false},
                      SaveCase{"G4LsbFirst", faxModeGroup4, true, 2560, 40, false},
                      SaveCase{"G3OneDOnePixel", faxModeGroup3OneD, false, 1, 10, true},
                      SaveCase{"G3TwoDSeven", faxModeGroup3TwoD, false, 7, 10, true},
                      SaveCase{"G4Eight", faxModeGroup4, false, 8, 10, true},
                      SaveCase{"G3TwoDNoise", faxModeGroup3TwoD, false, 1000, 30, true},
                      SaveCase{"G4Noise", faxModeGroup4, false, 999, 30, true},
                      SaveCase{"G3OneDWidest", faxModeGroup3OneD, false, 65535, 4, false},
                      SaveCase{"G3TwoDWidest", faxModeGroup3TwoD, false, 65535, 4, true},
                      SaveCase{"G4Widest", faxModeGroup4, false, 65535, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
