#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "pxtif/testing/kernel_testing.h"

namespace {

std::string filterLibraryPath() { return std::string(PXTIF_BINARY_DIR) + "/src/libpxtif60n.so"; }

// Loading the shared library attaches the process (a context for the loading thread); unloading
// detaches it and releases that context.
TEST(ModuleLoad, LoadAttachesAndUnloadDetaches) {
    // This program links the filter already; a private second copy shows attach and detach.
    const std::string copy = std::string(PXTIF_BINARY_DIR) + "/libpxtif60n-copy.so";
    ASSERT_EQ(std::system(("cp " + filterLibraryPath() + " " + copy).c_str()), 0);
    const int64_t before = krnTestAccount().liveThreadContexts;
    void* module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_EQ(krnTestAccount().liveThreadContexts, before + 1);
    EXPECT_NE(dlsym(module, "fltInfo"), nullptr);
    dlclose(module);
    EXPECT_EQ(krnTestAccount().liveThreadContexts, before);
}

// The filter exports its entry and the four filter operations, and nothing else.
TEST(ModuleLoad, ExportsOnlyTheFilterInterface) {
    const std::string command = "nm -D --defined-only " + filterLibraryPath();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (fgets(line, sizeof line, pipe.get())) {
        char type = 0;
        char name[400] = {};
        if (sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W')) exported.insert(name);
    }
    const std::set<std::string> expected = {"DllMain", "fltInfo", "fltLoad", "fltSave", "fltComment"};
    EXPECT_EQ(exported, expected);
}

}  // namespace
