#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "support/lzw_test_streams.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxtif;

namespace {

using lzwtest::Bytes;
using lzwtest::bytesOf;
using lzwtest::packNineBit;

class LzwDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { krnTestReset(); }
    void TearDown() override { krnTestReset(); }
};

struct CodeCase {
    const char* name;
    std::vector<uint32_t> codes;  // nine-bit codes
    std::string expected;         // followed by zeros up to the requested size
    bool bothOrders = true;       // only a strip that opens with a clear code shows its bit order
};

class LzwDecoderCodes : public ::testing::TestWithParam<CodeCase> {};

// Small hand-made streams, in both bit orders: each case decodes to its bytes, then zeros.
TEST_P(LzwDecoderCodes, DecodesToTheExpectedBytesInBothBitOrders) {
    const CodeCase& c = GetParam();
    const size_t size = c.expected.size() + 3;
    Bytes expected = bytesOf(c.expected);
    expected.resize(size, 0);
    for (bool lsbFirst : {false, true}) {
        if (lsbFirst && !c.bothOrders) continue;
        const Bytes stream = packNineBit(c.codes, lsbFirst);
        EXPECT_EQ(lzwtest::decodeInMemory(stream, size), expected) << (lsbFirst ? "lsb first" : "msb first");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LzwDecoderCodes,
    ::testing::Values(
        CodeCase{"Literals", {256, 'a', 'b', 'c', 257}, "abc"},
        CodeCase{"DefinedEntries", {256, 'a', 'b', 258, 259, 257}, "ababba"},
        // A code equal to nextCode: the previous string and its own first byte.
        CodeCase{"CodeEqualToNextCode", {256, 'a', 258, 259, 257}, "aaaaaa"},
        // A code beyond nextCode is read as nextCode; the entry it defines is usable afterwards.
        CodeCase{"CodeBeyondNextCode", {256, 'a', 'b', 300, 259, 260, 257}, "abbbbbbbb"},
        // A strip that opens without a clear code reads as if it had one.
        CodeCase{"NoOpeningClear", {'a', 'b', 258, 257}, "abab", false},
        // The code after a clear stands for a byte, whatever its value; a clear resets the table.
        CodeCase{"FirstCodeAfterClearIsAByte", {256, 0x141, 'b', 258, 257}, "AbAb"},
        CodeCase{"ClearInTheMiddle", {256, 'a', 'b', 258, 256, 'c', 'd', 258, 257}, "ababcdcd"},
        CodeCase{"RepeatedClears", {256, 256, 256, 'x', 257}, "x"},
        // Nothing after the end code is decoded: the rest of the request is zeros.
        CodeCase{"EndCodeEndsTheData", {256, 'a', 257, 'b', 'c'}, "a"},
        CodeCase{"DataEndsWithoutEndCode", {256, 'a', 'b'}, "ab"},
        // Eight nine-bit codes fill nine bytes exactly: the last code is whole and counts.
        CodeCase{"LastCodeEndsOnTheStripsLastByte", {256, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, "abcdefg"},
        CodeCase{"EndCodeOnly", {257}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The bit order comes from the strip's first two bytes; the two packings widen at different
// entries, and the older packing widens one entry later at every switch, 12 to 13 bits included.
struct WidthSwitch {
    const char* name;
    bool lsbFirst;
    uint32_t entry;  // the entry whose definition makes the next code one bit wider
};

class LzwWidthSwitch : public ::testing::TestWithParam<WidthSwitch> {};

// Literals up to the switch, then the entry just defined (the first code at the new width) and the
// code not yet defined; the widths come from the list of switch entries, not from a formula.
TEST_P(LzwWidthSwitch, CodesOnBothSidesOfTheSwitchDecode) {
    const WidthSwitch& c = GetParam();
    const std::vector<uint32_t> switches =
        c.lsbFirst ? std::vector<uint32_t>{511, 1023, 2047, 4095} : std::vector<uint32_t>{510, 1022, 2046, 4094};
    auto widthAfter = [&](uint32_t lastDefined) {
        return 9u + uint32_t(std::count_if(switches.begin(), switches.end(),
                                           [&](uint32_t e) { return e <= lastDefined; }));
    };
    const Bytes data = lzwtest::randomBytes(c.entry - 256, 256, c.entry);
    std::vector<lzwtest::Code> codes{{256, 9}, {data[0], 9}};
    uint32_t lastDefined = 257;
    for (size_t i = 1; i < data.size(); ++i) codes.push_back({data[i], widthAfter(lastDefined++)});
    ASSERT_EQ(lastDefined, c.entry);
    codes.push_back({c.entry, widthAfter(lastDefined++)});
    codes.push_back({c.entry + 2, widthAfter(lastDefined++)});
    codes.push_back({257, widthAfter(lastDefined)});
    const Bytes stream = lzwtest::packCodes(codes, c.lsbFirst);
    EXPECT_EQ(stream[0], c.lsbFirst ? 0x00 : 0x80);

    const uint8_t a = data[c.entry - 258], b = data[c.entry - 257];
    Bytes expected = data;
    expected.insert(expected.end(), {a, b, a, b, a, 0});
    EXPECT_EQ(lzwtest::decodeInMemory(stream, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Packings, LzwWidthSwitch,
                         ::testing::Values(WidthSwitch{"MsbFirst9To10", false, 510},
                                           WidthSwitch{"MsbFirst10To11", false, 1022},
                                           WidthSwitch{"MsbFirst11To12", false, 2046},
                                           WidthSwitch{"MsbFirst12To13", false, 4094},
                                           WidthSwitch{"LsbFirst9To10", true, 511},
                                           WidthSwitch{"LsbFirst10To11", true, 1023},
                                           WidthSwitch{"LsbFirst11To12", true, 2047},
                                           WidthSwitch{"LsbFirst12To13", true, 4095}),
                         [](const auto& info) { return std::string(info.param.name); });

// Older writers of the least-significant-bit packing stay at 12 bits past entry 4095, with no clear:
// such a stream is read at 12 bits, whole, also when the look past the switch needs a refill.
TEST_F(LzwDecoderTest, AnLsbFirstStreamThatStaysAtTwelveBitsPastEntry4095) {
    const Bytes data = lzwtest::randomBytes(4095 - 256, 256, 99);
    uint32_t width = 0;
    std::vector<lzwtest::Code> codes = lzwtest::literalCodes(data, true, &width);
    ASSERT_EQ(width, 13u);  // what the table's own rule would read next
    uint32_t switchBits = 0;
    for (const lzwtest::Code& c : codes) switchBits += c.width;
    Bytes expected = data;
    const Bytes picks = lzwtest::randomBytes(120, 256, 7);
    for (size_t i = 0; i + 1 < picks.size(); i += 2) {
        if (picks[i] < 64) {
            codes.push_back({picks[i + 1], 12});
            expected.push_back(picks[i + 1]);
        } else {
            const uint32_t entry = 258 + (uint32_t(picks[i]) << 4 | picks[i + 1] >> 4) % (4095 - 257);
            codes.push_back({entry, 12});
            expected.insert(expected.end(), {data[entry - 258], data[entry - 257]});
        }
    }
    codes.push_back({257, 12});
    const Bytes stream = lzwtest::packCodes(codes, true);
    EXPECT_EQ(lzwtest::decodeInMemory(stream, expected.size()), expected);
    // A buffer whose first load ends inside the first code past the switch: the look ahead reads on.
    for (int32_t bufferSize : {64, int32_t(switchBits / 8 + 3)}) {
        lzwtest::DecodeOptions options;
        options.bufferSize = bufferSize;
        options.pieceSize = 97;
        EXPECT_EQ(lzwtest::decodeWithOurs(stream, expected.size(), options), expected) << "buffer " << bufferSize;
    }
}

TEST_F(LzwDecoderTest, DecodesOurEncoderStreamsInPiecesOfAnySize) {
    const Bytes texture = lzwtest::randomBytes(30000, 4);
    Bytes mixed = lzwtest::randomBytes(20000);
    mixed.insert(mixed.end(), 70000, 0x55);
    mixed.insert(mixed.end(), texture.begin(), texture.end());
    const Bytes stream = lzwtest::encodeWithOurs(mixed);
    for (size_t piece : {size_t(0), size_t(1), size_t(7), size_t(1000), size_t(4099)}) {
        for (int32_t bufferSize : {61440, 960, 64}) {
            lzwtest::DecodeOptions options;
            options.pieceSize = piece;
            options.bufferSize = bufferSize;
            EXPECT_EQ(lzwtest::decodeWithOurs(stream, mixed.size(), options), mixed)
                << "piece " << piece << " buffer " << bufferSize;
        }
    }
}

// Long runs make strings of thousands of bytes; a valid stream never defines one the decoder
// cannot hold. An all-white 2000 x 2000 page coded as one strip comes back exactly.
TEST_F(LzwDecoderTest, LongRunsOfOneStripComeBackExactly) {
    const Bytes page(2000 * 2000, 0xFF);
    const Bytes stream = lzwtest::encodeWithOurs(page, lzwEncodeBufferSize, 2000);
    lzwtest::DecodeOptions rows;
    rows.pieceSize = 2000;
    EXPECT_EQ(lzwtest::decodeWithOurs(stream, page.size(), rows), page);
}

TEST_F(LzwDecoderTest, AFullTableKeepsDecodingAtThirteenBits) {
    // Literal codes without a clear fill the table up to 8190 and then go on at 13 bits.
    const Bytes data = lzwtest::randomBytes(9000);
    uint32_t width = 0;
    std::vector<lzwtest::Code> codes = lzwtest::literalCodes(data, false, &width);
    ASSERT_EQ(width, 13u);
    // A code at or beyond the table's end has no entry to define: it reads as the previous string
    // followed by its first byte, and the table stays as it is.
    codes.insert(codes.end(), {{8191, 13}, {8191, 13}, {'q', 13}, {'q', 13}, {257, 13}});
    Bytes expected = data;
    const uint8_t last = data.back();
    expected.insert(expected.end(), {last, last, last, last, 'q', 'q', 0, 0});
    EXPECT_EQ(lzwtest::decodeInMemory(lzwtest::packCodes(codes), expected.size()), expected);
}

// Strips of fewer than four bytes decode from the bytes there are; the buffer is exactly their
// size, so a read before or after it would show under the address sanitizer.
TEST_F(LzwDecoderTest, StripsOfFewerThanFourBytesDecodeFromWhatIsThere) {
    struct Case {
        Bytes stream;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{0x80}, ""},
        {{0x80, 0x80}, ""},                // the end code alone, as our encoder writes an empty strip
        {{0x80, 0x10, 0x40}, "A"},         // clear, 'A' and the first bits of nothing
        {{0x00, 0x03, 0x00}, "\x01"},      // least significant bit first: clear, 0x01
    };
    for (const Case& c : cases) {
        Bytes expected = bytesOf(c.expected);
        expected.resize(6, 0);
        EXPECT_EQ(lzwtest::decodeInMemory(c.stream, 6), expected) << c.stream.size() << " bytes";
    }
}

// Whatever the bits say, a request is answered in work bounded by the data: a stream of nothing but
// clear codes, or one that ends early, gives zeros instead of running on.
TEST_F(LzwDecoderTest, EndOfDataGivesZerosWithoutRunningOn) {
    const std::vector<uint32_t> clears(5000, 256);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lzwtest::decodeInMemory(packNineBit(clears), 1 << 20), Bytes(1 << 20, 0));
    const Bytes data = lzwtest::randomBytes(50000, 16);
    Bytes stream = lzwtest::encodeWithOurs(data);
    stream.resize(stream.size() / 2);
    lzwtest::DecodeOptions unbounded;
    unbounded.boundStrip = false;  // refills run into the end of the file
    unbounded.bufferSize = 256;
    const Bytes out = lzwtest::decodeWithOurs(stream, data.size(), unbounded);
    size_t same = 0;
    while (same < out.size() && out[same] == data[same]) ++same;
    EXPECT_GT(same, data.size() / 4);
    EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(same) + 16, out.end()),
              Bytes(out.size() - same - 16, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The decoder reads no further than the strip: bytes behind it in the file are not taken as codes.
TEST_F(LzwDecoderTest, RefillsStopAtTheStripsEnd) {
    Bytes stream = packNineBit({256, 's', 't', 'r'});  // no end code: the strip just ends
    const size_t stripBytes = stream.size();
    const Bytes behind = lzwtest::literalStream(bytesOf("NEXT STRIP"));
    stream.insert(stream.end(), behind.begin(), behind.end());
    const std::string path = testsupport::writeTempFile("lzw-two-strips.bin", stream);
    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    ASSERT_GE(handle, 0);
    std::vector<uint8_t> buffer(16);
    ASSERT_EQ(krnRead(handle, buffer.data(), 2), 2);
    LzwCodeBuffer lzwBytes;
    lzwBytes.codeBuffer = buffer.data();
    lzwBytes.codeBytes = lzwBytes.codeBufferLength = 2;
    ThreadStreamContext* context = currentStreamContext();
    context->fileHandle = handle;
    context->buffer = buffer.data();
    context->bufferSize = 16;
    testsupport::FileSpanFeeder feeder{handle, buffer.data(), 16};
    LzwDecoder* decoder = nullptr;
    ASSERT_EQ(lzwDecodeInit(&lzwBytes, &decoder, uint32_t(stripBytes - 2), -1, feeder.feed()), 1);
    Bytes out(20, 0xCD);
    EXPECT_EQ(lzwDecode(&lzwBytes, out.data(), 20, decoder), 1);
    Bytes expected = bytesOf("str");
    expected.resize(20, 0);
    EXPECT_EQ(out, expected);
    krnFree(decoder);
    krnClose(handle);
}

TEST_F(LzwDecoderTest, ShortReadsDoNotChangeTheResult) {
    const Bytes data = lzwtest::randomBytes(40000, 8);
    const Bytes stream = lzwtest::encodeWithOurs(data);
    krnTestShortTransfer(KrnCall::read, 2, 5, true);
    lzwtest::DecodeOptions options;
    options.bufferSize = 512;
    options.pieceSize = 333;
    EXPECT_EQ(lzwtest::decodeWithOurs(stream, data.size(), options), data);
}

TEST_F(LzwDecoderTest, ACountOfZeroChangesNothing) {
    const Bytes stream = packNineBit({256, 'a', 'b', 258, 257});
    LzwCodeBuffer lzwBytes;
    Bytes exact = stream;
    lzwBytes.codeBuffer = exact.data();
    lzwBytes.codeBytes = lzwBytes.codeBufferLength = uint32_t(exact.size());
    LzwDecoder* decoder = nullptr;
    ASSERT_EQ(lzwDecodeInit(&lzwBytes, &decoder, 0), 1);
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(lzwDecode(&lzwBytes, out, 3, decoder), 1);  // "ab" and the first byte of "ab"
    EXPECT_EQ(decoder->flags & lzwPendingOutput, lzwPendingOutput);
    EXPECT_EQ(lzwDecode(&lzwBytes, out, 0, decoder), 1);
    EXPECT_EQ(lzwDecode(&lzwBytes, out, -5, decoder), 1);
    EXPECT_EQ(decoder->stackTop, 1u);
    EXPECT_EQ(lzwDecode(&lzwBytes, out + 3, 1, decoder), 1);
    EXPECT_EQ(Bytes(out, out + 4), bytesOf("abab"));
    krnFree(decoder);
}

TEST_F(LzwDecoderTest, ANewStripResetsTheRecordAndItsPendingTail) {
    Bytes first = packNineBit({256, 'a', 'a', 258, 257});
    Bytes second = packNineBit({256, 'z', 257});
    LzwCodeBuffer lzwBytes;
    lzwBytes.codeBuffer = first.data();
    lzwBytes.codeBytes = uint32_t(first.size());
    LzwDecoder* decoder = nullptr;
    ASSERT_EQ(lzwDecodeInit(&lzwBytes, &decoder, 0), 1);
    uint8_t out[3];
    ASSERT_EQ(lzwDecode(&lzwBytes, out, 3, decoder), 1);  // "aa" and one byte of "aa"
    lzwBytes.codeBuffer = second.data();
    lzwBytes.codeBytes = uint32_t(second.size());
    LzwDecoder* const same = decoder;
    ASSERT_EQ(lzwDecodeInit(&lzwBytes, &decoder, 0), 1);
    EXPECT_EQ(decoder, same);
    ASSERT_EQ(lzwDecode(&lzwBytes, out, 2, decoder), 1);
    EXPECT_EQ(out[0], 'z');
    EXPECT_EQ(out[1], 0);
    krnFree(decoder);
}

TEST_F(LzwDecoderTest, NoMemoryForTheRecord) {
    LzwCodeBuffer lzwBytes;
    LzwDecoder* decoder = nullptr;
    krnTestFailCall(KrnCall::alloc, 1, false);
    EXPECT_EQ(lzwDecodeInit(&lzwBytes, &decoder, 0), -1);
    EXPECT_EQ(decoder, nullptr);
}

}  // namespace
