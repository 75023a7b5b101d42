// The kernel memory a load or a save holds at its peak does not grow with the page's height: the
// same rows at 64, 1024 and 8192 rows, for each compression and layout. What does grow is named
// and bounded: the strip tables (a strip's offset and byte count, 4 bytes each, for every strip the
// page has), and the read-ahead of the strip data, which is as large as the data (the strips, or
// for fax pages the file) up to a fixed bound of 64 KB, so that a small page takes a small block;
// and on a tiled page the band of one row of tiles, which a page shorter than a tile cuts short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/page_inputs.h"
#include "support/test_host.h"

namespace {

using namespace pageinputs;

constexpr int32_t heights[] = {64, 1024, 8192};
// What the heap's rounding and the directory's values may add between two pages of other heights.
constexpr int64_t slackBytes = 256;
// Each strip adds its offset and its byte count to the tables held while the page is read or written.
constexpr int64_t tableBytesPerStrip = 8;
// The largest read-ahead block of any reader.
constexpr int64_t readAheadBound = 65536;

int64_t readAhead(int64_t dataBytes) { return std::min(dataBytes, readAheadBound); }

int32_t PXTIF_CALL dropRows(HostBitmap*, uint8_t*, int32_t, uintptr_t) { return 1; }

// Peak kernel bytes of fltLoad on the file, above what was live before it.
int64_t loadPeak(const Bytes& file, int32_t bits) {
    const char* name = "memory:peak.tif";
    krnTestMemoryFile(name, file.data(), int32_t(file.size()));
    HostBitmap bitmap{};
    bitmap.bitsPerPixel = bits;
    LoadBlock request{name, &bitmap, dropRows, 0, {}, 1};
    const int64_t before = krnTestAccount().liveBytes;
    krnTestResetPeak();
    const int32_t result = fltLoad(&request);
    const int64_t peak = krnTestAccount().peakBytes - before;
    krnTestDropMemoryFile(name);
    EXPECT_EQ(result, 1);
    return peak;
}

struct LoadCase {
    const char* name;
    std::function<Bytes(int32_t height)> file;
    std::function<int32_t(int32_t height)> strips;
    int32_t bits;
    int32_t tileLength = 0;  // tiled pages: the rows of the band the tiles are assembled in
};

constexpr uint32_t W = 256;

Bytes stripped(uint32_t compression, uint32_t bits, uint32_t photometric, int32_t height, uint32_t rowsPerStrip,
               const std::vector<Bytes>& strips) {
    TiffBuilder b;
    b.page()
        .image(W, uint32_t(height), bits)
        .shorts(259, {compression})
        .shorts(262, {photometric})
        .shorts(278, {rowsPerStrip});
    b.strips(strips);
    return b.bytes();
}

Bytes tiled(uint32_t compression, uint32_t bits, uint32_t photometric, int32_t height,
            const std::vector<Bytes>& tiles) {
    TiffBuilder b;
    b.page().image(W, uint32_t(height), bits).shorts(259, {compression}).shorts(262, {photometric});
    b.shorts(322, {128}).shorts(323, {128}).strips(tiles);
    return b.bytes();
}

Rows grey(int32_t height) { return patternRows(height, W, 1); }
Rows bilevel(int32_t height) { return bilevelRows(W, height, 1); }
Bytes lzw(const Rows& rows) { return codedStrip(rows, saveFormatLzw); }
Bytes group4(const Rows& rows) { return codedStrip(rows, saveFormatGroup4); }
Bytes group3(const Rows& rows) { return codedStrip(rows, saveFormatGroup3TwoD); }

int32_t one(int32_t) { return 1; }
int32_t per64(int32_t height) { return (height + 63) / 64; }
int32_t tilesOf(int32_t height) { return 2 * ((height + 127) / 128); }
int32_t perRow(int32_t height) { return height; }

Bytes mhFile(int32_t height) { return savedFile(bilevel(height), W, 1, saveFormatModifiedHuffman, 0, "peak_mh.tif"); }

const LoadCase loadCases[] = {
    {"UncompressedStrips", [](int32_t h) { return stripped(1, 8, 1, h, 64, coded(grey(h), 64, plain)); }, per64, 8},
    {"UncompressedOneStrip", [](int32_t h) { return stripped(1, 8, 1, h, uint32_t(h), {plain(grey(h))}); }, one, 8},
    {"UncompressedTiles", [](int32_t h) { return tiled(1, 8, 1, h, codedTiles(grey(h), 128, 128, plain)); }, tilesOf, 8,
     128},
    {"PackBitsStrips", [](int32_t h) { return stripped(32773, 8, 1, h, 64, coded(grey(h), 64, packBits)); }, per64, 8},
    {"PackBitsOneStrip", [](int32_t h) { return stripped(32773, 8, 1, h, uint32_t(h), {packBits(grey(h))}); }, one, 8},
    {"ModifiedHuffmanRowStrips", mhFile, perRow, 1},
    {"ModifiedHuffmanOneStrip",
     [](int32_t h) { return stripped(2, 1, 0, h, uint32_t(h), {codedStrip(bilevel(h), saveFormatModifiedHuffman)}); },
     one, 1},
    // Strips of half the page: a strip's rows are decoded a few at a time, never all at once. The
    // rows are white, two bytes of codes each, so that the strips read whole stay small.
    {"ModifiedHuffmanTwoStrips",
     [](int32_t h) {
         const Rows rows(size_t(h), std::vector<uint8_t>(W / 8, 0));
         const Rows top(rows.begin(), rows.begin() + h / 2);
         const Rows bottom(rows.begin() + h / 2, rows.end());
         return stripped(2, 1, 0, h, uint32_t(h / 2),
                         {codedStrip(top, saveFormatModifiedHuffman), codedStrip(bottom, saveFormatModifiedHuffman)});
     },
     [](int32_t) { return 2; }, 1},
    {"Group3OneStrip",
     [](int32_t h) {
         TiffBuilder b;
         b.page()
             .image(W, uint32_t(h), 1)
             .shorts(259, {3})
             .shorts(262, {0})
             .longs(292, {1})
             .strips({group3(bilevel(h))});
         return b.bytes();
     },
     one, 1},
    {"Group4Strips", [](int32_t h) { return stripped(4, 1, 0, h, 64, coded(bilevel(h), 64, group4)); }, per64, 1},
    {"Group4OneStrip", [](int32_t h) { return stripped(4, 1, 0, h, uint32_t(h), {group4(bilevel(h))}); }, one, 1},
    {"Group4Tiles", [](int32_t h) { return tiled(4, 1, 0, h, codedTiles(bilevel(h), 16, 128, group4)); }, tilesOf, 1,
     128},
    {"LzwStrips", [](int32_t h) { return stripped(5, 8, 1, h, 64, coded(grey(h), 64, lzw)); }, per64, 8},
    {"LzwOneStrip", [](int32_t h) { return stripped(5, 8, 1, h, uint32_t(h), {lzw(grey(h))}); }, one, 8},
    {"LzwTiles", [](int32_t h) { return tiled(5, 8, 1, h, codedTiles(grey(h), 128, 128, lzw)); }, tilesOf, 8, 128},
};

class LoadPeak : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPeak, DoesNotGrowWithTheHeight) {
    const LoadCase& c = GetParam();
    int64_t peaks[3];
    int64_t fileBytes[3];
    for (int i = 0; i < 3; ++i) {
        const Bytes file = c.file(heights[i]);
        fileBytes[i] = int64_t(file.size());
        peaks[i] = loadPeak(file, c.bits);
    }
    std::printf("%s: peak bytes %lld, %lld, %lld at %d, %d, %d rows\n", c.name, (long long)peaks[0],
                (long long)peaks[1], (long long)peaks[2], heights[0], heights[1], heights[2]);
    for (int i = 1; i < 3; ++i) {
        const int64_t tables = tableBytesPerStrip * (c.strips(heights[i]) - c.strips(heights[i - 1]));
        const int64_t block = readAhead(fileBytes[i]) - readAhead(fileBytes[i - 1]);
        const int64_t bandLine = (int64_t{W} * c.bits + 31) / 32 * 4;
        const int64_t band = bandLine * (std::min(c.tileLength, heights[i]) - std::min(c.tileLength, heights[i - 1]));
        EXPECT_LE(peaks[i], peaks[i - 1] + tables + block + band + slackBytes)
            << heights[i] << " rows against " << heights[i - 1];
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LoadPeak, ::testing::ValuesIn(loadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

struct SaveCase {
    const char* name;
    int32_t bits;
    int32_t formatCode;
    std::function<int32_t(int32_t height)> strips;
};

int32_t uncompressedStrips(int32_t height) { return (height + 31) / 32; }  // 8192-byte strips of 256-byte rows

const SaveCase saveCases[] = {
    {"Uncompressed", 8, 0, uncompressedStrips},
    {"Lzw", 8, saveFormatLzw, one},
    {"ModifiedHuffman", 1, saveFormatModifiedHuffman, perRow},
    {"Group3TwoD", 1, saveFormatGroup3TwoD, one},
    {"Group4", 1, saveFormatGroup4, one},
};

int64_t savePeak(const SaveCase& c, int32_t height) {
    testhost::RowSource host;
    testhost::fillHostImage(&host, W, height, c.bits, 2);
    host.rows = c.bits == 1 ? bilevel(height) : grey(height);
    const std::string path = testhost::savePath(std::string("peak_") + c.name + ".tif");
    SaveBlock request = testhost::saveRequest(&host, path, c.bits, c.formatCode);
    const int64_t before = krnTestAccount().liveBytes;
    krnTestResetPeak();
    EXPECT_EQ(fltSave(&request), 1);
    std::remove(path.c_str());
    return krnTestAccount().peakBytes - before;
}

class SavePeak : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SavePeak, DoesNotGrowWithTheHeight) {
    const SaveCase& c = GetParam();
    int64_t peaks[3];
    for (int i = 0; i < 3; ++i) peaks[i] = savePeak(c, heights[i]);
    std::printf("%s save: peak bytes %lld, %lld, %lld at %d, %d, %d rows\n", c.name, (long long)peaks[0],
                (long long)peaks[1], (long long)peaks[2], heights[0], heights[1], heights[2]);
    for (int i = 1; i < 3; ++i) {
        const int64_t tables = tableBytesPerStrip * (c.strips(heights[i]) - c.strips(heights[i - 1]));
        EXPECT_LE(peaks[i], peaks[i - 1] + tables + slackBytes) << heights[i] << " rows against " << heights[i - 1];
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, SavePeak, ::testing::ValuesIn(saveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace
