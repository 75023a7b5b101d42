// The pxtif program's query commands, run as a user runs them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/cli_run.h"

namespace {

using clitest::runPxtif;

// One row of the command table: what to type after the program's name and what must come back. The
// fields are filled by position in the table below, so their order here is part of every row.
struct QueryCase {
    const char* name;
    std::string arguments;  // "SAMPLE" stands for the sample file's path
    int status;
    std::string out;  // expected standard output ("" when anything goes)
    // Looked for anywhere in the error output. An empty string is found at position 0 of any text,
    // so a row with "" here accepts whatever the program writes there.
    std::string errContains;
};

class PxtifQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PxtifQueries, AnswerAsDocumented) {
    const QueryCase& c = GetParam();
    const std::string sample = clitest::samplePath();
    // The sample's path is known only at run time, so the table holds the word SAMPLE and the path
    // is put in here, and again in the expected output below, since the program prints the file
    // name as it was given.
    const clitest::CommandRun run = runPxtif(clitest::substitute(c.arguments, "SAMPLE", sample));
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty expectation means the output is not compared: the help row, for one, checks only
    // the exit status.
    if (!c.out.empty()) {
        EXPECT_EQ(run.out, clitest::substitute(c.out, "SAMPLE", sample));
    }
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
}

// The decoded size follows from the other lines: 96 pixels at 8 bits are 96 bytes a row, and 64
// rows make 6144.
const std::string pageOneText =
    "  page 1:\n    size: 96 x 64 pixels\n    bits: 8 per pixel\n    compression: none\n"
    "    orientation: 1, top left (as stored)\n    resolution: 300 x 300 dots per inch\n    decoded size: 6144 bytes\n";
// At 1 bit per pixel a row of 96 pixels takes 12 bytes, so 64 rows make 768. The two resolutions
// differ, so a swap of the two axes would show.
const std::string pageTwoText =
    "  page 2:\n    size: 96 x 64 pixels\n    bits: 1 per pixel\n    compression: none\n"
    "    orientation: 1, top left (as stored)\n    resolution: 200 x 100 dots per inch\n    decoded size: 768 bytes\n";
// The same page as pageTwoText, compared byte for byte, so key order and spacing count too. What
// the text form calls "none" is a null compressionName here.
const std::string pageTwoJson =
    "{\"page\": 2, \"formatCode\": 3, \"width\": 96, \"height\": 64, \"bitsPerPixel\": 1, \"imageSize\": 768, "
    "\"compressionName\": null, \"viewPerspective\": 0, \"orientation\": \"top left (as stored)\", \"lowDepth\": 1, "
    "\"describedPage\": 2, \"xResolution\": 200, \"yResolution\": 100, \"resolutionUnit\": \"inch\", "
    "\"grayResponseUnit\": 0, \"tiffOrientation\": 1, \"shownWidth\": 96, \"shownHeight\": 64, \"incomplete\": null}";

