// faxSave: the streams it writes for a small page (checked bit for bit), the row order, the host's
// polarity, and the callbacks and resources on every way out, failing kernel calls included.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fax_fixtures.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using namespace faxtest;

// Saves small pages through savePage, with a testhost::RowSource playing the host, and judges the
// result by the bytes written, the rows the host was asked for, and what is left allocated or
// unreleased. FaxStreams compares bytes with bit strings put together from eol and oneDRow, while
// the polarity and row order tests load the stream back and compare pixels. The failure tests arm
// the kernel's shared test counters, so they reset them both before and after each save.
const std::string eol = "000000000001 ";
// A coded row starts with a white run, so a row whose first pixel is black needs the code for
// white 0 first. The row takes 8 + 3 + 6 = 17 bits.
const std::string oneDRow = "00110101 011 001000 ";  // white 0, black 4, white 12

// Mirrors the bits inside each byte and leaves the byte order alone: 00110101 becomes 10101100.
// The argument is a copy, so the caller's bytes stay as they are.
Bytes reversedBytes(Bytes bytes) {
    for (uint8_t& b : bytes) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i) r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
        b = r;
    }
    return bytes;
}

struct StreamCase {
    const char* name;
    int32_t mode;
    int32_t rows;
    bool reversed;
    // Written most significant bit first even when reversed is set; the test mirrors the packed
    // bytes itself.
    std::string code;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the raw bytes
// of the struct.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class FaxStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FaxStreams, AreWrittenBitForBit) {
    const StreamCase& c = GetParam();
    // With no rows there is no string to take a width from, so the empty page is given its 16
    // pixels directly.
    const Page page = c.rows == 0 ? Page(16, 0) : pageOf(std::vector<std::string>(size_t(c.rows), "####............"));
    testhost::RowSource host;
    const SaveRun saved = savePage(host, page, c.mode, c.reversed);
    ASSERT_EQ(saved.result, 1);
    // Mirroring comes after packing, so the padding of the last byte moves as well, from its low
    // bits to its high bits.
    const Bytes expected = c.reversed ? reversedBytes(bits(c.code)) : bits(c.code);
    EXPECT_EQ(saved.data, expected);
    EXPECT_EQ(saved.byteCount, expected.size());
}

