// LZW pages for loader tests: rows cut into strips or tiles (or planes), each coded by our encoder
// into one file, with the directory that describes them; and the page loader run with the test host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "load/lzw_reader.h"
#include "support/test_host.h"
#include "support/lzw_test_streams.h"

namespace lzwtest {

using namespace pxtif;

using Rows = std::vector<Bytes>;

struct StoredPage {
    std::string path;
    std::vector<uint32_t> offsets;  // each ended by a 0 entry, as the directory decoder leaves them
    std::vector<uint32_t> counts;
    TiffDirectory directory{};
    int32_t rowBytes = 0;
    int32_t maxStripBytes = 0;
    bool reduce12 = false;

    // The directory's tables point into this record's vectors.
    TiffDirectory* bound() {
        directory.stripOffsets = offsets.data();
        directory.stripByteCounts = counts.data();
        return &directory;
    }
};

struct Geometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 8;  // as fltLoad leaves it (8 for a 12-bit page)
    int32_t rowBytes = 0;      // one stored row of a strip or tile
    int32_t rowsPerStrip = 0;  // or the tile length
    int32_t tileWidth = 0;     // 0: the page width (strips)
    uint32_t predictor = 1;
    uint32_t photometric = 1;
    uint32_t planarConfig = 1;
    int32_t samplesPerPixel = 1;
    bool reduce12 = false;     // a 12-bit page: rowBytes has two bytes a pixel
};

// Writes each chunk, coded by our encoder (or another codec's), behind a few bytes of something else.
inline StoredPage storeChunks(const Geometry& g, const std::vector<Bytes>& chunks, const std::string& name,
                              const std::function<Bytes(const Bytes&)>& encode = {}, int32_t compression = 5) {
    StoredPage page;
    Bytes file(16, 0xEE);
    for (const Bytes& chunk : chunks) {
        const Bytes coded = encode ? encode(chunk) : encodeWithOurs(chunk);
        page.offsets.push_back(uint32_t(file.size()));
        page.counts.push_back(uint32_t(coded.size()));
        page.maxStripBytes = std::max(page.maxStripBytes, int32_t(coded.size()));
        file.insert(file.end(), coded.begin(), coded.end());
    }
    page.offsets.push_back(0);
    page.counts.push_back(0);
    page.path = testsupport::writeTempFile(name, file);
    TiffDirectory& d = page.directory;
    d.width = g.width;
    d.height = g.height;
    d.bitsPerPixel = g.bitsPerPixel;
    d.compression = compression;
    d.stripCount = int32_t(chunks.size());
    d.samplesPerPixel = g.samplesPerPixel;
    d.rowsPerStrip = g.rowsPerStrip;
    d.photometric = g.photometric;
    d.planarConfig = g.planarConfig;
    d.predictor = g.predictor;
    d.fillOrder = 1;
    d.tileWidth = g.tileWidth > 0 ? g.tileWidth : g.width;
    page.rowBytes = g.rowBytes;
    page.reduce12 = g.reduce12;
    return page;
}

// Rows in strips of rowsPerStrip rows (0: one strip).
inline std::vector<Bytes> stripsOf(const Rows& rows, int32_t rowsPerStrip) {
    std::vector<Bytes> strips;
    const size_t per = rowsPerStrip > 0 ? size_t(rowsPerStrip) : std::max<size_t>(rows.size(), 1);
    for (size_t at = 0; at < rows.size(); at += per) {
        Bytes strip;
        for (size_t r = at; r < std::min(rows.size(), at + per); ++r) strip.insert(strip.end(), rows[r].begin(), rows[r].end());
        strips.push_back(strip);
    }
    return strips;
}

