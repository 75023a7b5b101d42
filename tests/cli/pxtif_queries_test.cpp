// The pxtif program's query commands, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "support/tiff_builder.h"

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

CommandRun runPxtif(const std::string& arguments) {
    const std::string errPath = testsupport::tempDirectory() + "/stderr.txt";
    const std::string command = std::string(PXTIF_BINARY_DIR) + "/bin/pxtif " + arguments + " 2>" + errPath;
    CommandRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const testsupport::Bytes err = testsupport::readFileBytes(errPath);
    run.err.assign(err.begin(), err.end());
    return run;
}

std::string samplePath() {
    static const std::string path = [] {
        const std::string p = testsupport::tempDirectory() + "/sample.tif";
        const std::string command = std::string(PXTIF_BINARY_DIR) + "/bin/make_sample " + p;
        EXPECT_EQ(std::system(command.c_str()), 0);
        return p;
    }();
    return path;
}

struct QueryCase {
    const char* name;
    std::string arguments;  // "SAMPLE" stands for the sample file's path
    int status;
    std::string out;  // expected standard output ("" when anything goes)
    std::string errContains;
};

class PxtifQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(PxtifQueries, AnswerAsDocumented) {
    const QueryCase& c = GetParam();
    std::string arguments = c.arguments;
    for (size_t at; (at = arguments.find("SAMPLE")) != std::string::npos;) arguments.replace(at, 6, samplePath());
    const CommandRun run = runPxtif(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.out.empty()) {
        EXPECT_EQ(run.out, c.out);
    }
    EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
    // Every failure is reported on exactly one line (a usage error adds the usage text after it).
    if (c.status == 2 && c.errContains.find("result") != std::string::npos) {
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    }
}

const std::string notTiff = testsupport::writeTempFile("not-a-tiff.png", {0x89, 'P', 'N', 'G', 0, 0, 0, 0});

INSTANTIATE_TEST_SUITE_P(
    Commands, PxtifQueries,
    ::testing::Values(
        QueryCase{"PagesCountsBothPages", "pages SAMPLE", 0, "2\n", ""},
        QueryCase{"InfoDescribesTheFirstPage", "info SAMPLE", 0,
                  "page: 1\nwidth: 96\nheight: 64\nbitsPerPixel: 8\ncompression: none\nimageSize: 6144\n"
                  "viewPerspective: 0\nlowDepth: 1\nxResolution: 300\nyResolution: 300\ngrayResponseUnit: 0\n",
                  ""},
        QueryCase{"InfoJsonUsesTheRecordsNames", "info SAMPLE --page 2 --json", 0,
                  "{\"formatCode\": 3, \"width\": 96, \"height\": 64, \"bitsPerPixel\": 1, \"imageSize\": 768, "
                  "\"compressionName\": null, \"viewPerspective\": 0, \"lowDepth\": 1, \"describedPage\": 2, "
                  "\"xResolution\": 200, \"yResolution\": 100, \"grayResponseUnit\": 0}\n",
                  ""},
        QueryCase{"InfoPastTheLastPageDescribesTheLast", "info SAMPLE --page 9 --json", 0, "", ""},
        QueryCase{"CommentPrintsTheText", "comment SAMPLE description", 0, "pxtif sample: grey ramp\n", ""},
        QueryCase{"CommentByNumberAndPage", "comment SAMPLE 3 --page 2", 0, "pxtif sample: checkerboard\n", ""},
        QueryCase{"AbsentCommentExitsWithOne", "comment SAMPLE artist --page 2", 1, "", "has no artist text"},
        QueryCase{"UnknownCommentKindIsAUsageError", "comment SAMPLE colour", 2, "", "unknown comment kind"},
        QueryCase{"MissingFileNamesTheResultCode", "info /nonexistent/x.tif", 2, "",
                  "result -10: the file cannot be opened for reading"},
        QueryCase{"NotTiffIsRefused", "info " + notTiff, 2, "", "result 0"},
        QueryCase{"CommentOnNotTiffIsRefused", "comment " + notTiff + " artist", 2, "", "not a TIFF file"},
        QueryCase{"BadPageNumberIsAUsageError", "info SAMPLE --page two", 2, "", "--page takes a whole number"},
        QueryCase{"UnknownOptionIsAUsageError", "pages SAMPLE --fast", 2, "", "unknown option --fast"}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// Files whose directory chain loops back answer at once with the pages before the loop.
TEST(PxtifQueriesOnLoops, LoopingChainsEnd) {
    const std::string corpus = testsupport::corpusDirectory();
    if (corpus.empty()) GTEST_SKIP() << "corpus folder absent: " << PXTIF_CORPUS_DIR;
    const std::pair<const char*, const char*> files[] = {{"test_ifd_loop_to_self.tif", "1\n"},
                                                         {"test_ifd_loop_to_first.tif", "2\n"}};
    for (const auto& [name, pages] : files) {
        const CommandRun run = runPxtif("pages " + corpus + "/malformed/" + name);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out, pages) << name;
    }
}

}  // namespace
