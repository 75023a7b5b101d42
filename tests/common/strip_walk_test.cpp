/*
 * Walks strip tables over a small in-memory file and compares each strip's outcome, its byte count
 * and the number of seeks with what the case expects. The file holds its own offsets as content,
 * so a byte read tells where the cursor stood. For each case the test opens the file, points a
 * cursor at the tables, sets a fault if asked, then alternates startNextStrip with readStripSpan
 * until the strip gives nothing more. A separate test outside the fixture drives
 * readNextStripSpan, which moves from strip to strip by itself.
 */
#include "strip_walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"

using namespace pxcommon;

namespace {

// Must stay at or below 256, or uint8_t(i) would repeat and a byte would no longer name a single
// offset.
constexpr int32_t fileBytes = 100;
constexpr const char* fileName = "memory:common/strips.bin";

// The fax library's rules: a table ended by a 0 entry, cut to the file, every strip sought, a
// failed seek an error, a short read the end of its strip. The filter's are the defaults.
StripWalkRules faxRules() { return StripWalkRules{fileBytes, true, true, true, true}; }

enum class Fault { none, firstSeekFails, firstReadShort };

struct Strip {
    StripStart start;
    int32_t bytes;  // read through spans of at most 8 bytes
    bool operator==(const Strip&) const = default;
};

// The length of strips sets how often startNextStrip is called, so a case can ask again after the
// table has ended and expect the same answer.
struct WalkCase {
    const char* name;
    bool fax;
    std::vector<uint32_t> offsets, counts;
    Fault fault;
    std::vector<Strip> strips;
    int32_t seeks;
};

class StripWalk : public testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override {
        std::vector<uint8_t> bytes(fileBytes);
        for (int32_t i = 0; i < fileBytes; ++i) bytes[size_t(i)] = uint8_t(i);
        krnTestMemoryFile(fileName, bytes.data(), fileBytes);
    }
    void TearDown() override { krnTestDropMemoryFile(fileName); }
};

TEST_P(StripWalk, TakesTheStripsByItsRules) {
    const WalkCase& c = GetParam();
    const int32_t handle = krnOpen(fileName, krnOpenForReading, krnModeRead);
    ASSERT_GE(handle, 0);
    StripTableCursor cursor;
    cursor.offsetCursor = c.offsets.data();
    cursor.countCursor = c.counts.data();
    if (c.fax) {
        cursor.rules = faxRules();
    } else {
        // Only the default rules get an end pointer. Nothing here tells a fax cursor how long the
        // vectors are, so a fax case without a 0 entry must not list more strips than its tables
        // hold.
        cursor.offsetEnd = c.offsets.data() + c.offsets.size();
    }
    // Placed after krnOpen and before the faults, because the seek count and the faults' call
    // number 1 are meant for the walk alone.
    krnTestReset();
    if (c.fault == Fault::firstSeekFails) krnTestFailCall(KrnCall::seek, 1, false);
    if (c.fault == Fault::firstReadShort) krnTestShortTransfer(KrnCall::read, 1, 3, false);
    std::vector<Strip> walked;
    for (size_t s = 0; s < c.strips.size(); ++s) {
        Strip strip{startNextStrip(handle, &cursor), 0};
        uint8_t span[8];
        // Runs after every outcome, so an empty or ended strip must also give no bytes here. A
        // 12-byte strip takes at least two spans.
        for (int32_t got; (got = readStripSpan(handle, &cursor, span, 8)) > 0;) {
            // Each byte of the file is its own offset: the span is where the strip lies.
            EXPECT_EQ(span[0], uint8_t(c.offsets[s] + uint32_t(strip.bytes))) << s;
            strip.bytes += got;
        }
        walked.push_back(strip);
    }
    EXPECT_EQ(walked, c.strips);
    EXPECT_EQ(krnTestCallCount(KrnCall::seek), c.seeks);
    krnTestReset();
    krnClose(handle);
}

