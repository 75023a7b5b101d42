#include "save/block_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/saved_tiff.h"
#include "support/test_host.h"
#include "support/tiff_builder.h"

using namespace pxtif;

namespace {

using testsupport::Bytes;

struct Fault {
    enum Kind { none, shortWrite, failedWrite } kind;
    int32_t nth;       // the krnWrite (from 1) it meets
    int32_t maxBytes;  // shortWrite: what that write moves
};

struct WriterCase {
    const char* name;
    int32_t blockBytes;
    std::vector<int32_t> puts;    // sizes of the puts, in order
    Fault fault;
    std::vector<int32_t> results;  // of each put, then of the flush
    int32_t writes;                // krnWrite calls made in all
    int32_t fileBytes;             // what reached the file
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class BlockWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(BlockWriterTest, WritesTheBytesInOrderAndReportsShortWrites) {
    const WriterCase& c = GetParam();
    const std::string path = testhost::savePath("block_writer.tif");
    std::remove(path.c_str());
    const KrnAccount before = krnTestAccount();
    Bytes expected;
    std::vector<int32_t> results;
    {
        const int32_t handle = krnOpen(path.c_str(), krnOpenForCreating, krnModeRead | krnModeWrite);
        ASSERT_GE(handle, 0);
        krnTestReset();
        if (c.fault.kind == Fault::shortWrite) krnTestShortTransfer(KrnCall::write, c.fault.nth, c.fault.maxBytes, false);
        if (c.fault.kind == Fault::failedWrite) krnTestFailCall(KrnCall::write, c.fault.nth, false);
        BlockWriter writer(c.blockBytes);
        writer.attach(handle);
        uint8_t next = 1;
        for (const int32_t size : c.puts) {
            Bytes bytes(static_cast<size_t>(size));
            for (uint8_t& b : bytes) b = next++;
            expected.insert(expected.end(), bytes.begin(), bytes.end());
            results.push_back(writer.put(bytes.data(), size));
        }
        results.push_back(writer.flush());
        EXPECT_EQ(krnTestCallCount(KrnCall::write), c.writes);
        krnTestReset();
        krnClose(handle);
    }
    EXPECT_EQ(results, c.results);
    const Bytes file = testsupport::readFileBytes(path);
    expected.resize(size_t(c.fileBytes));
    EXPECT_EQ(file, expected);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
}

constexpr int32_t ok = 1;
constexpr int32_t shortWrite = -5;
constexpr Fault noFault{Fault::none, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockWriterTest,
    ::testing::Values(
        WriterCase{"SmallPutsReachTheFileInOneWrite", 64, {10, 20, 30}, noFault, {ok, ok, ok, ok}, 1, 60},
        WriterCase{"APutThatFillsTheBlockWritesIt", 16, {10, 6, 4}, noFault, {ok, ok, ok, ok}, 2, 20},
        WriterCase{"APutOfSeveralBlocksIsSplitIntoWholeBlocks", 8, {30}, noFault, {ok, ok}, 4, 30},
        WriterCase{"AnEmptyFlushWritesNothing", 8, {8}, noFault, {ok, ok}, 1, 8},
        WriterCase{"WithoutABlockEveryPutIsWrittenStraight", 0, {3, 4}, noFault, {ok, ok, ok}, 2, 7},
        WriterCase{"AShortWriteInTheMiddleOfABlockGivesMinusFiveFromThenOn", 16, {10, 10, 5},
                   {Fault::shortWrite, 1, 5}, {ok, shortWrite, shortWrite, shortWrite}, 1, 5},
        WriterCase{"AShortWriteOfALaterBlockKeepsTheBlocksBefore", 8, {20}, {Fault::shortWrite, 2, 3},
                   {shortWrite, shortWrite}, 2, 11},
        WriterCase{"AFailedFlushGivesMinusFive", 16, {4}, {Fault::failedWrite, 1, 0}, {ok, shortWrite}, 1, 0},
        WriterCase{"AShortWriteWithoutABlockGivesMinusFive", 0, {6, 6}, {Fault::shortWrite, 1, 2},
                   {shortWrite, shortWrite, shortWrite}, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole saves through the block: pages whose data spans many blocks, new and appended, come back
// row for row, and an appended file keeps its first page.
struct SaveCase {
    const char* name;
    int32_t formatCode;
    int32_t bits;
    int32_t width;
    int32_t height;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class BlockedSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(BlockedSave, PagesOfManyBlocksComeBackWhole) {
    const SaveCase& c = GetParam();
    const std::string path = testhost::savePath("blocked_save.tif");
    std::remove(path.c_str());
    testhost::RowSource first;
    testhost::fillBilevelRuns(&first, 64, 3);
    ASSERT_EQ(testhost::saveImage(&first, path, 1, saveFormatModifiedHuffman).result, 1);
    testhost::RowSource host;
    if (c.bits == 1) {
        testhost::fillBilevelRuns(&host, c.width, c.height, 7);
    } else {
        testhost::fillHostImage(&host, c.width, c.height, c.bits, 7);
    }
    // The page's data is more than one block, so the block is written out several times, and the
    // last of it must be in the file before the strip tables behind it are rewritten.
    const int64_t dataBytes = int64_t{testhost::storedRowBytes(c.width, c.bits)} * c.height;
    if (c.formatCode != saveFormatModifiedHuffman) {
        ASSERT_GT(dataBytes, 3 * blockWriterBytes);
    }
    const KrnAccount before = krnTestAccount();
    ASSERT_EQ(testhost::saveImage(&host, path, c.bits, c.formatCode, 2).result, 1);
    EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
    // Runs are stored white-is-zero; the host's palette has black first, so their bits come back
    // inverted.
    const auto expectRows = [](const std::vector<Bytes>& rows, const testhost::RowSource& source, int32_t width,
                               bool inverted) {
        ASSERT_EQ(rows.size(), source.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(testhost::significantBits(rows[i], width), testhost::significantBits(source.rows[i], width, inverted))
                << "row " << i;
        }
    };
    expectRows(testhost::loadedRows(path, 1, 1), first, 64, true);
    expectRows(testhost::loadedRows(path, 2, c.bits), host, c.width * c.bits,
               c.formatCode == saveFormatModifiedHuffman);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockedSave,
                         ::testing::Values(SaveCase{"UncompressedGrey", 1, 8, 700, 400},
                                           SaveCase{"UncompressedBilevel", 1, 1, 2480, 1000},
                                           SaveCase{"ModifiedHuffman", saveFormatModifiedHuffman, 1, 2480, 3000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that refuses a row ends the save with its answer; the rows it gave before are in the file,
// as they were when every row was written on its own.
TEST(BlockedSave, ARefusedRowLeavesTheRowsBeforeItInTheFile) {
    const std::string path = testhost::savePath("blocked_refusal.tif");
    for (const int32_t formatCode : {1, saveFormatModifiedHuffman}) {
        SCOPED_TRACE(formatCode);
        std::remove(path.c_str());
        testhost::RowSource host;
        testhost::fillBilevelRuns(&host, 800, 40, 3);
        host.failRowCall = 21;
        host.failRowResult = -7;
        EXPECT_EQ(testhost::saveImage(&host, path, 1, formatCode).result, -7);
        testhost::RowSource whole;
        testhost::fillBilevelRuns(&whole, 800, 20, 3);
        const std::string reference = testhost::savePath("blocked_reference.tif");
        std::remove(reference.c_str());
        ASSERT_EQ(testhost::saveImage(&whole, reference, 1, formatCode).result, 1);
        // The refused file ends with the data of the 20 rows, as the file of those rows alone holds it.
        const Bytes refused = testsupport::readFileBytes(path);
        const Bytes complete = testsupport::readFileBytes(reference);
        const auto chain = savetest::savedChain(complete);
        ASSERT_EQ(chain.size(), 1u);
        Bytes data;
        for (const Bytes& strip : savetest::stripData(complete, chain[0], savetest::byteOrderOf(complete)))
            data.insert(data.end(), strip.begin(), strip.end());
        ASSERT_GT(data.size(), 20u);
        ASSERT_GT(refused.size(), data.size());
        EXPECT_EQ(Bytes(refused.end() - std::ptrdiff_t(data.size()), refused.end()), data);
    }
}

}  // namespace
