// faxLoad on hand-made code sequences: each two-dimensional mode, the EOL forms of Group 3 data,
// the early ends (RTC, EOFB) and damaged rows, the host's white on BlackIsZero pages, tiles and
// strips that the table leaves out.
#include <gtest/gtest.h>

#include "support/fax_fixtures.h"

namespace {

using namespace faxtest;

struct CodeCase {
    const char* name;
    int32_t mode;
    std::string code;
    std::vector<std::string> rows;  // expected
    uint32_t options = faxTopDownRows;
};

const std::string eol = "000000000001 ";
const std::string firstRowTwoD = "001 1011 000101 1 ";  // H (white 4, black 8), V0: ....########....
const std::string firstRowOneD = "1011 000101 1011 ";   // white 4, black 8, white 4
const std::string pattern = "....########....";
const std::string white = "................";
const std::string allOnes = "################";
// "#.#.#.#.#.#.#.#.": H (white 0, black 1), seven times H (white 1, black 1), V0 to the edge.
const std::string onePixelRunsFirstRow = [] {
    std::string code = "001 00110101 010";
    for (int i = 0; i < 7; ++i) code += " 001 000111 010";
    return code + " 1 ";
}();
const std::string twoPixelRuns80 = [] {  // "..##" twenty times
    std::string row;
    for (int i = 0; i < 20; ++i) row += "..##";
    return row;
}();

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class FaxCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FaxCodes, DecodeToTheirRows) {
    const CodeCase& c = GetParam();
    const Page expected = pageOf(c.rows);
    LoadSetup setup = pageSetup(expected, c.mode, c.options);
    const LoadRun run = loadStrips({bits(c.code)}, setup);
    ASSERT_EQ(run.result, 1);
    for (int32_t y = 0; y < expected.height; ++y) EXPECT_EQ(rowText(run.page, y), c.rows[size_t(y)]) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    TwoDimensionalModes, FaxCodes,
    ::testing::Values(
        CodeCase{"VerticalZero", faxModeGroup4, firstRowTwoD + "1 1 1", {pattern, pattern}},
        CodeCase{"VerticalRight1", faxModeGroup4, firstRowTwoD + "011 1 1", {pattern, ".....#######...."}},
        CodeCase{"VerticalRight2", faxModeGroup4, firstRowTwoD + "000011 1 1", {pattern, "......######...."}},
        CodeCase{"VerticalRight3", faxModeGroup4, firstRowTwoD + "0000011 1 1", {pattern, ".......#####...."}},
        CodeCase{"VerticalLeft1", faxModeGroup4, firstRowTwoD + "010 1 1", {pattern, "...#########...."}},
        CodeCase{"VerticalLeft2", faxModeGroup4, firstRowTwoD + "000010 1 1", {pattern, "..##########...."}},
        CodeCase{"VerticalLeft3", faxModeGroup4, firstRowTwoD + "0000010 1 1", {pattern, ".###########...."}},
        CodeCase{"VerticalLeftOfTheSecondChange", faxModeGroup4, firstRowTwoD + "1 010 1", {pattern, "....#######....."}},
        CodeCase{"PassOverABlackRun", faxModeGroup4, firstRowTwoD + "0001 1", {pattern, white}},
        CodeCase{"PassThenHorizontal", faxModeGroup4, firstRowTwoD + "0001 001 0111 11 1", {pattern, "..............##"}},
        CodeCase{"HorizontalFromTheEdge", faxModeGroup4, firstRowTwoD + "001 00110101 11 0001 1", {pattern, "##.............."}},
        // Black from 14, then a black run of length 0 at 14 (VL2 against the edge), as some writers code it.
        CodeCase{"ZeroLengthRunOfSomeWriters", faxModeGroup4, "001 110100 11 1 000010 1",
                 {"..............##", white}},
        // VR1 against the edge puts the last change past it: the row ends there and decoding goes on.
        CodeCase{"LastChangePastTheEdge", faxModeGroup4, "001 1011 000101 011 1 1 1", {pattern, pattern}},
        // Vertical codes taken in runs, many to a look-up and across refills of the bit reader,
        // VL1 at the first change included; a run stops where b1 does not simply move on by one
        // change (VR1 beside a run of one pixel) and the row goes on code by code.
        CodeCase{"RunsOfVerticalCodes", faxModeGroup4,
                 "001 0111 11 001 0111 11 001 0111 11 001 0111 11 11111111 011011011011011011011 1 "
                 "010010010010010010010 1",
                 {"..##..##..##..##", "..##..##..##..##", "...##..##..##..#", "..##..##..##..##"}},
        CodeCase{"VerticalRunsAgainstRunsOfOnePixel", faxModeGroup4,
                 onePixelRunsFirstRow + std::string(17, '1') + " 011" + std::string(14, '1'),
                 {"#.#.#.#.#.#.#.#.", "#.#.#.#.#.#.#.#.", ".##.#.#.#.#.#.#."}},
        // VR1 codes where b1 jumps two changes, each one stopping the run look-up, until the row
        // goes code by code in the loop of dense rows; there VR3 puts the last change past the
        // edge: the row ends there and decoding goes on.
        CodeCase{"LastChangePastTheEdgeOfADenseRow", faxModeGroup4,
                 onePixelRunsFirstRow + "011 011 011 011 011 0000011 " + std::string(6, '1'),
                 {"#.#.#.#.#.#.#.#.", ".###...###...###", ".###...###...###"}},
        // A row of 41 V0 codes: more one bits than the reader's window holds at a time.
        CodeCase{"RunOfVerticalZerosLongerThanTheWindow", faxModeGroup4,
                 [] {
                     std::string code;
                     for (int i = 0; i < 20; ++i) code += "001 0111 11 ";
                     return code + std::string(41, '1');
                 }(),
                 {twoPixelRuns80, twoPixelRuns80}},
        CodeCase{"EofbEndsTheDataEarly", faxModeGroup4, firstRowTwoD + eol + eol, {pattern, white, white}},
        CodeCase{"ErrorEndsGroupFourData", faxModeGroup4, firstRowTwoD + "0000001 111 1 1 1", {pattern, white, white}},
        CodeCase{"DamagedRowKeepsWhatWasDecoded", faxModeGroup4, firstRowTwoD + "1 1 00000000 1 1 1",
                 {pattern, pattern, white}},
        CodeCase{"BlackIsZeroPagesGetTheirWhite", faxModeGroup4, firstRowTwoD + "0000001 111",
                 {pattern, allOnes}, faxTopDownRows | faxNotWhiteIsZero}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    GroupThree, FaxCodes,
    ::testing::Values(
        CodeCase{"EolBeforeEveryRow", faxModeGroup3OneD, eol + firstRowOneD + eol + firstRowOneD, {pattern, pattern}},
        CodeCase{"EolsOnByteBoundaries", faxModeGroup3OneD,
                 "0000" + eol + firstRowOneD + "00000" + eol + firstRowOneD + "00000" + eol + firstRowOneD,
                 {pattern, pattern, pattern}},
        CodeCase{"NoEolsAtAll", faxModeGroup3OneD, firstRowOneD + firstRowOneD + firstRowOneD, {pattern, pattern, pattern}},
        CodeCase{"ExtraEolsBeforeTheFirstRow", faxModeGroup3OneD, eol + eol + eol + firstRowOneD + eol + firstRowOneD,
                 {pattern, pattern}},
        // Codes after the RTC are not rows of the page.
        CodeCase{"RtcEndsThePage", faxModeGroup3OneD,
                 eol + firstRowOneD + eol + eol + eol + eol + eol + eol + firstRowOneD + eol + firstRowOneD,
                 {pattern, white, white}},
        CodeCase{"BadCodeResumesAfterTheNextEol", faxModeGroup3OneD,
                 eol + firstRowOneD + eol + "0111 11 000000001 0101" + eol + firstRowOneD,
                 {pattern, "..##............", pattern}},
        CodeCase{"RowCutShortByAnEol", faxModeGroup3OneD, eol + "0111 11" + eol + firstRowOneD,
                 {"..##............", pattern}},
        CodeCase{"TagBitsChooseTheCoding", faxModeGroup3TwoD,
                 eol + "1 " + firstRowOneD + eol + "0 111" + eol + "0 011 1 1" + eol + "1 " + firstRowOneD,
                 {pattern, pattern, ".....#######....", pattern}},
        CodeCase{"FirstTwoDimensionalRowWithoutEol", faxModeGroup3TwoD, firstRowOneD + eol + "0 010 1 1",
                 {pattern, "...#########...."}},
        CodeCase{"TwoDimensionalRtc", faxModeGroup3TwoD,
                 eol + "1 " + firstRowOneD + eol + "1" + eol + "1" + eol + "1" + eol + "1" + eol + "1" + eol + "1" +
                     eol + "1 " + firstRowOneD,
                 {pattern, white, white}}),
    [](const auto& info) { return std::string(info.param.name); });

// An EOL after any amount of fill: its 1 lands on every place of the reader's 64-bit window,
// the last one included, and the rows before and after a damaged row still decode.
TEST(FaxLoad, EolsAfterAnyLengthOfFill) {
    const Page expected = pageOf({pattern, pattern, "..##............", pattern});
    for (int32_t fill = 0; fill <= 80; ++fill) {
        const std::string zeros(size_t(fill), '0');
        for (int32_t mode : {faxModeGroup3OneD, faxModeGroup3TwoD}) {
            const std::string tag = mode == faxModeGroup3TwoD ? "1 " : "";
            const std::string code = zeros + eol + tag + firstRowOneD + zeros + eol + tag + firstRowOneD + zeros + eol +
                                     tag + "0111 11 000000001 0101" + zeros + eol + tag + firstRowOneD;
            const LoadRun run = loadStrips({bits(code)}, pageSetup(expected, mode));
            ASSERT_EQ(run.result, 1);
            for (int32_t y = 0; y < expected.height; ++y)
                EXPECT_EQ(rowText(run.page, y), rowText(expected, y)) << "fill " << fill << " mode " << mode << " row " << y;
        }
    }
}

// A page coded by faxSave as tiles (or as strips) and decoded as the filter hands it over.
std::vector<Bytes> codeTiles(const Page& page, int32_t tileWidth, int32_t tileRows) {
    std::vector<Bytes> tiles;
    for (int32_t top = 0; top < page.height; top += tileRows) {
        for (int32_t left = 0; left < page.width; left += tileWidth) {
            Page tile(tileWidth, tileRows);
            for (int32_t y = 0; y < tileRows && top + y < page.height; ++y)
                for (int32_t x = 0; x < tileWidth && left + x < page.width; ++x)
                    if (page.pixel(left + x, top + y)) tile.set(x, y);
            testhost::RowSource host;
            tiles.push_back(savePage(host, tile, faxModeGroup4, false).data);
        }
    }
    return tiles;
}

TEST(FaxLoad, TilesAreAssembledIntoBands) {
    const Page page = documentPage(40, 20, 5);
    LoadSetup setup = pageSetup(page, faxModeGroup4);
    setup.rowWidth = 16;
    setup.bitmapWidth = 40;
    setup.rowsPerStrip = 8;
    const LoadRun run = loadStrips(codeTiles(page, 16, 8), setup);
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(run.rowCounts, (std::vector<int32_t>{8, 8, 4}));
    EXPECT_EQ(firstDifferentRow(run.page, page), -1);
}

// A tile whose data is cut short: in the band its rows are those the tile gives on its own, where
// each row reaches the host as it is decoded (a row cut at the data's end, then the host's white,
// which the band repeats down the tile's column), and the tiles beside it keep their own rows.
TEST(FaxLoad, TileCutShortShowsItsOwnRowsInTheBand) {
    const Page page = noisePage(40, 16, 11);
    for (const uint32_t options : {faxTopDownRows, faxTopDownRows | faxNotWhiteIsZero}) {
        const bool whiteIsOne = (options & faxNotWhiteIsZero) != 0;
        std::vector<Bytes> tiles;
        for (int32_t left = 0; left < page.width; left += 16) {
            Page tile(16, page.height);
            for (int32_t y = 0; y < page.height; ++y)
                for (int32_t x = 0; x < 16 && left + x < page.width; ++x)
                    if (page.pixel(left + x, y)) tile.set(x, y);
            testhost::RowSource host;
            tiles.push_back(savePage(host, tile, faxModeGroup4, false).data);
        }
        tiles[0].resize(tiles[0].size() / 2);
        LoadSetup alone = pageSetup(page, faxModeGroup4, options);
        alone.rowWidth = 16;
        const LoadRun cut = loadStrips({tiles[0]}, alone);
        ASSERT_EQ(cut.result, 1);
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(cut.page.pixel(x, page.height - 1), whiteIsOne) << "data left at the end";
        Page shown = page;
        for (int32_t y = 0; y < page.height; ++y)
            for (int32_t x = 0; x < 16; ++x) shown.set(x, y, cut.page.pixel(x, y));
        LoadSetup setup = alone;
        setup.bitmapWidth = page.width;
        const LoadRun run = loadStrips(tiles, setup);
        ASSERT_EQ(run.result, 1);
        EXPECT_EQ(run.rowCounts, std::vector<int32_t>{page.height});
        EXPECT_EQ(firstDifferentRow(run.page, shown), -1) << (whiteIsOne ? "white is one" : "white is zero");
    }
}

TEST(FaxLoad, NarrowerBitmapGetsTheLeftOfEachRow) {
    const Page page = documentPage(64, 12, 6);
    testhost::RowSource host;
    LoadSetup setup = pageSetup(page, faxModeGroup3TwoD);
    setup.bitmapWidth = 20;
    const LoadRun run = loadStrips({savePage(host, page, faxModeGroup3TwoD, false).data}, setup);
    ASSERT_EQ(run.result, 1);
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(run.page.pixel(x, y), page.pixel(x, y)) << x << "," << y;
}

TEST(FaxLoad, StripsMissingFromTheTableAreWhite) {
    const Page page = documentPage(100, 30, 8);
    std::vector<Bytes> strips;
    for (int32_t top = 0; top < 30; top += 10) {
        Page part(100, 10);
        for (int32_t y = 0; y < 10; ++y) std::memcpy(part.row(y), page.row(top + y), size_t(page.rowBytes()));
        testhost::RowSource host;
        strips.push_back(savePage(host, part, faxModeGroup4, false).data);
    }
    strips.pop_back();
    LoadSetup setup = pageSetup(page, faxModeGroup4);
    setup.rowsPerStrip = 10;
    const LoadRun run = loadStrips(strips, setup);
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.rowCounts.size(), 30u);
    EXPECT_EQ(firstDifferentRow(run.page, [&] {
                  Page shown = page;
                  std::fill(shown.bits.begin() + 20 * page.rowBytes(), shown.bits.end(), 0);
                  return shown;
              }()),
              -1);
}

TEST(FaxLoad, CallbackAnswerEndsThePage) {
    const Page page = documentPage(50, 10, 9);
    testhost::RowSource host;
    LoadSetup setup = pageSetup(page, faxModeGroup3OneD);
    setup.stopAfter = 3;
    const LoadRun run = loadStrips({savePage(host, page, faxModeGroup3OneD, false).data}, setup);
    EXPECT_EQ(run.result, 5);
    EXPECT_EQ(run.rowCounts.size(), 4u);
}

struct BadSetupCase {
    const char* name;
    int32_t mode;
    int32_t rowWidth;
};

TEST(FaxLoad, RefusesWhatItCannotDecode) {
    for (const BadSetupCase& c : {BadSetupCase{"ModeOfMh", 2, 16}, BadSetupCase{"WidthZero", faxModeGroup4, 0},
                                  BadSetupCase{"WidthPastTheLimit", faxModeGroup4, 65536}}) {
        LoadSetup setup;
        setup.mode = c.mode;
        setup.rowWidth = c.rowWidth;
        setup.bitmapWidth = 16;
        setup.height = 2;
        EXPECT_EQ(loadStrips({bits("1 1")}, setup).result, pxUnsupportedCompression) << c.name;
    }
}

}  // namespace
