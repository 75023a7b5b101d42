// Tall pages whose data ends long before their last row: the rows past the data are handed over
// without asking the file again for each of them, so the work stays bounded by the data.
#include <gtest/gtest.h>

#include "support/test_host.h"
#include "pxtif/testing/kernel_testing.h"

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;

struct ShortDataCase {
    const char* name;
    uint32_t compression;
    Bytes data;
    uint8_t firstPixel;
};

void PrintTo(const ShortDataCase& c, std::ostream* os) { *os << c.name; }

class ShortData : public ::testing::TestWithParam<ShortDataCase> {};

TEST_P(ShortData, RowsPastTheDataCostNoReads) {
    const ShortDataCase& c = GetParam();
    constexpr uint32_t height = 100000;
    TiffBuilder b;
    b.page().image(1, 1).longs(257, {height}).shorts(259, {c.compression}).strips({c.data});
    const std::string path = testsupport::writeTempFile(std::string("short_data_") + c.name + ".tif", b.bytes());
    krnTestReset();
    const testhost::Loaded loaded = testhost::loadFile(path);
    const int32_t reads = krnTestCallCount(KrnCall::read);
    ASSERT_EQ(loaded.result, 1);
    ASSERT_EQ(loaded.image.rows.size(), size_t(height));
    EXPECT_EQ(loaded.image.rows[0][0], c.firstPixel);
    EXPECT_LT(reads, 1000) << "one read a row";
}

INSTANTIATE_TEST_SUITE_P(Readers, ShortData,
                         ::testing::Values(ShortDataCase{"Uncompressed", 1, Bytes{7, 8}, 7},
                                           ShortDataCase{"PackBits", 32773, Bytes{0x01, 7, 8}, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
