/*
 * Checks how one TIFF directory leads to the next. nextDirectory() reads a four-byte link at the
 * current file position, holds it against the file size its caller passes and then reads the entry
 * count at the new place, so the tests seek to linkAt first. They compare the result, the cursor
 * and mostly the final position as well. directoryLinkPosition() works on cursor values alone and
 * needs no file.
 */
#include <gtest/gtest.h>

#include "tiff/directory_chain.h"
#include "support/tiff_test_files.h"

using namespace pxtif;

namespace {

using tifftest::Bytes;
using tifftest::OpenFile;

constexpr size_t linkAt = 180;  // where the current directory's link lies in the test file

struct LinkCase {
    const char* name;
    // Wide enough to hold both -100 and 0x80000010 as written; the low 32 bits are what goes into
    // the file.
    int64_t link;
    size_t fileBytes;
    int32_t fileSizeGiven;  // 0: the real size
    bool followed;
};

class NextDirectory : public tifftest::KernelAccounted,
                      public ::testing::WithParamInterface<std::tuple<LinkCase, char>> {};

TEST_P(NextDirectory, FollowsOnlyLinksWithinBounds) {
    const auto& [c, byteOrder] = GetParam();
    const testsupport::TiffBuilder numbers(byteOrder);
    Bytes file(c.fileBytes, 0);
    const Bytes link = numbers.u32(uint32_t(c.link));
    std::copy(link.begin(), link.end(), file.begin() + linkAt);
    // Every place a link may name holds an entry count of 5.
    if (c.link >= 0 && size_t(c.link) + 2 <= file.size()) {
        // Links that must not be followed get the count too: a wrong step to 136 would show as
        // offset 136 and count 5 instead of 100 and 7.
        const Bytes count = numbers.u16(5);
        file[size_t(c.link)] = count[0];
        file[size_t(c.link) + 1] = count[1];
    }
    OpenFile f(file);
    const int32_t fileSize = c.fileSizeGiven ? c.fileSizeGiven : f.size();
    ASSERT_EQ(krnSeek(f.handle(), linkAt, krnSeekSet), int32_t(linkAt));
    TiffCursor cursor{byteOrder, 42, 100, 7};

    ASSERT_EQ(nextDirectory(f.handle(), &cursor, fileSize), c.followed ? 1 : 0);
    if (c.followed) {
        EXPECT_EQ(int32_t{cursor.directoryOffset}, int32_t(c.link));
        EXPECT_EQ(directoryEntryCount(cursor), 5);
        // The position is past the two-byte count, on the first entry: a link of 9 leaves it at
        // 11.
        EXPECT_EQ(krnSeek(f.handle(), 0, krnSeekCurrent), int32_t(c.link + 2));
    } else {
        // A link that ends the chain leaves the cursor alone; the position has moved over the link.
        EXPECT_EQ(int32_t{cursor.directoryOffset}, 100);
        EXPECT_EQ(directoryEntryCount(cursor), 7);
        EXPECT_EQ(krnSeek(f.handle(), 0, krnSeekCurrent), int32_t(linkAt + 4));
    }
}

// In a file of 200 bytes a link must lie above 8 and below 200 - 64 = 136 to be followed.
const LinkCase linkCases[] = {
    {"LinkOfZeroEndsTheChain", 0, 200, 0, false},
    {"LinkOfEightEndsTheChain", 8, 200, 0, false},
    {"LinkOfNineIsFollowed", 9, 200, 0, true},
    {"LinkBelowSizeLessSixtyFourIsFollowed", 135, 200, 0, true},
    {"LinkAtSizeLessSixtyFourEndsTheChain", 136, 200, 0, false},
    {"NegativeLinkEndsTheChain", -100, 200, 0, false},
    {"LinkAboveSignedRangeEndsTheChain", 0x80000010, 200, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, NextDirectory,
                         ::testing::Combine(::testing::ValuesIn(linkCases), ::testing::Values('I', 'M')),
                         tifftest::caseInByteOrder<LinkCase>);

class DirectoryChain : public tifftest::KernelAccounted {};

TEST_F(DirectoryChain, ShortLinkEndsTheChain) {
    // Of the link's four bytes, just those at 180 and 181 exist.
    OpenFile f(Bytes(182, 0));
    ASSERT_EQ(krnSeek(f.handle(), linkAt, krnSeekSet), int32_t(linkAt));
    TiffCursor cursor{'I', 42, 100, 7};
    EXPECT_EQ(nextDirectory(f.handle(), &cursor, 1000), 0);
    EXPECT_EQ(int32_t{cursor.directoryOffset}, 100);
}

TEST_F(DirectoryChain, ShortEntryCountKeepsTheNewOffsetWithTheOldCount) {
    // The caller's size says the link lies well inside, but the file ends within the count.
    Bytes file(190, 0);
    // The low byte comes first in 'I' order, so this is a link of 189. Of the count at 189 and 190
    // the file holds one byte.
    file[linkAt] = 189;
    OpenFile f(file);
    ASSERT_EQ(krnSeek(f.handle(), linkAt, krnSeekSet), int32_t(linkAt));
    TiffCursor cursor{'I', 42, 100, 7};
    EXPECT_EQ(nextDirectory(f.handle(), &cursor, 1000), 0);
    EXPECT_EQ(int32_t{cursor.directoryOffset}, 189);
    EXPECT_EQ(directoryEntryCount(cursor), 7);
}

TEST_F(DirectoryChain, LinkPositionLiesBehindTheEntries) {
    int32_t position = 0;
    ASSERT_EQ(directoryLinkPosition(TiffCursor{'I', 42, 100, 3}, &position), 1);
    EXPECT_EQ(position, 100 + 2 + 36);
    // 65535 entries are counted as such, never as -1.
    ASSERT_EQ(directoryLinkPosition(TiffCursor{'I', 42, 8, int16_t(-1)}, &position), 1);
    EXPECT_EQ(position, 8 + 2 + 12 * 65535);
    // 0x7FFFFFF0 + 2 + 36 passes the largest int32_t by 23, so no position can be given.
    EXPECT_EQ(directoryLinkPosition(TiffCursor{'I', 42, 0x7FFFFFF0, 3}, &position), 0);
}

}  // namespace