std::string repeat(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// In Group 4 the first row is coded against an imaginary white row. Its change at pixel 0 is too
// far from the reference change at 16 for a vertical code, hence H; the change at 16 then matches
// and gives V0. The second row has its changes at 0, 4 and 16 exactly where the row above has
// them, hence three V0.
INSTANTIATE_TEST_SUITE_P(
    Modes, FaxStreams,
    ::testing::Values(
        // An EOL before every row, no fill bits, no RTC.
        StreamCase{"GroupThreeOneD", faxModeGroup3OneD, 2, false, repeat(eol + oneDRow, 2)},
        // K = 4: a one-dimensional row (tag 1), three two-dimensional rows (tag 0: V0 V0 V0), again.
        StreamCase{"GroupThreeTwoD", faxModeGroup3TwoD, 6, false,
                   eol + "1 " + oneDRow + repeat(eol + "0 111 ", 3) + eol + "1 " + oneDRow + eol + "0 111"},
        // H (white 0, black 4) V0, then V0 V0 V0, then EOFB.
        StreamCase{"GroupFour", faxModeGroup4, 2, false, "001 00110101 011 1 111 " + eol + eol},
        StreamCase{"GroupFourLsbFirst", faxModeGroup4, 2, true, "001 00110101 011 1 111 " + eol + eol},
        StreamCase{"EmptyPageIsOnlyEofb", faxModeGroup4, 0, false, eol + eol}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaxSave, BottomUpSourceGivesATopDownPage) {
    const Page page = documentPage(300, 40, 4);
    testhost::RowSource host;
    const SaveRun saved = savePage(host, page, faxModeGroup4, false, SourceForm{2});
    ASSERT_EQ(saved.result, 1);
    // Requests must run 39, 38, down to 0, because the top row of the page is the last one in a
    // bottom-up source.
    std::vector<int32_t> order(40);
    for (int32_t i = 0; i < 40; ++i) order[size_t(i)] = 39 - i;
    EXPECT_EQ(host.requestedRows, order);
    EXPECT_EQ(firstDifferentRow(loadStrips({saved.data}, pageSetup(page, faxModeGroup4)).page, page), -1);
}

TEST(FaxSave, HostWhoseZeroIsBlackIsStoredWhiteIsZero) {
    const Page page = documentPage(300, 40, 4);
    testhost::RowSource host;
    SourceForm form;
    form.valueZeroIsBlack = true;
    const SaveRun saved = savePage(host, page, faxModeGroup3TwoD, false, form);
    ASSERT_EQ(saved.result, 1);
    // The comparison is with the page itself, so a polarity left unconverted would already differ
    // in row 0.
    EXPECT_EQ(firstDifferentRow(loadStrips({saved.data}, pageSetup(page, faxModeGroup3TwoD)).page, page), -1);
}

struct ExitCase {
    const char* name;
    int32_t prepareResult;
    // Counted from 0 at the top of the page; -1 means that no row fails.
    int32_t failRow;
    int32_t mode;
    int32_t expected;
    int32_t releases;
};

// A release is due even when the prepare callback itself fails or answers zero. The unknown mode
// is turned down with no release at all.
TEST(FaxSave, ReleasesOnceOnEveryWayOut) {
    const Page page = documentPage(64, 10, 2);
    for (const ExitCase& c : {ExitCase{"PrepareFails", -3, -1, faxModeGroup4, -3, 1},
                              ExitCase{"PrepareAnswersZero", 0, -1, faxModeGroup4, 0, 1},
                              ExitCase{"RowFails", 1, 4, faxModeGroup3OneD, 0, 1},
                              ExitCase{"Stored", 1, -1, faxModeGroup3TwoD, 1, 1},
                              ExitCase{"UnknownModeIsNotPrepared", 1, -1, 69, pxUnsupportedCompression, 0}}) {
        const KrnAccount before = krnTestAccount();
        testhost::RowSource host;
        host.prepareResult = c.prepareResult;
        // Calls count from 1, so row 4 fails on call 5, and -1 becomes 0, which matches no call.
        host.failRowCall = c.failRow + 1;  // the call that asks for the row, rows coming top first
        const SaveRun saved = savePage(host, page, c.mode, false);
        EXPECT_EQ(saved.result, c.expected) << c.name;
        EXPECT_EQ(host.releaseCalls, c.releases) << c.name;
        EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks) << c.name;
        if (c.failRow >= 0) {
            // The failing request is recorded too, and none may follow it: 5 requests for row 4.
            EXPECT_EQ(host.requestedRows.size(), size_t(c.failRow + 1)) << c.name;
        }
    }
}

// Lets the ordinary callback set up the work bitmap, then takes one pixel off its width. The
// result is passed on unchanged, so the refusal has to come from the width and not from a failed
// prepare.
int32_t PXTIF_CALL prepareNarrowWork(HostBitmap* source, HostBitmap** work, int32_t bitsPerPixel, uint32_t* flags,
                          uint8_t** rowBuffer, int32_t one, uintptr_t userData, uintptr_t userData2, uintptr_t* token) {
    const int32_t result =
        testhost::prepareRows(source, work, bitsPerPixel, flags, rowBuffer, one, userData, userData2, token);
    (*work)->width -= 1;
    return result;
}

TEST(FaxSave, WorkBitmapNarrowerThanTheSourceIsRefused) {
    const Page page = documentPage(64, 10, 2);
    testhost::RowSource host;
    describePage(host, page);
    const std::string path = testsupport::tempDirectory() + "/narrow.bin";
    SaveBlock request = testhost::saveRequest(&host, path, 1, 0);
    request.prepareCallback = prepareNarrowWork;
    // Starts at a value other than 0, so that the check at the end shows faxSave wrote the zero.
    uint32_t byteCount = 99;
    const int32_t handle = krnOpen(path.c_str(), krnOpenForCreating, krnModeRead | krnModeWrite);
    EXPECT_EQ(faxSave(&request, handle, &host.source, 1, faxModeGroup4, 0, reinterpret_cast<uintptr_t>(&host), 0,
                      &byteCount, 0, 0, 0),
              pxUnsupportedDepth);
    krnClose(handle);
    EXPECT_EQ(host.releaseCalls, 1);
    EXPECT_TRUE(host.requestedRows.empty());
    EXPECT_EQ(byteCount, 0u);
}

// Each allocation and each write failing in turn (the lead-in write of the fixture included) ends
// the save with a result code, everything released, releaseCallback called once.
TEST(FaxSave, FailingKernelCallsAreReported) {
    const Page page = noisePage(1728, 120, 3);  // large enough for several output drains
    for (KrnCall kind : {KrnCall::alloc, KrnCall::write}) {
        // There is no upper bound: the loop ends once a save makes fewer than nth calls, meaning
        // the armed failure was never reached. With 5 writes, rounds 1 to 5 fail and round 6
        // succeeds.
        for (int32_t nth = 1;; ++nth) {
            const KrnAccount before = krnTestAccount();
            krnTestReset();
            krnTestFailCall(kind, nth, false);
            testhost::RowSource host;
            const SaveRun saved = savePage(host, page, faxModeGroup3TwoD, false, SourceForm{0, 0});
            // Read before the reset that follows, which clears the count.
            const int32_t calls = krnTestCallCount(kind);
            krnTestReset();
            EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
            EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
            if (calls < nth) {
                EXPECT_EQ(saved.result, 1);
                // At least two calls of this kind must have been made to fail, or the loop has
                // tested next to nothing.
                EXPECT_GT(nth, 2);
                break;
            }
            EXPECT_EQ(saved.result, kind == KrnCall::alloc ? pxNoMemory : pxShortWrite) << nth;
            // Compared with prepareCalls and not with 1, since a failure ahead of the prepare
            // callback leaves both at 0.
            EXPECT_EQ(host.releaseCalls, host.prepareCalls) << nth;
        }
    }
}

// A write that transfers only part of its bytes gives the same code as one that fails outright.
TEST(FaxSave, ShortWriteIsReported) {
    const Page page = documentPage(500, 20, 3);
    krnTestReset();
    krnTestShortTransfer(KrnCall::write, 2, 3, false);
    testhost::RowSource host;
    const SaveRun saved = savePage(host, page, faxModeGroup4, false, SourceForm{0, 1});
    krnTestReset();
    EXPECT_EQ(saved.result, pxShortWrite);
    EXPECT_EQ(host.releaseCalls, 1);
}

}  // namespace
