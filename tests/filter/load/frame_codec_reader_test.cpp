// The coded-strip reader over the codecs whose strips are image frames (JPEG, WebP): each strip's or
// tile's frame gives its rows, YCbCr frames as RGB, and strips that are no frame give zeros.
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdlib>

#include "load/jpeg_reader.h"
#include "load/webp_reader.h"
#include "support/coded_page_fixture.h"
#include "support/jpeg_streams.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;
using lzwtest::Bytes;
using lzwtest::Rows;

namespace {

// Cuts on whole rows only: the loop stops once fewer than rowBytes bytes remain, so a partial row
// at the end is dropped and empty input gives no rows. rowBytes must not be 0, or the position
// would never advance.
Rows rowsOf(const Bytes& bytes, size_t rowBytes) {
    Rows rows;
    for (size_t at = 0; at + rowBytes <= bytes.size(); at += rowBytes) {
        rows.emplace_back(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + rowBytes));
    }
    return rows;
}

// Each strip is cut into rows on its own, so a short tail in one strip cannot shift the rows of
// the next. The order of the strips becomes the order of the rows from the top of the picture.
Rows joined(const std::vector<Bytes>& strips, size_t rowBytes) {
    Rows rows;
    for (const Bytes& strip : strips) {
        for (Bytes& row : rowsOf(strip, rowBytes)) rows.push_back(row);
    }
    return rows;
}

// The fields also steer the expectation: webp false compares against libjpeg's output, samples of
// 3 then asks libjpeg for RGB, and photometric 5 turns the expected rows from CMYK to RGB.
struct FrameCase {
    std::string name;
    int samples;
    uint32_t photometric;
    bool webp;
};

class FrameCodecReader : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override { krnTestReset(); }
};

TEST_P(FrameCodecReader, StripsAndTilesGiveTheirFramesRows) {
    const FrameCase& c = GetParam();
    constexpr int32_t width = 48, height = 40;
    const size_t rowBytes = size_t(width) * size_t(c.samples);
    Rows picture = lzwtest::picture(height, int32_t(rowBytes));
    // WebP keeps the colour of a fully transparent pixel only when told to: the alpha here is never 0.
    if (c.webp && c.samples == 4) {
        for (Bytes& row : picture) {
            for (size_t i = 3; i < row.size(); i += 4) row[i] |= 0x80;
        }
    }
    const codedpage::Codec codec{c.webp ? "WebP" : "JPEG", c.webp ? 50001 : 7,
                                 c.webp ? &webpStreamCodec : &jpegStreamCodec,
                                 [&c](const Bytes& raw) {
                                     const auto w = uint32_t(width);
                                     // The height comes from the bytes given, since strips differ
                                     // in length: at 3 samples a row is 48 * 3 = 144 bytes, so
                                     // 1152 bytes make a frame of 8 rows.
                                     const auto h = uint32_t(raw.size() / (w * uint32_t(c.samples)));
                                     if (!c.webp) return jpegtest::encodeJpeg(w, h, c.samples, false, raw);
                                     uint8_t* out = nullptr;
                                     const size_t size = c.samples == 4
                                         ? WebPEncodeLosslessRGBA(raw.data(), int(w), int(h), int(w) * 4, &out)
                                         : WebPEncodeLosslessRGB(raw.data(), int(w), int(h), int(w) * 3, &out);
                                     // The encoder allocates the output itself, so it is copied
                                     // out before WebPFree releases it.
                                     Bytes coded(out, out + size);
                                     WebPFree(out);
                                     return coded;
                                 }};
    // 40 rows do not divide by 16, so the first pass also covers a shorter last strip of 8 rows.
    for (const int32_t rowsPerStrip : {16, 0}) {
        SCOPED_TRACE(rowsPerStrip == 0 ? "one strip" : "strips");
        const std::vector<Bytes> strips = lzwtest::stripsOf(picture, rowsPerStrip);
        lzwtest::Geometry g{.width = width, .height = height, .bitsPerPixel = 8 * c.samples, .rowBytes = int32_t(rowBytes),
                            .rowsPerStrip = rowsPerStrip, .photometric = c.photometric, .samplesPerPixel = c.samples};
        lzwtest::StoredPage page = codedpage::storeChunks(codec, g, strips, "frame-strips.bin");
        // What the frames hold: WebP's lossless rows are the picture's; JPEG's are what libjpeg
        // decodes each strip's stream to.
        Rows expected = picture;
        if (!c.webp) {
            std::vector<Bytes> decoded;
            // The strip is encoded a second time here, so the comparison relies on the encoder
            // giving the same stream for the same input.
            for (const Bytes& strip : strips) decoded.push_back(jpegtest::decodeWithLibjpeg(codec.encode(strip), c.samples == 3));
            expected = joined(decoded, rowBytes);
        }
        // Taken after the page is stored, so that only blocks left by the load itself can make the
        // counts differ.
        const KrnAccount before = krnTestAccount();
        const testhost::Loaded load = codedpage::loadStored(codec, page);
        EXPECT_EQ(load.result, pxOk);
        // Comes last because the conversion applies to decoded samples: for JPEG the expected rows
        // must already be libjpeg's.
        if (c.photometric == 5) expected = lzwtest::cmykAsRgb(expected);
        EXPECT_EQ(testhost::firstDifference(load.image.rows, expected), "");
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameCodecReader,
                         ::testing::Values(FrameCase{"JpegGrey", 1, 1, false}, FrameCase{"JpegYCbCr", 3, 6, false},
                                           FrameCase{"JpegCmyk", 4, 5, false}, FrameCase{"WebpRgb", 3, 2, true},
                                           FrameCase{"WebpRgba", 4, 2, true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
