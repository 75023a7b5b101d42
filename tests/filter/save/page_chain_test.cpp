#include "save/page_chain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "save/directory_writer.h"
#include "save/strip_table_patch.h"
#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/saved_tiff.h"
#include "support/tiff_builder.h"

using namespace pxtif;

namespace {

using savetest::u16At;
using savetest::u32At;
using testsupport::Bytes;
using testsupport::TiffBuilder;

Bytes pages(int count, char order = 'I') {
    TiffBuilder b(order);
    for (int i = 0; i < count; ++i) b.page().image(8, 2, 8).strips({Bytes(16, static_cast<uint8_t>(i + 1))});
    return b.bytes();
}

struct Opened {
    int32_t result = 0;
    SaveTarget target{};
    int32_t position = -1;
    Bytes file;
    bool exists = false;
};

// openTarget on a file holding initial (none when absent), then closes what it opened.
Opened open(const std::optional<Bytes>& initial, int32_t pageNumber, uint32_t flags = 0) {
    const std::string path = testsupport::tempDirectory() + "/page_chain.tif";
    std::remove(path.c_str());
    if (initial) testsupport::writeTempFile("page_chain.tif", *initial);
    SaveBlock request{};
    request.fileName = path.c_str();
    request.pageNumber = pageNumber;
    request.flags = flags;
    Opened o;
    o.result = openTarget(&request, &o.target);
    if (o.result >= 0) {
        o.position = krnSeek(o.result, 0, krnSeekCurrent);
        krnClose(o.result);
    }
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        o.exists = true;
        o.file = testsupport::readFileBytes(path);
    }
    return o;
}

struct AppendCase {
    const char* name;
    std::function<Bytes()> file;
    int32_t pageNumber;
    uint32_t flags;
    int linkedDirectory;  // index of the directory whose link now names the old end of the file
};

class Appending : public testing::TestWithParam<AppendCase> {};

