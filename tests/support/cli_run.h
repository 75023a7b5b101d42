// Running the pxtif program as a user runs it, from the command-line tests: its exit status,
// standard output and standard error, and the small files the tests hand it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/tiff_builder.h"

namespace clitest {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

inline int exitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

inline std::string pxtifPath() { return std::string(PXTIF_BINARY_DIR) + "/bin/pxtif"; }

inline std::string readText(const std::string& path) {
    const testsupport::Bytes bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs "pxtif ARGUMENTS" through the shell (so that ARGUMENTS may hold redirections and pipes).
inline CommandRun runPxtif(const std::string& arguments, const std::string& before = "") {
    const std::string errPath = testsupport::tempDirectory() + "/cli-stderr.txt";
    const std::string command = before + pxtifPath() + " " + arguments + " 2>" + errPath;
    CommandRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    run.status = exitStatus(pclose(pipe));
    run.err = readText(errPath);
    return run;
}

inline int runShell(const std::string& command) { return exitStatus(std::system(command.c_str())); }

// The project's two-page sample (an 8-bit grey page and a 1-bit page), made once per test program.
inline std::string samplePath() {
    static const std::string path = [] {
        const std::string p = testsupport::tempDirectory() + "/sample.tif";
        runShell(std::string(PXTIF_BINARY_DIR) + "/bin/make_sample " + p);
        return p;
    }();
    return path;
}

// A binary PGM of width x height grey levels.
inline std::string writePgm(const std::string& name, int width, int height, uint8_t (*level)(int x, int y)) {
    const std::string head = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    testsupport::Bytes bytes(head.begin(), head.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bytes.push_back(level(x, y));
    return testsupport::writeTempFile(name, bytes);
}

// Replaces every WORD in text by its value.
inline std::string substitute(std::string text, const std::string& word, const std::string& value) {
    for (size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += value.size()) text.replace(at, word.size(), value);
    return text;
}

}  // namespace clitest
