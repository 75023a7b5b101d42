// The shared T.4 bit reader and one-dimensional row decoder: rows decode alike however the input is
// cut into buffer loads (a code straddling two loads, the 8-byte and the byte-wise refill, FillOrder
// 2), the source is asked for more only when the window runs low, and where the Modified Huffman
// and the fax rules differ each keeps its own result.
#include "t4_row_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/code_bits.h"

namespace {

using pxcommon::T4BitReader;

using BitWriter = testsupport::CodeBitWriter;

// Hands out the bytes a load of at most `chunk` at a time and counts the loads and when they came.
template <int32_t LoadBelow>
struct ChunkSource {
    static constexpr int32_t loadBelow = LoadBelow;
    const std::vector<uint8_t>* bytes;
    size_t chunk;
    size_t at = 0;
    std::vector<int32_t> bitsAtLoad;

    bool load(T4BitReader& reader) {
        if (at >= bytes->size()) return false;
        bitsAtLoad.push_back(reader.bits);
        const size_t n = std::min(chunk, bytes->size() - at);
        reader.next = bytes->data() + at;
        reader.end = reader.next + n;
        at += n;
        return true;
    }
};

struct ModifiedHuffman {
    static constexpr bool eolEndsRow = false;
    static constexpr bool overlongEndsRow = true;
};
struct Fax {
    static constexpr bool eolEndsRow = true;
    static constexpr bool overlongEndsRow = false;
};

struct Changes {
    std::vector<int32_t> positions;
    int32_t capacity = 1000;
    bool add(int32_t position) {
        if (int32_t(positions.size()) >= capacity) return false;
        positions.push_back(position);
        return true;
    }
    bool hasRoom(int32_t more) const { return int32_t(positions.size()) + more <= capacity; }
};

std::vector<uint8_t> turned(std::vector<uint8_t> bytes) {
    for (uint8_t& byte : bytes) byte = pxcommon::reversedBytes[byte];
    return bytes;
}

// Decodes rows of width from bytes given in loads of chunk bytes; the changes of each row.
template <typename Rules, int32_t LoadBelow = 57>
std::vector<std::vector<int32_t>> decodeRows(const std::vector<uint8_t>& bytes, size_t chunk, int32_t width,
                                             int32_t rows, bool reversed = false, std::vector<int32_t>* loads = nullptr) {
    ChunkSource<LoadBelow> source{&bytes, chunk, 0, {}};
    T4BitReader reader;
    reader.reversed = reversed;
    std::vector<std::vector<int32_t>> out;
    for (int32_t r = 0; r < rows; ++r) {
        Changes changes;
        pxcommon::T4RowEnd end;
        EXPECT_EQ(pxcommon::t4DecodeRunRow<Rules>(reader, source, width, changes, &end), pxcommon::t4RowDone) << "row " << r;
        out.push_back(changes.positions);
    }
    if (loads != nullptr) *loads = source.bitsAtLoad;
    return out;
}

TEST(T4RowDecoder, RowsDecodeAlikeHoweverTheInputIsLoaded) {
    // Rows of short and long codes (the longest are 12 and 13 bits), one after another without any
    // alignment, so that codes fall across every kind of load boundary.
    const int32_t width = 3000;
    const std::vector<std::vector<int32_t>> rowRuns = {
        {1, 1, 2, 3, 63, 64, 65, 127, 1728, 1, 946},  // white and black make-up codes
        {2560, 0, 440},                               // an extended make-up code, a black run of 0
        {0, 2600, 400},                               // black first: a white run of 0
        {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2950},
    };
    BitWriter writer;
    for (const auto& runs : rowRuns) writer.runs(runs);
    const std::vector<std::vector<int32_t>> whole = decodeRows<Fax>(writer.bytes, writer.bytes.size(), width, 4);
    for (size_t r = 0; r < rowRuns.size(); ++r) {
        std::vector<int32_t> expected;
        int32_t at = 0;
        for (size_t i = 0; i + 1 < rowRuns[r].size(); ++i) expected.push_back(at += rowRuns[r][i]);
        EXPECT_EQ(whole[r], expected) << "row " << r;
    }
    for (const size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(8), size_t(9), size_t(13)}) {
        EXPECT_EQ((decodeRows<Fax>(writer.bytes, chunk, width, 4)), whole) << "loads of " << chunk;
        EXPECT_EQ((decodeRows<ModifiedHuffman, 13>(writer.bytes, chunk, width, 4)), whole) << "loads of " << chunk;
        EXPECT_EQ((decodeRows<Fax>(turned(writer.bytes), chunk, width, 4, true)), whole) << "FillOrder 2, loads of " << chunk;
    }
}

