// Helpers of the TIFF structure tests: files built in memory, opened through the kernel, and a
// fixture that proves every block and handle of a test is given back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/tiff_builder.h"

namespace tifftest {

using testsupport::Bytes;
using testsupport::TiffBuilder;

// A fresh temporary file per call, named after the running test.
inline std::string writeFile(const Bytes& bytes) {
    static int serial = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "-" + test->name() : "file";
    for (char& c : name)
        if (c == '/') c = '_';
    return testsupport::writeTempFile(name + "-" + std::to_string(++serial) + ".tif", bytes);
}

// A file opened for reading through the kernel, closed at the end of the scope.
class OpenFile {
public:
    explicit OpenFile(const Bytes& bytes)
        : path_(writeFile(bytes)), handle_(krnOpen(path_.c_str(), krnOpenForReading, krnModeRead)), size_(int32_t(bytes.size())) {}
    ~OpenFile() {
        if (handle_ >= 0) krnClose(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int32_t handle() const { return handle_; }
    int32_t size() const { return size_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int32_t handle_;
    int32_t size_;
};

// Resets the fault plan around each test and checks that the test gave back every block and handle.
class KernelAccounted : public ::testing::Test {
protected:
    void SetUp() override {
        krnTestReset();
        start_ = krnTestAccount();
    }
    void TearDown() override {
        krnTestReset();
        const KrnAccount end = krnTestAccount();
        EXPECT_EQ(end.liveBlocks, start_.liveBlocks) << "a block was not released";
        EXPECT_EQ(end.openHandles, start_.openHandles) << "a handle was not closed";
        EXPECT_EQ(end.badCloses, start_.badCloses) << "a handle was closed twice";
    }
    KrnAccount start_{};
};

// Names of cases run in both byte orders: the case's name, then _II or _MM.
template <typename Case, typename... More>
std::string caseInByteOrder(const ::testing::TestParamInfo<std::tuple<Case, char, More...>>& info) {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 'I' ? "_II" : "_MM");
}

}  // namespace tifftest