constexpr StripStart started = StripStart::started;
constexpr StripStart empty = StripStart::empty;
constexpr StripStart ended = StripStart::tableEnded;

// The seek counts show when the file position is reused: a strip at 10 of 5 bytes leaves it at 15,
// so a next strip at 15 costs no seek by default but a second one under the fax rules. In the cut
// case, offset 90 with count 50 keeps 10 bytes of the 100, while offsets 100 and 250 leave nothing
// and are not sought.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripWalk,
    testing::Values(
        WalkCase{"ZeroCountIsAnEmptyStrip", false, {10, 30, 50}, {5, 0, 5}, Fault::none,
                 {{started, 5}, {empty, 0}, {started, 5}}, 3},
        WalkCase{"ZeroCountEndsTheFaxTable", true, {10, 30, 50}, {5, 0, 5}, Fault::none,
                 {{started, 5}, {ended, 0}, {ended, 0}}, 1},
        WalkCase{"ZeroOffsetEndsEitherTable", false, {10, 0, 50}, {5, 5, 5}, Fault::none,
                 {{started, 5}, {ended, 0}, {ended, 0}}, 1},
        WalkCase{"TableEndsAtItsCount", false, {10}, {5}, Fault::none, {{started, 5}, {ended, 0}}, 1},
        WalkCase{"StripsAreCutToTheFile", true, {90, 100, 250}, {50, 4, 4}, Fault::none,
                 {{started, 10}, {empty, 0}, {empty, 0}}, 1},
        WalkCase{"FollowingStripIsNotSoughtAgain", false, {10, 15}, {5, 5}, Fault::none,
                 {{started, 5}, {started, 5}}, 1},
        WalkCase{"FaxSeeksEveryStrip", true, {10, 15}, {5, 5}, Fault::none, {{started, 5}, {started, 5}}, 2},
        WalkCase{"FailedSeekLeavesAnEmptyStrip", false, {10, 30}, {5, 5}, Fault::firstSeekFails,
                 {{empty, 0}, {started, 5}}, 2},
        WalkCase{"FailedSeekEndsTheFaxWalk", true, {10, 30}, {5, 5}, Fault::firstSeekFails,
                 {{StripStart::seekFailed, 0}}, 1},
        WalkCase{"ShortReadIsReadOn", false, {10}, {12}, Fault::firstReadShort, {{started, 12}}, 1},
        WalkCase{"ShortReadEndsTheFaxStrip", true, {10}, {12}, Fault::firstReadShort, {{started, 3}}, 1}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(StripWalkSpans, NextSpanGoesOnIntoTheFollowingStrips) {
    std::vector<uint8_t> bytes(fileBytes);
    for (int32_t i = 0; i < fileBytes; ++i) bytes[size_t(i)] = uint8_t(i);
    krnTestMemoryFile(fileName, bytes.data(), fileBytes);
    const int32_t handle = krnOpen(fileName, krnOpenForReading, krnModeRead);
    ASSERT_GE(handle, 0);
    // Six bytes at 20 come as spans of 4 and 2, beginning with bytes 20 and 24. A span stops at
    // the end of its strip even when the buffer has room.
    const uint32_t offsets[] = {20, 0, 60};
    const uint32_t counts[] = {6, 4, 3};
    StripTableCursor cursor;
    cursor.offsetCursor = offsets;
    cursor.countCursor = counts;
    cursor.offsetEnd = offsets + 3;
    uint8_t span[4];
    std::vector<int32_t> sizes;
    std::vector<uint8_t> first;
    for (int32_t got; (got = readNextStripSpan(handle, &cursor, span, 4)) > 0;) {
        sizes.push_back(got);
        first.push_back(span[0]);
    }
    // The zero offset ends the table: strip 2 is never reached.
    EXPECT_EQ(sizes, (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(first, (std::vector<uint8_t>{20, 24}));
    krnClose(handle);
    krnTestDropMemoryFile(fileName);
}

}  // namespace
