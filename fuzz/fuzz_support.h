// What the fuzz targets share: a file of their own for each input, and the check that a call left
// no block allocated, no file open and no handle closed twice.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pxtif/testing/kernel_testing.h"

namespace fuzzsupport {

// A path of this process for the target's input, so that parallel workers never share one.
inline std::string inputPath(const char* target, const char* extension) {
    return std::string("/tmp/pxtif-fuzz-") + target + "-" + std::to_string(getpid()) + extension;
}

inline void check(bool condition, const char* target, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", target, what);
        std::abort();
    }
}

inline void checkAccount(const KrnAccount& before, const char* target) {
    const KrnAccount after = krnTestAccount();
    check(after.liveBlocks == before.liveBlocks, target, "a block was not released");
    check(after.openHandles == before.openHandles, target, "a file was not closed");
    check(after.badCloses == before.badCloses, target, "a file was closed twice");
}

}  // namespace fuzzsupport
