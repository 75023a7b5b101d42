#include <gtest/gtest.h>

#include "jpeg/jpeg_decoder.h"
#include "support/coded_stream_pieces.h"
#include "support/jpeg_streams.h"
#include "support/memory_span_feeder.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

struct Decoded {
    int32_t begun = 0;  // jpegDecodeBegin's result
    Bytes rows;
    CodedStreamState state{};
};

// One strip through the decoder: spanBytes a span (0: the whole stream in one), rowsAtOnce a call.
Decoded decodeStrip(JpegDecoder* decoder, const Bytes& stream, JpegColours colours, uint32_t spanBytes, int32_t rowsAtOnce) {
    testsupport::MemorySpanFeeder feeder{stream, spanBytes};
    const CodedInput input = spanBytes == 0 ? codedSpan(stream.data(), uint32_t(stream.size())) : feeder.input();
    Decoded decoded;
    decoded.begun = jpegDecodeBegin(decoder, nullptr, 0, input, colours);
    const size_t rowBytes = size_t(decoder->width) * size_t(decoder->components);
    Bytes piece(rowBytes * size_t(rowsAtOnce));
    while (decoded.begun == pxOk) {
        const int32_t got = jpegDecodeRows(decoder, piece.data(), int32_t(rowBytes), rowsAtOnce);
        decoded.rows.insert(decoded.rows.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(rowBytes * size_t(got)));
        if (got < rowsAtOnce) break;
    }
    decoded.state = decoder->state;
    return decoded;
}

class JpegDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { krnTestReset(); }
    void TearDown() override { jpegDecodeEnd(&decoder); }
    JpegDecoder decoder;
};

// Baseline and progressive, grey and three components, in any spans and any rows a call: the rows
// libjpeg itself decodes the stream to.
TEST_F(JpegDecoderTest, DecodesStreamsToLibjpegsRowsInAnySpans) {
    struct Stream {
        int components;
        bool progressive;
        JpegColours colours;
    };
    for (const Stream s : {Stream{1, false, JpegColours::grey}, Stream{3, false, JpegColours::rgb},
                           Stream{1, true, JpegColours::grey}, Stream{3, true, JpegColours::rgb},
                           Stream{4, false, JpegColours::cmyk}}) {
        const Bytes pixels = codedtest::samplePixels(size_t(77) * 45 * size_t(s.components));
        const Bytes stream = jpegtest::encodeJpeg(77, 45, s.components, s.progressive, pixels);
        const Bytes expected = jpegtest::decodeWithLibjpeg(stream);
        for (const uint32_t spanBytes : {0u, 1u, 300u}) {
            for (const int32_t rowsAtOnce : {1, 7, 45}) {
                const Decoded d = decodeStrip(&decoder, stream, s.colours, spanBytes, rowsAtOnce);
                EXPECT_EQ(d.begun, pxOk);
                EXPECT_EQ(d.rows, expected) << s.components << " components, spans " << spanBytes << ", rows " << rowsAtOnce;
                EXPECT_EQ(d.state, CodedStreamState::ended);
                EXPECT_EQ(decoder.width, 77u);
                EXPECT_EQ(decoder.height, 45u);
            }
        }
    }
}

// A stream cut short still gives every row of its frame (libjpeg fills what its bytes do not reach)
// and says so; bytes that are no stream give no rows; a stream of other components than the page's
// is refused. After each the same decoder decodes the next strip.
TEST_F(JpegDecoderTest, CutDamagedAndMismatchedStripsLeaveTheDecoderReady) {
    const Bytes pixels = codedtest::samplePixels(size_t(64) * 64 * 3);
    const Bytes stream = jpegtest::encodeJpeg(64, 64, 3, false, pixels);
    const Bytes expected = jpegtest::decodeWithLibjpeg(stream);
    struct Fault {
        const char* name;
        Bytes strip;
        JpegColours colours;
        int32_t begun;
        size_t rows;
        CodedStreamState state;
    };
    const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
    // Up to the end of the scan header (FF DA and its length): the frame is known, none of its codes.
    size_t scan = 0;
    while (scan + 3 < stream.size() && !(stream[scan] == 0xFF && stream[scan + 1] == 0xDA)) ++scan;
    const Bytes headerOnly(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(scan + 2 + (stream[scan + 2] << 8 | stream[scan + 3])));
    for (const Fault& f : {Fault{"cut", cut, JpegColours::rgb, pxOk, 64, CodedStreamState::inputEnded},
                           Fault{"no stream", Bytes(500, 0x5A), JpegColours::rgb, pxOk, 0, CodedStreamState::damaged},
                           Fault{"empty", Bytes{}, JpegColours::rgb, pxOk, 0, CodedStreamState::inputEnded},
                           Fault{"header only", headerOnly, JpegColours::rgb, pxOk, 64,
                                 CodedStreamState::inputEnded},
                           Fault{"grey page", stream, JpegColours::grey, pxUnsupportedSamples, 0, CodedStreamState::decoding}}) {
        for (const uint32_t spanBytes : {0u, 64u}) {
            const Decoded d = decodeStrip(&decoder, f.strip, f.colours, spanBytes, 8);
            EXPECT_EQ(d.begun, f.begun) << f.name;
            EXPECT_EQ(d.rows.size(), f.rows * 64 * 3) << f.name;
            EXPECT_EQ(d.state, f.state) << f.name;
            const Decoded next = decodeStrip(&decoder, stream, JpegColours::rgb, spanBytes, 8);
            EXPECT_EQ(next.rows, expected) << "after " << f.name;
        }
    }
}

// A progressive frame keeps every coefficient of the frame: one that would need more than the
// memory limit is refused at once, not reserved.
TEST_F(JpegDecoderTest, AProgressiveFramePastTheMemoryLimitIsNoMemory) {
    const Bytes pixels = codedtest::samplePixels(size_t(64) * 64);
    Bytes stream = jpegtest::encodeJpeg(64, 64, 1, true, pixels);
    // The frame header (SOF2: FF C2, length, precision, height, width) claims 60000 x 60000.
    for (size_t i = 0; i + 8 < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] == 0xC2) {
            stream[i + 5] = 0xEA, stream[i + 6] = 0x60, stream[i + 7] = 0xEA, stream[i + 8] = 0x60;
            break;
        }
    }
    const Decoded d = decodeStrip(&decoder, stream, JpegColours::grey, 0, 1);
    EXPECT_EQ(d.begun, pxNoMemory);
    EXPECT_EQ(d.state, CodedStreamState::noMemory);
    EXPECT_TRUE(d.rows.empty());
}

}  // namespace
