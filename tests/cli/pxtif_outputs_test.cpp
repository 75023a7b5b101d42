// Where pxtif's output goes: a regular file is replaced whole, a symbolic link's target is
// replaced and the link kept, a device or FIFO is written in place and never replaced, write
// errors (standard output too) are failures, and an interrupted run leaves no temporary behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_run.h"

namespace {

using clitest::runPxtif;
using testsupport::Bytes;

std::string work() { return testsupport::tempDirectory(); }

// A folder of its own for each case, so that left-over temporaries can be looked for.
std::string freshFolder(const std::string& name) {
    const std::string folder = work() + "/" + name;
    clitest::runShell("rm -rf " + folder);
    mkdir(folder.c_str(), 0700);
    return folder;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

const std::string& pagePng() {
    static const std::string png = [] {
        const std::string path = work() + "/outputs-page.png";
        clitest::runShell(clitest::pxtifPath() + " load " + clitest::samplePath() + " -o " + path);
        return path;
    }();
    return png;
}

bool isTiff(const std::string& path) { return runPxtif("pages " + path).status == 0; }

// Each writing command, with OUT for its output.
struct WriterCase {
    const char* name;
    std::string arguments;
    bool tiff;  // the output is a TIFF file
};

std::vector<WriterCase> writers() {
    return {{"Save", "save " + pagePng() + " -o OUT --force", true},
            {"Load", "load " + clitest::samplePath() + " -o OUT", false},
            {"ConvertIntoOneFile", "convert " + clitest::samplePath() + " -o OUT", true}};
}

std::string withOutput(const WriterCase& c, const std::string& out) { return clitest::substitute(c.arguments, "OUT", out); }

class PxtifOutput : public ::testing::TestWithParam<WriterCase> {};

TEST_P(PxtifOutput, ALinkIsFollowedAndItsTargetReplaced) {
    const WriterCase& c = GetParam();
    const std::string folder = freshFolder(std::string("link-") + c.name);
    const std::string link = folder + (c.tiff ? "/out.tif" : "/out.png");
    ASSERT_EQ(symlink("real/target", link.c_str()), 0);
    mkdir((folder + "/real").c_str(), 0700);
    // First the link leads nowhere: the file it names is made; then it is replaced.
    for (int round = 0; round < 2; ++round) {
        const clitest::CommandRun run = runPxtif(withOutput(c, link));
        ASSERT_EQ(run.status, 0) << run.err;
        struct stat status {};
        ASSERT_EQ(lstat(link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        ASSERT_EQ(stat((folder + "/real/target").c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_TRUE(!c.tiff || isTiff(folder + "/real/target"));
        EXPECT_EQ(namesIn(folder + "/real"), std::vector<std::string>{"target"});
    }
}

TEST_P(PxtifOutput, AFifoIsWrittenInPlace) {
    const WriterCase& c = GetParam();
    const std::string folder = freshFolder(std::string("fifo-") + c.name);
    const std::string fifo = folder + (c.tiff ? "/out.tif" : "/out.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string received = folder + "/received";
    // The reader runs beside the command, as a pipeline's next program would.
    const clitest::CommandRun run = runPxtif(withOutput(c, fifo), "(cat " + fifo + " > " + received + " 2>&1 </dev/null &); ");
    ASSERT_EQ(run.status, 0) << run.err;
    for (int wait = 0; wait < 100 && testsupport::readFileBytes(received).empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    struct stat status {};
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_FALSE(testsupport::readFileBytes(received).empty());
    EXPECT_TRUE(!c.tiff || isTiff(received));
}

// Reached through a link named as each command wants its output named.
TEST_P(PxtifOutput, AFullDeviceIsAFailureAndStaysADevice) {
    const WriterCase& c = GetParam();
    struct stat before {};
    if (stat("/dev/full", &before) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string folder = freshFolder(std::string("full-") + c.name);
    const std::string link = folder + (c.tiff ? "/full.tif" : "/full.png");
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    const clitest::CommandRun run = runPxtif(withOutput(c, link));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("pxtif: " + link + ": No space left on device\n", 0), 0u) << run.err;
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{c.tiff ? "full.tif" : "full.png"});
}

INSTANTIATE_TEST_SUITE_P(Writers, PxtifOutput, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST(PxtifOutput, SplitPagesFollowLinks) {
    const std::string folder = freshFolder("split-link");
    mkdir((folder + "/real").c_str(), 0700);
    ASSERT_EQ(symlink("real/one.tif", (folder + "/doc-1.tif").c_str()), 0);
    ASSERT_EQ(runPxtif("split " + clitest::samplePath() + " -o " + folder + "/doc").status, 0);
    struct stat status {};
    ASSERT_EQ(lstat((folder + "/doc-1.tif").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_TRUE(isTiff(folder + "/real/one.tif"));
    EXPECT_TRUE(isTiff(folder + "/doc-2.tif"));
}

// Every command that writes to standard output fails when that output cannot take it.
class PxtifStandardOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(PxtifStandardOutput, AFullDeviceIsAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const clitest::CommandRun run = runPxtif(clitest::substitute(GetParam(), "SAMPLE", clitest::samplePath()) + " > /dev/full");
    EXPECT_EQ(run.status, 2) << GetParam();
    EXPECT_EQ(run.err, "pxtif: standard output: No space left on device\n") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Commands, PxtifStandardOutput,
                         ::testing::Values("info SAMPLE", "info SAMPLE --json", "pages SAMPLE", "comment SAMPLE software",
                                           "--help", "info --help", "--version"));

// A real run, ended by a real signal while its temporaries exist.
class PxtifInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(PxtifInterrupted, LeavesNoTemporaryAndEndsWithTheSignal) {
    const int signal = GetParam();
    const std::string folder = freshFolder("signal-" + std::to_string(signal));
    // Large enough inputs that the run is still writing when the signal comes.
    const std::string big = work() + "/signal-input.ppm";
    if (testsupport::readFileBytes(big).empty()) {
        const std::string head = "P6\n2400 2400\n255\n";
        Bytes bytes(head.begin(), head.end());
        for (size_t i = 0; i < size_t{2400} * 2400 * 3; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 % 251));
        testsupport::writeTempFile("signal-input.ppm", bytes);
    }
    std::vector<std::string> args = {clitest::pxtifPath(), "convert"};
    for (int i = 0; i < 8; ++i) args.push_back(big);
    args.insert(args.end(), {"-o", folder + "/all.tif", "-j", "4"});
    // Eight inputs of one name cannot go to a folder; into one file they are eight pages.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    bool temporarySeen = false;
    for (int wait = 0; wait < 500 && !temporarySeen; ++wait) {
        temporarySeen = !namesIn(folder).empty();
        if (!temporarySeen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(temporarySeen);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, PxtifInterrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(strsignal(info.param)).substr(0, 4) + std::to_string(info.param); });

}  // namespace