TEST(T4BitReader, AsksTheSourceOnlyWhenTheWindowRunsBelowItsMark) {
    BitWriter writer;
    for (int32_t r = 0; r < 8; ++r) writer.runs({7, 9, 11, 13, 960});
    std::vector<int32_t> loads;
    decodeRows<ModifiedHuffman, 13>(writer.bytes, 4, 1000, 8, false, &loads);
    ASSERT_FALSE(loads.empty());
    for (const int32_t bits : loads) EXPECT_LT(bits, 13);
    decodeRows<Fax>(writer.bytes, 4, 1000, 8, false, &loads);
    for (const int32_t bits : loads) EXPECT_LT(bits, 57);
}

TEST(T4BitReader, ZerosFollowTheEndAndTellTheOverrun) {
    const std::vector<uint8_t> bytes = {0xB0};  // white 4, then the end
    ChunkSource<57> source{&bytes, 1, 0, {}};
    T4BitReader reader;
    pxcommon::t4Refill(reader, source);
    EXPECT_EQ(pxcommon::t4Peek(reader, 4), 0xBu);
    pxcommon::t4Consume(reader, 8);
    EXPECT_FALSE(pxcommon::t4Overrun(reader));
    pxcommon::t4Refill(reader, source);
    EXPECT_EQ(pxcommon::t4Peek(reader, 13), 0u);
    pxcommon::t4Consume(reader, 1);
    EXPECT_TRUE(pxcommon::t4Overrun(reader));
}

struct RulesCase {
    const char* name;
    std::string bits;  // the coded row, '0' and '1'
    int32_t width;
    int32_t mhStatus;
    std::vector<int32_t> mhChanges;
    int32_t faxStatus;
    std::vector<int32_t> faxChanges;
    int32_t capacity = 1000;
    int32_t bitsTaken = -1;  // when not -1: the bits the row took, under both rules
};

std::vector<uint8_t> bytesOf(const std::string& bits) {
    BitWriter writer;
    for (const char c : bits) {
        if (c == '0' || c == '1') writer.put(c == '1', 1);
    }
    return writer.bytes;
}

template <typename Rules>
int32_t decodeOne(const RulesCase& c, std::vector<int32_t>* changesOut) {
    const std::vector<uint8_t> bytes = bytesOf(c.bits);
    ChunkSource<57> source{&bytes, bytes.size(), 0, {}};
    T4BitReader reader;
    Changes changes;
    changes.capacity = c.capacity;
    pxcommon::T4RowEnd end;
    const int32_t status = pxcommon::t4DecodeRunRow<Rules>(reader, source, c.width, changes, &end);
    *changesOut = changes.positions;
    if (c.bitsTaken >= 0) {
        EXPECT_EQ(int32_t(bytes.size()) * 8 - reader.bits, c.bitsTaken) << c.name;
    }
    return status;
}

TEST(T4RowDecoder, EachRuleSetKeepsItsResult) {
    using pxcommon::t4RowDone;
    using pxcommon::t4RowEol;
    using pxcommon::t4RowError;
    const std::string eol = "000000000001";
    const RulesCase cases[] = {
        // white 4 (1011), black 2 (11), then an EOL before the row is complete.
        {"EolInsideARow", "1011 11" + eol, 16, t4RowError, {4, 6}, t4RowEol, {4, 6}},
        // white 2 (0111), black 9 (000100) past the right edge of 8: the Modified Huffman row ends
        // where the black run began, undrawn (closed at once); a fax row cuts it at the edge.
        {"BlackRunPastTheEdge", "0111 000100", 8, t4RowDone, {2, 2}, t4RowDone, {2}},
        // Make-up codes adding up far past a row of 100 (three of 2560: 000000011111), then white 0.
        {"MakeUpsFarPastTheRow", "000000011111 000000011111 000000011111 00110101", 100, t4RowDone, {}, t4RowError, {}},
        // A white run of 4 that ends the row of 4 is followed by a black code (11) of the next row: a
        // pair look-up must not take it, so the row ends on its own code.
        {"WhiteRunEndingTheRowLeavesTheNextCode", "1011 11", 4, t4RowDone, {}, t4RowDone, {}, 1000, 4},
        // Zero-length runs (white 0, black 0) repeat a position until the array is full: only then
        // does a fax row fail, taking no pair past the room left.
        {"FullChangeArray", "1011 0000110111 00110101 11 0111", 8, t4RowDone, {4, 4, 4, 6}, t4RowError, {4, 4, 4}, 3},
    };
    for (const RulesCase& c : cases) {
        std::vector<int32_t> changes;
        RulesCase mh = c;
        mh.capacity = 1000;
        EXPECT_EQ(decodeOne<ModifiedHuffman>(mh, &changes), c.mhStatus) << c.name;
        EXPECT_EQ(changes, c.mhChanges) << c.name << " (Modified Huffman)";
        EXPECT_EQ(decodeOne<Fax>(c, &changes), c.faxStatus) << c.name;
        EXPECT_EQ(changes, c.faxChanges) << c.name << " (fax)";
    }
}

}  // namespace
