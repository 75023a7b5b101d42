// The conversion of stored rows stops where a row's zero bytes begin: the row buffer must come out
// byte for byte as the whole conversion leaves it, for every row form, whatever the length of the
// zero tail, and also when a row is converted again where it lies (as a reader does with the rows
// past the end of its data, whose buffer keeps the last row).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "load/colour_rule.h"
#include "load/row_form.h"
#include "load/stored_row_conversion.h"
#include "load/twelve_bit_row.h"

using namespace pxtif;

namespace {

struct FormCase {
    const char* name;
    uint32_t rowForm;
    char byteOrder;
    int32_t storedBitsPerPixel;
    bool reversedBits, reduce12;
    uint32_t colourRule = colourAsStored;
    int32_t samples = 1;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// The conversion done over the whole width, every time.
void convertWhole(const PageLoad& page, uint8_t* row) {
    const TiffDirectory& directory = *page.directory;
    if (page.reversedBits) reverseStoredBits(row, page.rowBytes);
    if (page.reduce12) reduce12BitRow(row, directory.tileWidth);
    convertRow(directory.rowForm, directory.byteOrder, row, directory.tileWidth, directory.samplesPerPixel);
    convertColours(page.colourRule, nullptr, row, directory.tileWidth);
}

class StoredRowConversion : public ::testing::TestWithParam<FormCase> {};

TEST_P(StoredRowConversion, LeavesTheBufferAsTheWholeConversionDoes) {
    const FormCase& c = GetParam();
    constexpr int32_t pixels = 301;
    TiffDirectory directory{};
    directory.tileWidth = pixels;
    directory.rowForm = c.rowForm;
    directory.byteOrder = c.byteOrder;
    directory.samplesPerPixel = c.samples;
    PageLoad page;
    page.directory = &directory;
    page.rowBytes = (pixels * c.storedBitsPerPixel + 7) / 8;
    page.reversedBits = c.reversedBits;
    page.colourRule = c.colourRule;
    page.reduce12 = c.reduce12;
    std::mt19937 random(7);
    // Zero tails of every kind: none, one byte, most of the row, all of it, and lengths between.
    for (const int32_t data : {page.rowBytes, page.rowBytes - 1, page.rowBytes / 2, 7, 1, 0, page.rowBytes / 3 + 5}) {
        // As the readers' row buffer: the stored or the converted row, whichever is longer.
        std::vector<uint8_t> row(size_t(std::max(page.rowBytes, deliveredRowBytes(page))) + 8, 0);
        for (int32_t i = 0; i < data; ++i) row[size_t(i)] = uint8_t(random() | 1);
        std::vector<uint8_t> expected = row;
        // Converted again and again where it lies, as the rows past a strip's data are.
        for (int32_t pass = 0; pass < 6; ++pass) {
            convertWhole(page, expected.data());
            convertStoredRow(page, row.data(), c.reversedBits);
            ASSERT_EQ(row, expected) << data << " bytes of data, pass " << pass;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StoredRowConversion,
    ::testing::Values(FormCase{"HighByte16Intel", rowFormHighByte16, 'I', 16, false, false},
                      FormCase{"HighByte16Motorola", rowFormHighByte16, 'M', 16, false, false},
                      FormCase{"HighByte24", rowFormHighByte24, 'I', 24, false, false},
                      FormCase{"HighByte32", rowFormHighByte32, 'M', 32, false, false},
                      FormCase{"Packed12", rowFormPacked12, 'I', 12, false, false},
                      FormCase{"Packed555", rowFormPacked555, 'I', 15, false, false},
                      FormCase{"Widened2", rowFormWidened2, 'I', 2, false, false},
                      FormCase{"TwelveBitWords", rowFormByDepth, 'I', 16, false, true},
                      FormCase{"ReversedBilevel", rowFormByDepth, 'I', 1, true, false},
                      FormCase{"ReversedFourBit", rowFormByDepth, 'I', 4, true, false},
                      FormCase{"ReversedRgb16", rowFormHighByte16, 'M', 48, true, false, colourAsStored, 3},
                      FormCase{"Rgba16", rowFormHighByte16, 'I', 64, false, false, colourAsStored, 4},
                      FormCase{"Cmyk", rowFormByDepth, 'I', 32, false, false, colourCmyk, 4},
                      FormCase{"Cmyk16", rowFormHighByte16, 'M', 64, false, false, colourCmyk, 4},
                      FormCase{"GreyAlpha", rowFormByDepth, 'I', 16, false, false, colourGreyAlpha, 2},
                      FormCase{"GreyAlpha16", rowFormHighByte16, 'I', 32, false, false, colourGreyAlpha, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
