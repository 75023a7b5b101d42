// The regression suite: every input a fuzz target found a fault with (kept under
// tests/regress/<symptom>/) and every damaged file of the corpus, replayed through every export
// and every fuzz target. Each file is a test of its own under CTest's time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tiff_builder.h"
#include "targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesUnder(const fs::path& folder, bool nested) {
    std::vector<std::string> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || (!nested && entry.path().parent_path() != folder)) continue;
        if (nested && entry.path().parent_path() == folder) continue;  // the suite's own sources
        files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> replayedFiles() {
    std::vector<std::string> files = filesUnder(fs::path(PXTIF_SOURCE_DIR) / "tests" / "regress", true);
    const std::string corpus = testsupport::corpusDirectory();
    if (!corpus.empty()) {
        const std::vector<std::string> damaged = filesUnder(fs::path(corpus) / "malformed", false);
        files.insert(files.end(), damaged.begin(), damaged.end());
    }
    return files;
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    const fs::path path(info.param);
    std::string name = path.parent_path().filename().string() + "_" + path.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, EveryExportAndEveryTargetAnswersCleanly) {
    const testsupport::Bytes bytes = testsupport::readFileBytes(GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam();
    // A find aborts the program with its message, a sanitizer report likewise.
    fuzzharness::replayFile(bytes.data(), bytes.size());
    for (const fuzzharness::Target& target : fuzzharness::targets) {
        SCOPED_TRACE(target.name);
        target.run(bytes.data(), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Replay, ::testing::ValuesIn(replayedFiles()), caseName);

TEST(ReplayCorpus, DamagedFilesArePresent) {
    if (testsupport::corpusDirectory().empty()) GTEST_SKIP() << "corpus absent: its damaged files were not replayed";
    EXPECT_FALSE(filesUnder(fs::path(testsupport::corpusDirectory()) / "malformed", false).empty());
}

}  // namespace
