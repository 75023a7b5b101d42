// Pages coded by faxSave decode to the same pixels with faxLoad, in every mode, bit order and width
// that matters (a single pixel, part of a byte, whole bytes, fax widths, the largest width).
#include <gtest/gtest.h>

#include "support/fax_fixtures.h"

namespace {

using namespace faxtest;

// Saves a generated page with savePage and loads the resulting bytes back as a single strip with
// loadStrips, expecting the same pixels. Each case runs six times, three modes in two bit orders,
// on one page built once from a fixed seed. The host is new for each save, so its release count
// belongs to that save alone.
struct RoundTripCase {
    const char* name;
    int32_t width;
    int32_t height;
    bool noise;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class FaxRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(FaxRoundTrip, EveryModeGivesThePageBack) {
    const RoundTripCase& c = GetParam();
    const Page page = c.noise ? noisePage(c.width, c.height, 7) : documentPage(c.width, c.height, 7);
    for (int32_t mode : {faxModeGroup3OneD, faxModeGroup3TwoD, faxModeGroup4}) {
        for (bool reversed : {false, true}) {
            testhost::RowSource host;
            const SaveRun saved = savePage(host, page, mode, reversed);
            // A failed save stops the test here, because its data would be no use to the load
            // below.
            ASSERT_EQ(saved.result, 1) << "mode " << mode;
            ASSERT_EQ(saved.byteCount, saved.data.size());
            EXPECT_EQ(host.releaseCalls, 1);
            // The stream does not say which bit order it uses, so the load has to be told the one
            // used for the save.
            const uint32_t options = faxTopDownRows | (reversed ? faxReversedBits : 0);
            const LoadRun loaded = loadStrips({saved.data}, pageSetup(page, mode, options));
            ASSERT_EQ(loaded.result, 1);
            EXPECT_EQ(firstDifferentRow(loaded.page, page), -1) << "mode " << mode << " reversed " << reversed;
        }
    }
}

// The longest run a single make-up code can carry is 2560 pixels, so the wider pages allow runs
// that need several codes: 6000 white pixels are 2560 + 2560 + 832 + 48. Noise gives many short
// runs instead.
INSTANTIATE_TEST_SUITE_P(Widths, FaxRoundTrip,
                         ::testing::Values(RoundTripCase{"OnePixel", 1, 9, true}, RoundTripCase{"Seven", 7, 13, true},
                                           RoundTripCase{"Eight", 8, 13, true},
                                           RoundTripCase{"FaxWidth", 1728, 120, false},
                                           RoundTripCase{"FaxWidthNoise", 1728, 12, true},
                                           RoundTripCase{"WideFax", 2560, 60, false},
                                           RoundTripCase{"LongRuns", 6000, 40, false},
                                           RoundTripCase{"Largest", 65535, 6, false},
                                           RoundTripCase{"LargestNoise", 65535, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
