// fltLoad hands Group 3, Group 4 and LZW pages to their loaders and returns what they return. The
// same twelve bytes stored under each compression load as that compression's decoder makes of them
// (a damaged fax strip leaves its rows white, the LZW stream gives its few bytes and then zeros),
// never as the stored bytes themselves. The rows were recorded from the release before the load
// pipeline was reorganised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_host.h"

namespace {

using testsupport::Bytes;
using testsupport::TiffBuilder;

struct DispatchCase {
    const char* name;
    uint32_t compression;
    std::vector<Bytes> rows;
};

class LoadDispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(LoadDispatch, CodedPagesGoToTheirDecoders) {
    const DispatchCase& c = GetParam();
    TiffBuilder builder;
    builder.page().image(16, 4, c.compression == 5 ? 8 : 1, 1).shorts(259, {c.compression}).shorts(262, {0})
        .strips({Bytes{0x80, 0x00, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x13, 0x37, 0x00}});
    const testhost::Loaded loaded = testhost::loadBytes("dispatch.tif", builder.bytes());
    EXPECT_EQ(loaded.result, pxOk);
    EXPECT_EQ(loaded.image.rows, c.rows);
    EXPECT_EQ(loaded.image.rowCounts, std::vector<int32_t>(4, 1));
}

const Bytes whiteRow(2, 0x00);
const Bytes zeros(16, 0x00);
const Bytes lzwFirstRow = {0x00, 0x26, 0xDC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Compressions, LoadDispatch,
    testing::Values(DispatchCase{"GroupThree", 3, std::vector<Bytes>(4, whiteRow)},
                    DispatchCase{"GroupFour", 4, std::vector<Bytes>(4, whiteRow)},
                    DispatchCase{"Lzw", 5, {lzwFirstRow, zeros, zeros, zeros}}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

}  // namespace
