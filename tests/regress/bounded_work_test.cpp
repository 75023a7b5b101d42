// Inputs built to make a reader work without end or without bound, replayed through every export: a chain of a million directories, a fax strip of
// nothing but bad codes, a PackBits strip of no-operation codes, an LZW strip of clear codes, and LZW
// pages whose one tile's codes end after a few bytes: a tile of millions of rows, and tiles by the
// ten thousand across; and pages of sixteen million one-pixel tiles across past a table of one.
// Each must answer within CTest's time limit for the suite, with every block and handle given back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/tiff_builder.h"
#include "targets.h"

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;

// A header and count directories of no entries, each linking to the next.
Bytes directoryChain(uint32_t count) {
    Bytes file{'I', 'I', 42, 0, 8, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t next = i + 1 < count ? static_cast<uint32_t>(file.size()) + 6 : 0;
        file.insert(file.end(), {0, 0, uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16), uint8_t(next >> 24)});
    }
    return file;
}

// A one-strip page of the compression whose strip is data.
Bytes onePage(uint32_t compression, uint32_t width, uint32_t height, uint32_t bits, const Bytes& data) {
    TiffBuilder builder;
    builder.page().image(width, height, bits).shorts(259, {compression}).strips({data});
    return builder.bytes();
}

// 9-bit LZW codes, most significant bit first.
Bytes lzwNineBitCodes(const std::vector<uint32_t>& codes) {
    Bytes bytes((codes.size() * 9 + 7) / 8, 0);
    uint64_t bit = 0;
    for (uint32_t code : codes) {
        for (int32_t k = 8; k >= 0; --k, ++bit) {
            if ((code >> k) & 1) bytes[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        }
    }
    return bytes;
}

// count LZW clear codes (256).
Bytes lzwClearCodes(uint32_t count) { return lzwNineBitCodes(std::vector<uint32_t>(count, 256)); }

struct TiledPage {
    uint32_t width, height, bitsPerSample, samples, photometric, tileWidth, tileLength;
};

// An LZW page whose table holds one tile, whose codes give four bytes and end: every other row of
// that tile, and every other tile, is fill.
Bytes lzwPageOfOneShortTile(const TiledPage& p) {
    TiffBuilder builder;
    builder.page().image(1, 1, p.bitsPerSample, p.samples).longs(256, {p.width}).longs(257, {p.height});
    builder.shorts(259, {5}).shorts(262, {p.photometric}).longs(322, {p.tileWidth}).longs(323, {p.tileLength});
    builder.strips({lzwNineBitCodes({256, 10, 20, 30, 40, 257})});
    return builder.bytes();
}

// A page of one-pixel tiles by the million across whose table holds one tile of a few bytes: every
// other tile, past the table, is the row its reader gave last.
Bytes pageOfOneTinyTile(uint32_t compression, uint32_t bitsPerSample, uint32_t fillOrder, const Bytes& tile) {
    TiffBuilder builder;
    builder.page().image(1, 1, bitsPerSample).longs(256, {1 << 24}).longs(257, {2}).shorts(259, {compression});
    builder.shorts(266, {fillOrder}).longs(322, {1}).longs(323, {2});
    builder.strips({tile});
    return builder.bytes();
}

struct BoundCase {
    const char* name;
    std::function<Bytes()> file;
};

const BoundCase cases[] = {
    {"MillionDirectories", [] { return directoryChain(1000000); }},
    {"Group4StripOfBadCodes", [] { return onePage(4, 2000, 1000, 1, Bytes(1 << 20, 0x00)); }},
    {"Group3StripOfBadCodes", [] { return onePage(3, 2000, 1000, 1, Bytes(1 << 20, 0xFF)); }},
    {"ModifiedHuffmanStripOfBadCodes", [] { return onePage(2, 2000, 1000, 1, Bytes(1 << 20, 0x00)); }},
    {"PackBitsStripOfNoOperations", [] { return onePage(32773, 100, 100, 8, Bytes(1 << 22, 0x80)); }},
    {"LzwStripOfClearCodes", [] { return onePage(5, 100, 100, 8, lzwClearCodes(1 << 22)); }},
    {"LzwCmykTileFarLongerAndWiderThanItsData",
     [] { return lzwPageOfOneShortTile({1, 1 << 24, 8, 4, 5, 8192, 1 << 24}); }},
    {"LzwTilesFarAcrossAfterOneShortTile", [] { return lzwPageOfOneShortTile({1 << 18, 512, 1, 1, 1, 8, 512}); }},
    {"LzwOnePixelTilesPastTheTable", [] { return pageOfOneTinyTile(5, 8, 1, lzwNineBitCodes({256, 10, 20, 257})); }},
    {"PackBitsOnePixelTilesPastTheTable", [] { return pageOfOneTinyTile(32773, 8, 1, {1, 10, 20}); }},
    // Reversed bits are a conversion of every row, which rows past the table must not have again.
    {"ReversedBitsOnePixelTilesPastTheTable", [] { return pageOfOneTinyTile(1, 1, 2, {0x5A, 0x3C}); }},
};

class BoundedWork : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundedWork, EveryExportAnswers) {
    const Bytes bytes = GetParam().file();
    // One way of appending suffices: these inputs aim at the readers, and the walk to the last of a
    // million directories is what every way of appending shares.
    fuzzharness::replayFile(bytes.data(), bytes.size(), false);
}

INSTANTIATE_TEST_SUITE_P(Inputs, BoundedWork, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

}  // namespace
