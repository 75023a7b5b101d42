// convert and split carry a page's texts and resolution over unless --strip leaves them out; a
// save that loses colours says so once per input, naming the option that keeps them.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"

namespace {

using clitest::runPxtif;

// Runs the pxtif command on a two-page sample and checks what reaches the output files and
// standard error. The parameterized test builds one command line per case, runs it without and
// then with --strip, and reads the result back through the comment and info commands. The expected
// texts come from asking the same questions of the sample, so only the stripped resolution is
// spelled out. The second test looks at the warnings instead.
std::string work() { return testsupport::tempDirectory(); }

// A nonzero exit status reads as "(none)", so a text the sample lacks has to be missing from the
// output as well.
std::string commentOf(const std::string& file, const std::string& kind, int page) {
    const clitest::CommandRun run = runPxtif("comment " + file + " " + kind + " --page " + std::to_string(page));
    return run.status == 0 ? run.out : "(none)";
}

// Cuts from the label up to, but not including, the line's end; with no newline after it, substr
// stops at the end of the output. No such line gives an empty string.
std::string resolutionOf(const std::string& file, int page) {
    const std::string out = runPxtif("info " + file + " --page " + std::to_string(page)).out;
    const size_t at = out.find("resolution: ");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// The sample's pages: description on both, the document name (3) on page 2, 300 and 200 x 100 dpi.
struct CarryCase {
    const char* name;
    std::string command;  // OUT is where its output goes
    std::string page1, page2;  // the files holding the two pages
};

class PxtifCarries : public ::testing::TestWithParam<CarryCase> {};

TEST_P(PxtifCarries, TextsAndResolutionUnlessStripped) {
    const CarryCase& c = GetParam();
    const std::string sample = clitest::samplePath();
    for (const bool strip : {false, true}) {
        // The two runs write under different names, so the stripped check cannot read files the
        // first run left.
        const std::string out = work() + "/" + c.name + (strip ? "-stripped" : "");
        clitest::runShell("rm -rf " + out);
        const std::string command = clitest::substitute(c.command, "OUT", out) + " " + sample + (strip ? " --strip" : "");
        const clitest::CommandRun run = runPxtif(command);
        ASSERT_EQ(run.status, 0) << command << ": " << run.err;
        const std::string one = clitest::substitute(c.page1, "OUT", out);
        const std::string two = clitest::substitute(c.page2, "OUT", out);
        // Equal paths mean one file holds both pages, so the second is page 2; split writes a file
        // per page, where it is page 1 again.
        const int second = one == two ? 2 : 1;
        for (const std::string kind : {"description", "artist", "datetime", "software", "3"}) {
            EXPECT_EQ(commentOf(one, kind, 1), strip ? "(none)" : commentOf(sample, kind, 1)) << kind;
            EXPECT_EQ(commentOf(two, kind, second), strip ? "(none)" : commentOf(sample, kind, 2)) << kind;
        }
        EXPECT_EQ(resolutionOf(one, 1), strip ? "resolution: 72 x 72 dots per inch" : resolutionOf(sample, 1));
        EXPECT_EQ(resolutionOf(two, second), strip ? "resolution: 72 x 72 dots per inch" : resolutionOf(sample, 2));
    }
}

// The case name serves as test name and output name, so it keeps to letters and digits.
INSTANTIATE_TEST_SUITE_P(Commands, PxtifCarries,
                         ::testing::Values(CarryCase{"ConvertToAFolder", "convert -o OUT", "OUT/sample.tif", "OUT/sample.tif"},
                                           CarryCase{"ConvertIntoOneFile", "convert -o OUT.tif", "OUT.tif", "OUT.tif"},
                                           CarryCase{"Split", "split -o OUT/page", "OUT/page-1.tif", "OUT/page-2.tif"}),
                         [](const ::testing::TestParamInfo<CarryCase>& info) { return std::string(info.param.name); });

// The grey page is thresholded when Group 4 is asked for; the black-and-white page loses nothing.
TEST(PxtifLossySave, OneWarningLinePerInput) {
    const std::string sample = clitest::samplePath();
    const clitest::CommandRun run = runPxtif("convert " + sample + " -o " + work() + "/g4.tif --compression g4");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string line = "pxtif: " + sample + ": grey levels thresholded to black and white (--compression lzw keeps them)\n";
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    // First and last occurrence coincide only if the word appears once; the check above has ruled
    // out that it is absent.
    EXPECT_EQ(run.err.find("thresholded"), run.err.rfind("thresholded")) << run.err;

    const clitest::CommandRun whole = runPxtif("convert " + sample + " -o " + work() + "/lzw.tif --compression lzw");
    EXPECT_EQ(whole.err.find(sample + ":"), std::string::npos) << whole.err;

    // Three pixels of 0, 100 and 200: the middle one is a grey that one bit cannot hold.
    const std::string grey = clitest::writePgm("lossy-grey.pgm", 3, 1, [](int x, int) { return static_cast<uint8_t>(x * 100); });
    const clitest::CommandRun saved = runPxtif("save " + grey + " -o " + work() + "/lossy.tif --bits 1");
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.err, "pxtif: " + grey + ": grey levels thresholded to black and white (--bits 8 keeps them)\n");
}

}  // namespace