TEST_P(Appending, LinksTheLastDirectoryToTheOldEnd) {
    const AppendCase& c = GetParam();
    const Bytes before = c.file();
    const Opened o = open(before, c.pageNumber, c.flags);
    ASSERT_GE(o.result, 0);
    EXPECT_EQ(o.target.writeHeader, 0);
    EXPECT_EQ(o.target.directoryPosition, static_cast<int32_t>(before.size()));
    EXPECT_EQ(o.position, static_cast<int32_t>(before.size()));
    const char order = savetest::byteOrderOf(before);
    EXPECT_EQ(o.target.byteOrder, order);

    // Only the link changed, and it names the old end in the file's own byte order.
    TiffBuilder layout(order);
    const uint32_t linkAt = savetest::savedChain(before)[static_cast<size_t>(c.linkedDirectory)].linkPosition;
    ASSERT_EQ(o.file.size(), before.size());
    EXPECT_EQ(u32At(o.file, linkAt, order), before.size());
    Bytes expected = before;
    const Bytes link = layout.u32(static_cast<uint32_t>(before.size()));
    std::copy(link.begin(), link.end(), expected.begin() + linkAt);
    EXPECT_EQ(o.file, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Appending,
    testing::Values(
        AppendCase{"PageTwoGoesBehindTheOnlyPage", [] { return pages(1); }, 2, 0, 0},
        AppendCase{"PageFiveOfTwoPagesBecomesTheThird", [] { return pages(2); }, 5, 0, 1},
        AppendCase{"AppendFlagOnPageOne", [] { return pages(2); }, 1, saveFlagAppend, 1},
        AppendCase{"BigEndianFileGetsABigEndianLink", [] { return pages(3, 'M'); }, 2, 0, 2},
        AppendCase{"OddEndIsKept",
                   [] {
                       TiffBuilder b;
                       b.page().image(8, 2, 8).strips({Bytes(16, 1)}).trailer({0xAB});
                       return b.bytes();
                   },
                   2, 0, 0},
        AppendCase{"LinkBeyondTheFileIsReplaced",
                   [] {
                       TiffBuilder b;
                       b.page().image(8, 2, 8).strips({Bytes(16, 1)}).linkTo(0x40000000);
                       return b.bytes();
                   },
                   2, 0, 0}),
    [](const testing::TestParamInfo<AppendCase>& info) { return info.param.name; });

TEST(OpenTarget, NewFilesAreCreatedOrEmptied) {
    struct Case {
        const char* name;
        std::optional<Bytes> file;
        int32_t pageNumber;
    };
    const Case cases[] = {{"Absent", std::nullopt, 1}, {"AbsentPageTwo", std::nullopt, 2}, {"ExistingPageOne", pages(2), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened o = open(c.file, c.pageNumber);
        ASSERT_GE(o.result, 0);
        EXPECT_EQ(o.target.writeHeader, 1);
        EXPECT_EQ(o.target.directoryPosition, 0);
        EXPECT_EQ(o.target.byteOrder, 'I');
        EXPECT_EQ(o.position, 0);
        EXPECT_TRUE(o.exists);
        EXPECT_TRUE(o.file.empty());
    }
}

TEST(OpenTarget, FilesThatAreNotReadableTiffAreLeftAlone) {
    Bytes noFirstDirectory = pages(1);
    noFirstDirectory[4] = 0xF0;  // the first directory lies beyond the end
    TiffBuilder looping;
    looping.page().image(8, 2, 8).strips({Bytes(16, 1)});
    looping.page().image(8, 2, 8).strips({Bytes(16, 2)}).linkToPage(0);
    // The second directory's strip table lies beyond the end of the file: it does not decode, and
    // linking the new page behind the first would cut it off.
    TiffBuilder undecodable;
    undecodable.page().image(8, 2, 8).strips({Bytes(16, 1)});
    undecodable.page().image(8, 2, 8).rawEntry(273, testsupport::tLong, 4, 0x7FFFFF00).trailer(Bytes(80, 0));
    // The first directory links one byte into its own link field, where a directory of no entries
    // begins whose link lies across the last byte of the first one's: the new page's offset would
    // overwrite that byte, cutting off the second page and the new one.
    TiffBuilder overlapping;
    overlapping.page().image(8, 2, 8).strips({Bytes(16, 0)});
    const Bytes plain = overlapping.bytes();
    const uint32_t firstLink = overlapping.directoryOffset(0) + 2 + 12 * u16At(plain, overlapping.directoryOffset(0), 'I');
    overlapping.linkTo(static_cast<int32_t>(firstLink + 1)).trailer(Bytes(80, 0));
    // The only directory begins in the header, at byte 5: no entries, and its link lies across the
    // header's last byte, the top byte of the first directory's offset.
    const Bytes inTheHeader{'I', 'I', 42, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    const Bytes files[] = {Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, Bytes{},
                           noFirstDirectory, looping.bytes(), undecodable.bytes(), overlapping.bytes(), inTheHeader};
    for (const Bytes& file : files) {
        const Opened o = open(file, 2);
        EXPECT_EQ(o.result, pxCannotCreate);
        EXPECT_EQ(o.file, file);
    }
    EXPECT_EQ(krnTestAccount().openHandles, 0);
}

TEST(OpenTarget, AnExistingFileThatDoesNotOpenForReadingIsNotEmptied) {
    const Bytes file = pages(1);
    krnTestReset();
    krnTestFailCall(KrnCall::open, 1, false);  // the open for reading
    const Opened o = open(file, 2);
    krnTestReset();
    EXPECT_EQ(o.result, pxCannotCreate);
    EXPECT_EQ(o.file, file);
}

// A file too large for the kernel to serve cannot be read, and an append must not fall back to
// emptying it.
TEST(OpenTarget, AFileTooLargeToReadIsNotEmptied) {
    const std::string path = testsupport::tempDirectory() + "/page_chain_huge.tif";
    const Bytes head = pages(1);
    testsupport::writeTempFile("page_chain_huge.tif", head);
    if (truncate(path.c_str(), off_t{3} << 30) != 0) GTEST_SKIP() << "no sparse 3 GiB file here";
    SaveBlock request{};
    request.fileName = path.c_str();
    request.pageNumber = 2;
    SaveTarget target{};
    EXPECT_EQ(openTarget(&request, &target), pxCannotCreate);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, off_t{3} << 30);
    std::remove(path.c_str());
}

// Every kernel call of an append failing in turn: nothing leaks, every handle is closed once, and
// the file is either as it was or carries exactly the new link.
TEST(OpenTarget, FailuresWhileAppendingNeverDamageTheFile) {
    const Bytes before = pages(2, 'M');
    Bytes linked = before;
    const uint32_t linkAt = savetest::savedChain(before)[1].linkPosition;
    const Bytes link = TiffBuilder('M').u32(static_cast<uint32_t>(before.size()));
    std::copy(link.begin(), link.end(), linked.begin() + linkAt);

    for (const KrnCall kind : {KrnCall::alloc, KrnCall::read, KrnCall::write, KrnCall::seek, KrnCall::open}) {
        for (int32_t nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(kind) << " #" << nth);
            const KrnAccount account = krnTestAccount();
            krnTestReset();
            krnTestFailCall(kind, nth, false);
            const Opened o = open(before, 2);
            const bool reached = krnTestCallCount(kind) >= nth;
            krnTestReset();
            EXPECT_EQ(krnTestAccount().liveBlocks, account.liveBlocks);
            EXPECT_EQ(krnTestAccount().openHandles, 0);
            EXPECT_EQ(krnTestAccount().badCloses, account.badCloses);
            if (o.result >= 0) {
                EXPECT_EQ(o.file, linked);
            } else {
                EXPECT_TRUE(o.file == before || o.file == linked);
            }
            if (!reached) {
                EXPECT_GE(o.result, 0);
                break;
            }
        }
    }
}

// A page laid out by the directory writer, then patched with the coded sizes.
struct Patched {
    Bytes file;
    savetest::SavedDirectory directory;
    int32_t result = 0;
};

Patched writeAndPatch(const Bytes& prefix, int32_t compression, const std::vector<uint32_t>& provisional,
                      const std::vector<uint32_t>& coded, const Bytes& stripData) {
    const std::string path = testsupport::writeTempFile("patch.tif", prefix);
    const int32_t handle = krnOpen(path.c_str(), krnOpenForAppending, krnModeWrite);
    const int32_t position = krnSeek(handle, 0, krnSeekEnd);
    const char order = prefix.empty() ? 'I' : savetest::byteOrderOf(prefix);
    if (!prefix.empty()) {
        // Link the file's last directory here, as openTarget does.
        const uint32_t linkAt = savetest::savedChain(prefix).back().linkPosition;
        krnSeek(handle, static_cast<int32_t>(linkAt), krnSeekSet);
        const Bytes link = TiffBuilder(order).u32(static_cast<uint32_t>(position));
        krnWrite(handle, link.data(), 4);
        krnSeek(handle, position, krnSeekSet);
    }
    SaveBlock request{};
    uint8_t palette[768] = {255, 255, 255};
    const PageDescription page{8, static_cast<int32_t>(provisional.size()), 1, palette,
                               static_cast<int32_t>(provisional.size()), provisional.data(), 1, compression, 200, 200};
    EXPECT_EQ(writeDirectory(&request, handle, page, prefix.empty() ? 1 : 0, order), 1);
    krnWrite(handle, stripData.data(), static_cast<int32_t>(stripData.size()));
    Patched p;
    p.result = patchStripTables(handle, coded.data(), static_cast<int32_t>(coded.size()), prefix.empty() ? 0 : position);
    krnClose(handle);
    p.file = testsupport::readFileBytes(path);
    p.directory = savetest::savedChain(p.file).back();
    return p;
}

TEST(PatchStripTables, RowStripsGetTheirCodedSizesAndOffsets) {
    // Strip data that reads like StripOffsets and StripByteCounts entries naming the header: a
    // patch that took it for directory entries would overwrite the header.
    const TiffBuilder layout;
    Bytes data;
    for (const uint32_t tag : {273u, 279u}) {
        for (const Bytes& part : {layout.u16(tag), layout.u16(4), layout.u32(3), layout.u32(0)})
            data.insert(data.end(), part.begin(), part.end());
    }
    data.resize(21, 0);
    const Patched p = writeAndPatch({}, 2, {1, 1, 1}, {5, 7, 9}, data);
    ASSERT_EQ(p.result, 1);
    const uint32_t offsets = p.directory.value(273);
    EXPECT_EQ(u32At(p.file, offsets, 'I'), offsets + 24);
    EXPECT_EQ(u32At(p.file, offsets + 4, 'I'), offsets + 24 + 5);
    EXPECT_EQ(u32At(p.file, offsets + 8, 'I'), offsets + 24 + 12);
    const uint32_t counts = p.directory.value(279);
    EXPECT_EQ(counts, offsets + 12);
    EXPECT_EQ(u32At(p.file, counts, 'I'), 5u);
    EXPECT_EQ(u32At(p.file, counts + 8, 'I'), 9u);
    EXPECT_EQ(Bytes(p.file.begin(), p.file.begin() + 8), (Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}));
}

