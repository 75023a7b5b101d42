/*
 * Runs the streaming Deflate decoder through the typed test suite shared by the codecs, then
 * checks what that suite does not: a stream with a preset dictionary, and the decoding of a whole
 * strip in one call. zlib's own encoder makes the input, so the expected bytes are the pixels that
 * went in. DeflateCodec ties these together, giving the shared suite its decoder calls and the
 * whole-strip tests their coded data.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "deflate/deflate_decoder.h"
#include "deflate/whole_strip_inflate.h"
#include "support/coded_stream_cases.h"

using namespace pxtif;
using codedtest::Bytes;

namespace {

// The shared suite is written against these names, so each function only forwards to the Deflate
// call of the same role.
struct DeflateCodec {
    using Decoder = DeflateDecoder;
    static int32_t init(Decoder* d, const CodedInput& input) { return deflateDecodeInit(d, input); }
    static int32_t decode(Decoder* d, uint8_t* out, int32_t count) { return deflateDecode(d, out, count); }
    static void end(Decoder* d) { deflateDecodeEnd(d); }
    static Bytes encode(const Bytes& pixels) {
        uLongf size = compressBound(uLong(pixels.size()));
        Bytes coded(size);
        // size goes in as the room in coded and comes out as the bytes written, hence the resize
        // after it. EXPECT is used because ASSERT returns without a value and does not compile in
        // a function that returns Bytes.
        EXPECT_EQ(compress2(coded.data(), &size, pixels.data(), uLong(pixels.size()), 6), Z_OK);
        coded.resize(size);
        return coded;
    }
};

}  // namespace

namespace codedtest {
// Typed suites must be instantiated in the namespace that registered them, so the unnamed
// namespace is closed around this line.
INSTANTIATE_TYPED_TEST_SUITE_P(Deflate, CodedStreamTest, DeflateCodec);
}  // namespace codedtest

namespace {

// A preset dictionary is no part of a TIFF strip.
TEST(DeflateDecoder, AStreamThatAsksForAPresetDictionaryIsDamaged) {
    const Bytes pixels = codedtest::samplePixels(1000);
    z_stream stream{};
    ASSERT_EQ(deflateInit(&stream, 6), Z_OK);
    const Bytes dictionary(64, 7);
    // zlib takes the dictionary for a zlib stream only between deflateInit and the first deflate
    // call. It then sets the dictionary flag in the stream's header, which a decoder meets before
    // any coded data.
    deflateSetDictionary(&stream, dictionary.data(), uInt(dictionary.size()));
    Bytes coded(2000);
    stream.next_in = const_cast<Bytef*>(pixels.data());
    stream.avail_in = uInt(pixels.size());
    stream.next_out = coded.data();
    stream.avail_out = uInt(coded.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    coded.resize(stream.total_out);
    deflateEnd(&stream);
    CodedStreamState state{};
    // No pixel may come out, because the dictionary is asked for in the header, ahead of the first
    // block.
    EXPECT_TRUE(codedtest::decodeInPieces<DeflateCodec>(codedSpan(coded.data(), uint32_t(coded.size())), 1000, 1000, &state).empty());
    EXPECT_EQ(state, CodedStreamState::damaged);
}

struct WholeCase {
    const char* name;
    size_t pixelBytes;   // the stream's decoded bytes
    size_t outputBytes;  // the strip's decoded size as the page gives it
    size_t trailing;     // bytes behind the stream within the strip's count
    CodedStreamState state;
};

// libdeflate's whole-strip decoding gives what zlib's would: the strip's rows, a shorter stream's
// bytes, the first rows of a longer one, and a stream followed by padding.
TEST(WholeStripInflate, GivesTheBytesOfTheStreamUpToTheStripsSize) {
    for (const WholeCase& c : {WholeCase{"exact", 30000, 30000, 0, CodedStreamState::ended},
                               WholeCase{"stream shorter", 20000, 30000, 0, CodedStreamState::ended},
                               WholeCase{"stream longer", 40000, 30000, 0, CodedStreamState::decoding},
                               WholeCase{"padding behind", 30000, 30000, 100, CodedStreamState::ended}}) {
        const Bytes pixels = codedtest::samplePixels(c.pixelBytes);
        Bytes coded = DeflateCodec::encode(pixels);
        coded.resize(coded.size() + c.trailing, 0);
        WholeStripInflater inflater;
        Bytes out(c.outputBytes, 0xEE);
        CodedStreamState state{};
        const int32_t got = inflater.inflate(coded.data(), uint32_t(coded.size()), out.data(), int32_t(out.size()), &state);
        // The smaller size wins: 40000 bytes into a strip of 30000 give 30000, and 20000 into
        // 30000 give 20000.
        const size_t expected = std::min(c.pixelBytes, c.outputBytes);
        ASSERT_EQ(size_t(got), expected) << c.name;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, pixels.begin())) << c.name;
        // Only the longer stream stays in decoding: the output is full at 30000 bytes while 10000
        // are still to come, so its end is not reached.
        EXPECT_EQ(state, c.state) << c.name;
    }
    EXPECT_EQ(krnTestAccount().liveBlocks, 0);
}

TEST(WholeStripInflate, ADamagedStripGivesTheBytesBeforeTheDamage) {
    const Bytes pixels = codedtest::samplePixels(30000);
    Bytes coded = DeflateCodec::encode(pixels);
    // Half the stream has neither its final codes nor the checksum behind them, so the input runs
    // out in the middle of the data.
    coded.resize(coded.size() / 2);
    WholeStripInflater inflater;
    Bytes out(pixels.size());
    CodedStreamState state{};
    const int32_t got = inflater.inflate(coded.data(), uint32_t(coded.size()), out.data(), int32_t(out.size()), &state);
    // How many bytes half a stream yields depends on the encoder's blocks, so the count is only
    // bounded: some, but not all.
    EXPECT_GT(got, 0);
    EXPECT_LT(got, int32_t(pixels.size()));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, pixels.begin()));
    EXPECT_EQ(state, CodedStreamState::inputEnded);
    // The inflater is still in scope here, so a count of zero means that the call itself leaves no
    // block held, even after a strip that ends early.
    EXPECT_EQ(krnTestAccount().liveBlocks, 0);
}

}  // namespace