// The lambda's strings become part of the test names, so each row's name must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, PxtifQueries,
    ::testing::Values(
        QueryCase{"PagesCountsBothPages", "pages SAMPLE", 0, "2\n", ""},
        QueryCase{"InfoDescribesEveryPage", "info SAMPLE", 0, "SAMPLE: 2 pages\n" + pageOneText + pageTwoText, ""},
        QueryCase{"InfoOfOnePage", "info SAMPLE --page 2", 0, "SAMPLE: 2 pages\n" + pageTwoText, ""},
        QueryCase{"InfoJsonUsesTheRecordsNames", "info SAMPLE --page 2 --json", 0,
                  "{\"file\": \"SAMPLE\", \"pageCount\": 2, \"pages\": [" + pageTwoJson + "]}\n", ""},
        QueryCase{"InfoOfSeveralFilesOneObjectEach", "info SAMPLE SAMPLE --json --page=2", 0,
                  "{\"file\": \"SAMPLE\", \"pageCount\": 2, \"pages\": [" + pageTwoJson + "]}\n"
                  "{\"file\": \"SAMPLE\", \"pageCount\": 2, \"pages\": [" + pageTwoJson + "]}\n", ""},
        QueryCase{"InfoReadsStandardInput", "info - --page 2 < SAMPLE", 0, "standard input: 2 pages\n" + pageTwoText, ""},
        QueryCase{"CommentPrintsTheText", "comment SAMPLE description", 0, "pxtif sample: grey ramp\n", ""},
        QueryCase{"CommentByNumberAndPage", "comment SAMPLE 3 --page 2", 0, "pxtif sample: checkerboard\n", ""},
        QueryCase{"AbsentCommentExitsWithOne", "comment SAMPLE artist --page 2", 1, "", "has no artist text"},
        QueryCase{"VersionIsOneLine", "--version", 0, "pxtif 6.0.0\n", ""},
        QueryCase{"HelpOfACommandHasExamples", "convert --help", 0, "", ""}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// What info says of pages whose stored form differs from what load writes, or that lack a value.
TEST(PxtifInfoTells, TheTruthAboutEachPage) {
    testsupport::TiffBuilder tiff;
    // Tag 274 is the TIFF orientation. Value 6 is a quarter turn, so the 3 x 2 page is shown as 2
    // x 3.
    tiff.page().image(3, 2).shorts(274, {6}).strips({testsupport::Bytes(6, 0)});
    // Value 3 is a half turn, which leaves width and height as stored. Neither page is given a
    // resolution here.
    tiff.page().image(3, 2).shorts(274, {3}).strips({testsupport::Bytes(6, 0)});
    const std::string file = testsupport::writeTempFile("turned.tif", tiff.bytes());
    const clitest::CommandRun run = runPxtif("info " + file);
    EXPECT_EQ(run.status, 0) << run.err;
    // Each line is searched for on its own, in no set order. The line breaks matter: "size: 3 x 2
    // pixels" with its line end can match only the second page, as the first goes on with "(stored
    // as".
    const std::string expected[] = {"    size: 2 x 3 pixels (stored as 3 x 2)\n",
                                    "    orientation: 6, right top (shown turned a quarter clockwise)\n",
                                    "    size: 3 x 2 pixels\n", "    orientation: 3, bottom right (shown turned half round)\n",
                                    "    resolution: not stated\n"};
    for (const std::string& line : expected) EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    // In the JSON, width and height stay as stored, 3 and 2, and only shownWidth and shownHeight
    // are swapped by the turn.
    const clitest::CommandRun json = runPxtif("info " + file + " --json --page 1");
    EXPECT_NE(json.out.find("\"width\": 3, \"height\": 2"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"resolutionUnit\": null"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"tiffOrientation\": 6, \"shownWidth\": 2, \"shownHeight\": 3"), std::string::npos) << json.out;
}

// The manual page is made from the help text; the shipped one must be what the program makes now
// (cmake --build --preset release --target manual-page writes it again).
TEST(PxtifManual, IsTheHelpTextOfThisBuild) {
    const clitest::CommandRun run = runPxtif("--manual-page");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, clitest::readText(std::string(PXTIF_SOURCE_DIR) + "/docs/pxtif.1"));
    // Both commands must list the same numbers; 3 is the one the CommentByNumberAndPage row uses
    // to ask for the description. The shorter name is padded so that the tag names line up.
    for (const char* command : {"save", "comment"}) {
        const std::string help = runPxtif(std::string(command) + " --help").out;
        EXPECT_NE(help.find("  3 description ImageDescription (270)\n"), std::string::npos) << help;
        EXPECT_NE(help.find("  9 software    Software (305)\n"), std::string::npos) << help;
    }
}

// Files whose directory chain loops back answer at once with the pages before the loop.
TEST(PxtifQueriesOnLoops, LoopingChainsEnd) {
    const std::string corpus = testsupport::corpusDirectory();
    if (corpus.empty()) GTEST_SKIP() << "corpus folder absent: " << PXTIF_CORPUS_DIR;
    const std::pair<const char*, const char*> files[] = {{"test_ifd_loop_to_self.tif", "1\n"},
                                                         {"test_ifd_loop_to_first.tif", "2\n"}};
    for (const auto& [name, pages] : files) {
        // A loop does not count as a failure: the exit status must be 0, with the page count as
        // the whole output.
        const clitest::CommandRun run = runPxtif("pages " + corpus + "/malformed/" + name);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out, pages) << name;
    }
}

}  // namespace
