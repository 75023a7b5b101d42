// docs/architecture.md names files and folders of the tree in backquotes; each must exist, so that
// the map cannot go on naming what was moved or deleted. A name is looked for as written from the
// root, then under src/, src/filter/, tests/ and include/ (the doc names filter files from their
// folder and test helpers as they are included); a bare file name anywhere in the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path root = PXTIF_SOURCE_DIR;

// Backquoted words that name a file by its ending, or a folder by its closing slash.
std::vector<std::string> namedPaths(const std::string& text) {
    const std::regex quoted("`([A-Za-z0-9_./-]+)`");
    const std::regex pathLike(R"(.*(\.(cpp|h|md|sh|cmake|txt|py|json|in|1)|/)$)");
    std::vector<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
        const std::string name = (*it)[1];
        if (std::regex_match(name, pathLike) && name.find("...") == std::string::npos) names.push_back(name);
    }
    return names;
}

std::set<std::string> fileNamesInTree() {
    std::set<std::string> names;
    for (const char* top : {"src", "include", "tests", "tools", "bench", "fuzz", "cmake", "scripts", "docs", "python"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) names.insert(entry.path().filename().string());
    }
    return names;
}

bool exists(const std::string& name, const std::set<std::string>& bareNames) {
    if (name.find('/') == std::string::npos) return bareNames.count(name) > 0;
    for (const char* base : {"", "src", "src/filter", "tests", "include"}) {
        if (fs::exists(root / base / name)) return true;
    }
    return false;
}

TEST(ArchitectureDoc, NamesOnlyFilesThatExist) {
    std::ifstream file(root / "docs/architecture.md");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<std::string> names = namedPaths(text.str());
    ASSERT_GT(names.size(), 50u);  // the doc's names were found at all
    const std::set<std::string> bareNames = fileNamesInTree();
    for (const std::string& name : names) EXPECT_TRUE(exists(name, bareNames)) << name;
}

}  // namespace
