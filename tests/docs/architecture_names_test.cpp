// docs/architecture.md names files and folders of the tree in backquotes; each must exist, so that
// the map cannot go on naming what was moved or deleted. A name is looked for as written from the
// root, then under src/, src/filter/, tests/ and include/ (the doc names filter files from their
// folder and test helpers as they are included); a bare file name anywhere in the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path root = PXTIF_SOURCE_DIR;

bool pathCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '/' || c == '-';
}

bool endsWith(const std::string& name, const std::string& ending) {
    return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

// A file by its ending, or a folder by its closing slash.
bool pathLike(const std::string& name) {
    for (const char* ending : {".cpp", ".h", ".md", ".sh", ".cmake", ".txt", ".py", ".json", ".in", ".1", "/"}) {
        if (endsWith(name, ending)) return true;
    }
    return false;
}

// Backquoted words that name a file or a folder. (A plain scan: std::regex draws false
// uninitialised-use warnings from g++ 12 in the sanitizer builds.)
std::vector<std::string> namedPaths(const std::string& text) {
    std::vector<std::string> names;
    size_t open = text.find('`');
    while (open != std::string::npos) {
        const size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        const std::string name = text.substr(open + 1, close - open - 1);
        bool plain = !name.empty();
        for (const char c : name) plain = plain && pathCharacter(c);
        if (plain && pathLike(name) && name.find("...") == std::string::npos) names.push_back(name);
        open = text.find('`', close + 1);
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