// Rows of pixelBytes-byte pixels in tiles of tileWidth x tileLength, row of tiles by row of tiles,
// the parts past the page filled with zeros.
inline std::vector<Bytes> tilesOf(const Rows& rows, int32_t pixelBytes, int32_t tileWidth, int32_t tileLength) {
    const int32_t height = int32_t(rows.size());
    const int32_t width = int32_t(rows[0].size()) / pixelBytes;
    std::vector<Bytes> tiles;
    for (int32_t ty = 0; ty < height; ty += tileLength) {
        for (int32_t tx = 0; tx < width; tx += tileWidth) {
            Bytes tile(size_t(tileWidth) * tileLength * pixelBytes, 0);
            for (int32_t y = 0; y < tileLength && ty + y < height; ++y) {
                for (int32_t x = 0; x < tileWidth && tx + x < width; ++x) {
                    for (int32_t b = 0; b < pixelBytes; ++b) {
                        tile[(size_t(y) * tileWidth + x) * pixelBytes + b] = rows[ty + y][size_t(tx + x) * pixelBytes + b];
                    }
                }
            }
            tiles.push_back(tile);
        }
    }
    return tiles;
}

// Horizontal differencing as a writer applies it: samples of stride bytes, each byte on its own.
inline Rows differenced(const Rows& rows, int32_t stride) {
    Rows out = rows;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t i = size_t(stride); i < rows[r].size(); ++i) out[r][i] = uint8_t(rows[r][i] - rows[r][i - stride]);
    }
    return out;
}

// Differencing of every row (rowBytes each) of every strip or tile.
inline std::vector<Bytes> differencedChunks(const std::vector<Bytes>& chunks, int32_t rowBytes, int32_t stride) {
    std::vector<Bytes> out;
    for (const Bytes& chunk : chunks) {
        Rows rows;
        for (size_t at = 0; at < chunk.size(); at += size_t(rowBytes)) {
            rows.emplace_back(chunk.begin() + std::ptrdiff_t(at), chunk.begin() + std::ptrdiff_t(at + size_t(rowBytes)));
        }
        out.push_back(stripsOf(differenced(rows, stride), 0)[0]);
    }
    return out;
}

// CMYK rows as the host receives them: R, G, B as 255 - K - ink (limited to 0..255), then 0.
inline Rows cmykAsRgb(Rows rows) {
    for (Bytes& row : rows) {
        for (size_t i = 0; i + 3 < row.size(); i += 4) {
            for (int c = 0; c < 3; ++c) row[i + c] = uint8_t(std::clamp(255 - row[i + 3] - row[i + c], 0, 255));
            row[i + 3] = 0;
        }
    }
    return rows;
}

// A smooth picture (so that differencing matters) with some noise, rowBytes bytes a row.
inline Rows picture(int32_t height, int32_t rowBytes, uint32_t seed = 1) {
    Rows rows;
    const Bytes noise = randomBytes(size_t(height) * rowBytes, 7, seed);
    for (int32_t y = 0; y < height; ++y) {
        Bytes row(static_cast<size_t>(rowBytes));
        for (int32_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(y * 3 + i * 2 + noise[size_t(y) * rowBytes + i]);
        rows.push_back(row);
    }
    return rows;
}

// Loads the stored page into a bitmap of the page's geometry, or of bitmapWidth x bitmapHeight.
inline testhost::Loaded loadStored(StoredPage& page, int32_t bitmapWidth = 0, int32_t bitmapHeight = 0,
                                   int32_t stopAtCall = 0) {
    testhost::Loaded out;
    testhost::BitmapSetup setup;
    setup.bits = page.directory.bitsPerPixel;
    setup.width = bitmapWidth > 0 ? bitmapWidth : page.directory.width;
    setup.height = bitmapHeight > 0 ? bitmapHeight : page.directory.height;
    out.bitmap = testhost::hostBitmap(setup);
    out.image.stopAtCall = stopAtCall;
    const int32_t handle = krnOpen(page.path.c_str(), krnOpenForReading, krnModeRead);
    EXPECT_GE(handle, 0);
    PageLoad record;
    record.handle = handle;
    record.bitmap = &out.bitmap;
    record.rowCallback = testhost::collectRows;
    record.userData = reinterpret_cast<uintptr_t>(&out.image);
    record.directory = page.bound();
    record.rowBytes = page.rowBytes;
    record.maxStripBytes = page.maxStripBytes;
    record.reduce12 = page.reduce12;
    completePageRecord(&record);
    out.result = readLzwPage(record);
    krnClose(handle);
    return out;
}

}  // namespace lzwtest
