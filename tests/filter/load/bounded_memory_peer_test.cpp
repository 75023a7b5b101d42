// Loading never holds a page whole: beyond the host's own bitmap, a page of 100 000 rows costs the
// filter no more memory than a page of 1 000 rows, in every compression it reads. (Input buffers are
// sized by the strip up to a fixed size; the short page's data already fills them.)
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>

#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/test_host.h"
#include "support/tiff_builder.h"

namespace {

struct MemoryCase {
    const char* name;
    uint16_t compression;
    uint16_t bitsPerSample;
    uint32_t width;
};

constexpr uint32_t shortHeight = 1000;
constexpr uint32_t tallHeight = 100000;

// One strip holding the whole page, so that the strip tables are the same size whatever the height.
std::string writePage(const MemoryCase& c, uint32_t height) {
    const std::string path = testsupport::tempDirectory() + "/memory-" + c.name + "-" + std::to_string(height) + ".tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.bitsPerSample == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    const tmsize_t rowBytes = (tmsize_t{c.width} * c.bitsPerSample + 7) / 8;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        // The first rows are noise, which codes long; later rows of bilevel pages are white, so that
        // a tall fax page stays a small file.
        const bool noisy = y < shortHeight || c.bitsPerSample > 1;
        for (uint8_t& byte : row) {
            noise = noise * 1103515245u + 12345u;
            byte = noisy ? static_cast<uint8_t>(noise >> 16) : 0;
        }
        EXPECT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
    return path;
}

// Bytes the load held at its peak beyond what was held before it.
int64_t loadPeak(const std::string& path, int32_t bits, int64_t* rows) {
    testhost::Loaded loaded;
    loaded.bitmap = testhost::blankBitmap(bits);
    loaded.image.keepRows = false;  // the pages are tall
    const KrnAccount before = krnTestAccount();
    krnTestResetPeak();
    const int32_t result = testhost::loadInto(path, 1, &loaded);
    const KrnAccount after = krnTestAccount();
    EXPECT_EQ(result, 1) << path;
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    *rows = loaded.image.rowsSeen;
    return after.peakBytes - before.liveBytes;
}

class BoundedMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(BoundedMemory, PeakDoesNotGrowWithTheHeight) {
    const MemoryCase& c = GetParam();
    int64_t shortRows = 0;
    int64_t tallRows = 0;
    const int64_t shortPeak = loadPeak(writePage(c, shortHeight), c.bitsPerSample, &shortRows);
    const int64_t tallPeak = loadPeak(writePage(c, tallHeight), c.bitsPerSample, &tallRows);
    EXPECT_EQ(shortRows, shortHeight);
    EXPECT_EQ(tallRows, tallHeight);
    EXPECT_GT(shortPeak, 0);
    EXPECT_EQ(tallPeak, shortPeak);
}

INSTANTIATE_TEST_SUITE_P(Compressions, BoundedMemory,
                         ::testing::Values(MemoryCase{"Uncompressed", COMPRESSION_NONE, 8, 128},
                                           MemoryCase{"PackBits", COMPRESSION_PACKBITS, 8, 128},
                                           MemoryCase{"Lzw", COMPRESSION_LZW, 8, 128},
                                           MemoryCase{"ModifiedHuffman", COMPRESSION_CCITTRLE, 1, 1024},
                                           MemoryCase{"Group3", COMPRESSION_CCITTFAX3, 1, 1024},
                                           MemoryCase{"Group4", COMPRESSION_CCITTFAX4, 1, 1024}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

}  // namespace