TEST(PatchStripTables, OneStripGetsItsCountInTheEntry) {
    for (const char order : {'I', 'M'}) {
        SCOPED_TRACE(order);
        const Bytes prefix = pages(2, order);
        const Patched p = writeAndPatch(prefix, 3, {0}, {1234}, Bytes(40, 0x55));
        ASSERT_EQ(p.result, 1);
        const savetest::SavedEntry* counts = p.directory.find(279);
        ASSERT_NE(counts, nullptr);
        EXPECT_EQ(counts->type, 4);
        EXPECT_EQ(counts->count, 1u);
        EXPECT_EQ(counts->value, 1234u);
        EXPECT_EQ(p.directory.value(273), static_cast<uint32_t>(p.file.size() - 40));  // left alone
        // The pages before are untouched but for the link.
        EXPECT_EQ(Bytes(p.file.begin(), p.file.begin() + 8), Bytes(prefix.begin(), prefix.begin() + 8));
        EXPECT_EQ(savetest::savedChain(p.file).size(), 3u);
    }
}

TEST(PatchStripTables, ASingleShortByteCountEntryBecomesLong) {
    TiffBuilder b;
    b.page().image(8, 1, 1).shorts(273, {200}).shorts(279, {1}).trailer(Bytes(200, 0));
    const std::string path = testsupport::writeTempFile("patch_short.tif", b.bytes());
    const int32_t handle = krnOpen(path.c_str(), krnOpenForAppending, krnModeWrite);
    const uint32_t size = 77;
    EXPECT_EQ(patchStripTables(handle, &size, 1, 0), 1);
    krnClose(handle);
    const savetest::SavedDirectory d = savetest::savedChain(testsupport::readFileBytes(path))[0];
    EXPECT_EQ(d.find(279)->type, 4);
    EXPECT_EQ(d.value(279), 77u);
    EXPECT_EQ(d.value(273), 200u);
}

TEST(PatchStripTables, FailuresAreReported) {
    const std::string path = testsupport::writeTempFile("patch_bad.tif", Bytes{'n', 'o', 't', ' ', 't', 'i', 'f', 'f'});
    const int32_t handle = krnOpen(path.c_str(), krnOpenForAppending, krnModeWrite);
    const uint32_t size = 1;
    EXPECT_EQ(patchStripTables(handle, &size, 1, 0), pxShortRead);
    krnTestReset();
    krnTestFailCall(KrnCall::seek, 1, false);
    EXPECT_EQ(patchStripTables(handle, &size, 1, 0), pxSeekFailed);
    krnTestReset();
    krnClose(handle);
}

}  // namespace
