// Memory files must answer every kernel call as a file on disk with the same bytes does, under the
// same fault plan and account: the fuzz targets rely on it to stand for the files a host opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxtif/testing/kernel_testing.h"
#include "support/tiff_builder.h"

namespace {

using testsupport::Bytes;

// Each seek origin has its own operation, and seekBad passes an origin the kernel does not know,
// so that refusals are compared as well.
enum class Op { read, write, seekSet, seekCurrent, seekEnd, seekBad };

struct Step {
    Op op;
    int32_t value;  // the count of a read or write, the offset of a seek
};

struct Script {
    const char* name;
    int32_t openFlags;
    std::vector<Step> steps;
};

// No results are listed, because the disk file's own answers are the expected ones. Every script
// starts from 20 bytes. In AppendRewriteAndGrow the write at the end makes the file 25 bytes long,
// and the one at offset 40 makes it 42, so both kinds of file must fill the gap between 25 and 40
// alike.
const Script scripts[] = {
    {"ReadAndSeek", krnOpenForReading,
     {{Op::seekEnd, 0}, {Op::seekSet, 3}, {Op::read, 4}, {Op::read, 100}, {Op::read, 1}, {Op::seekCurrent, -2},
      {Op::read, 1}, {Op::seekCurrent, -100}, {Op::seekCurrent, 0}, {Op::seekBad, 0}, {Op::seekSet, 50},
      {Op::read, 4}, {Op::seekEnd, -3}, {Op::read, 10}, {Op::seekSet, 2}, {Op::seekCurrent, INT32_MAX},
      {Op::seekEnd, INT32_MAX}, {Op::seekCurrent, 0}, {Op::read, 0}, {Op::read, -1}}},
    {"WriteOnAReadingHandle", krnOpenForReading, {{Op::write, 4}, {Op::seekEnd, 0}, {Op::read, 3}}},
    {"AppendRewriteAndGrow", krnOpenForAppending,
     {{Op::seekSet, 2}, {Op::write, 3}, {Op::seekCurrent, 0}, {Op::seekEnd, 0}, {Op::write, 5}, {Op::seekSet, 40},
      {Op::write, 2}, {Op::seekEnd, 0}, {Op::seekSet, 0}, {Op::read, 64}}},
    {"CreateEmpties", krnOpenForCreating,
     {{Op::seekEnd, 0}, {Op::read, 4}, {Op::write, 6}, {Op::seekSet, 1}, {Op::read, 10}}},
};

// The results of the script's steps on the file, then the file's bytes.
std::vector<int32_t> play(const std::string& name, const Script& script, std::vector<uint8_t>* readBytes) {
    std::vector<int32_t> results;
    const int32_t handle = krnOpen(name.c_str(), script.openFlags, krnModeWrite | krnModeRead);
    // Only whether the open succeeded is recorded, since the handle numbers of the two files may
    // differ.
    results.push_back(handle >= 0);
    // A read's count must not exceed these 128 bytes unless the file is sure to end sooner; the
    // largest in the scripts is 100.
    std::vector<uint8_t> buffer(128);
    // The fill byte goes up with each write, 0x40 and then 0x41, so swapped or misplaced writes
    // change the final content.
    uint8_t toWrite = 0x40;
    for (const Step& step : script.steps) {
        switch (step.op) {
            case Op::read: {
                const int32_t got = krnRead(handle, buffer.data(), step.value);
                results.push_back(got);
                // The check matters because a failed read returns -1, which would give insert a
                // range that ends before it begins.
                if (got > 0) readBytes->insert(readBytes->end(), buffer.begin(), buffer.begin() + got);
                break;
            }
            case Op::write: {
                // The count becomes a vector size here, so a script may use a negative count for a
                // read but not for a write.
                const std::vector<uint8_t> bytes(static_cast<size_t>(step.value), toWrite++);
                results.push_back(krnWrite(handle, bytes.data(), step.value));
                break;
            }
            case Op::seekSet: results.push_back(krnSeek(handle, step.value, krnSeekSet)); break;
            case Op::seekCurrent: results.push_back(krnSeek(handle, step.value, krnSeekCurrent)); break;
            case Op::seekEnd: results.push_back(krnSeek(handle, step.value, krnSeekEnd)); break;
            case Op::seekBad: results.push_back(krnSeek(handle, step.value, 7)); break;
        }
    }
    results.push_back(krnClose(handle));
    return results;
}

class MemoryFiles : public ::testing::TestWithParam<Script> {
protected:
    void SetUp() override { krnTestReset(); }
    void TearDown() override { krnTestReset(); }
};

TEST_P(MemoryFiles, AnswerAsTheSameFileOnDisk) {
    const Bytes content{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const std::string diskName = testsupport::writeTempFile(std::string("memory-") + GetParam().name + ".bin", content);
    const std::string memoryName = std::string("memory:") + GetParam().name;
    // The memory file is registered before the account is taken, so the later comparison covers
    // only what playing the scripts did.
    krnTestMemoryFile(memoryName.c_str(), content.data(), static_cast<int32_t>(content.size()));
    const KrnAccount before = krnTestAccount();

    std::vector<uint8_t> diskRead;
    std::vector<uint8_t> memoryRead;
    // The same steps run on both files, and the lists must match entry by entry, from the open to
    // the close.
    EXPECT_EQ(play(memoryName, GetParam(), &memoryRead), play(diskName, GetParam(), &diskRead));
    EXPECT_EQ(memoryRead, diskRead);
    // Called with no buffer, the function returns the length, which sizes the vector for the
    // second call that copies the bytes. This catches writes that were reported alike but stored
    // differently.
    std::vector<uint8_t> held(static_cast<size_t>(krnTestMemoryFileBytes(memoryName.c_str(), nullptr, 0)));
    krnTestMemoryFileBytes(memoryName.c_str(), held.data(), static_cast<int32_t>(held.size()));
    EXPECT_EQ(held, testsupport::readFileBytes(diskName));

    const KrnAccount after = krnTestAccount();
    EXPECT_EQ(after.openHandles, before.openHandles);
    EXPECT_EQ(after.badCloses, before.badCloses);
    krnTestDropMemoryFile(memoryName.c_str());
    EXPECT_EQ(krnTestMemoryFileBytes(memoryName.c_str(), nullptr, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Scripts, MemoryFiles, ::testing::ValuesIn(scripts),
                         [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

TEST(MemoryFile, FollowsTheFaultPlanAndTheAccount) {
    krnTestReset();
    const uint8_t bytes[] = {9, 8, 7, 6};
    krnTestMemoryFile("memory:faults", bytes, 4);
    const KrnAccount before = krnTestAccount();
    // The plan fails only the first open, so the second one, with the same arguments, succeeds.
    krnTestFailCall(KrnCall::open, 1, false);
    EXPECT_EQ(krnOpen("memory:faults", krnOpenForReading, krnModeRead), -1);
    const int32_t handle = krnOpen("memory:faults", krnOpenForReading, krnModeRead);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles + 1);
    // Calls are counted by kind, so the short read and the failed seek are both first calls and
    // can be planned together.
    krnTestShortTransfer(KrnCall::read, 1, 1, false);
    krnTestFailCall(KrnCall::seek, 1, false);
    uint8_t got[4] = {};
    EXPECT_EQ(krnRead(handle, got, 4), 1);
    EXPECT_EQ(krnSeek(handle, 0, krnSeekSet), -1);
    // The short read took the 9 and left the position at 1, and the failed seek did not move it.
    // This read therefore gets the remaining three bytes, starting with 8.
    EXPECT_EQ(krnRead(handle, got, 4), 3);
    EXPECT_EQ(got[0], 8);
    EXPECT_EQ(krnTestCallCount(KrnCall::read), 2);
    EXPECT_EQ(krnClose(handle), 0);
    // The second close is refused and adds to badCloses, while openHandles drops only once.
    EXPECT_EQ(krnClose(handle), -1);
    EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
    EXPECT_EQ(krnTestAccount().badCloses, before.badCloses + 1);
    // A name that is no memory file still goes to the disk.
    EXPECT_LT(krnOpen("memory:no-such-file", krnOpenForReading, krnModeRead), 0);
    krnTestDropMemoryFile("memory:faults");
    krnTestReset();
}

}  // namespace
