// The filter DLL used as a toolkit host uses it: loaded with LoadLibrary, its exports found by
// ordinal, every export run on real files (also from threads started after the load), and
// unloaded with FreeLibrary leaving nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/test_host.h"
#include "support/tiff_builder.h"

namespace {

using InfoExport = int32_t(PXTIF_CALL*)(InfoBlock*);
using LoadExport = int32_t(PXTIF_CALL*)(LoadBlock*);
using SaveExport = int32_t(PXTIF_CALL*)(SaveBlock*);
using CommentExport = int32_t(PXTIF_CALL*)(CommentBlock*);

FARPROC byOrdinal(HMODULE module, WORD ordinal) { return GetProcAddress(module, MAKEINTRESOURCEA(ordinal)); }

// GetProcAddress gives every export one type; the host knows each one's true type.
template <typename Export>
Export exportAt(HMODULE module, WORD ordinal) {
    return reinterpret_cast<Export>(reinterpret_cast<void*>(byOrdinal(module, ordinal)));
}

struct Filter {
    HMODULE module = nullptr;
    InfoExport info = nullptr;
    LoadExport load = nullptr;
    SaveExport save = nullptr;
    CommentExport comment = nullptr;
};

Filter loadFilter() {
    Filter filter;
    filter.module = LoadLibraryA("PXTIF60N.dll");
    if (filter.module == nullptr) return filter;
    filter.info = exportAt<InfoExport>(filter.module, 100);
    filter.load = exportAt<LoadExport>(filter.module, 101);
    filter.save = exportAt<SaveExport>(filter.module, 102);
    filter.comment = exportAt<CommentExport>(filter.module, 103);
    return filter;
}

// A 37 × 11 grey page whose pixel (x, y) is x * 7 + y * 13.
constexpr int32_t pageWidth = 37;
constexpr int32_t pageHeight = 11;
uint8_t sample(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 7 + y * 13); }

int32_t PXTIF_CALL tiffFormat(const char*, int32_t* formatCode) {
    *formatCode = tiffFormatCode;
    return 1;
}

// Saves the page (LZW or uncompressed) with an Artist text, then describes, loads and reads it
// back through the exports; empty when everything came back as saved, else what went wrong.
std::string roundTrip(const Filter& filter, const std::string& path, int32_t formatCode) {
    testhost::RowSource host;
    testhost::describeSource(&host, pageWidth, pageHeight, 8);
    for (int32_t y = 0; y < pageHeight; ++y) {
        for (int32_t x = 0; x < pageWidth; ++x) host.rows[size_t(y)][size_t(x)] = sample(x, y);
    }
    CommentTable comments{};
    comments.text[0] = "a host on Windows";
    comments.length[0] = static_cast<uint32_t>(std::strlen(comments.text[0]));
    SaveBlock save = testhost::saveRequest(&host, path, 8, formatCode, &comments);
    const int32_t saved = filter.save(&save);
    if (saved != 1) return "fltSave gave " + std::to_string(saved);

    ImageInfo info{};
    InfoBlock describe{};
    describe.fileHandle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    describe.info = &info;
    const int32_t described = filter.info(&describe);
    krnClose(describe.fileHandle);
    if (described != 1 || info.width != pageWidth || info.height != pageHeight || info.bitsPerPixel != 8) {
        return "fltInfo gave " + std::to_string(described) + ", " + std::to_string(info.width) + " x " +
               std::to_string(info.height) + " x " + std::to_string(info.bitsPerPixel);
    }

    testhost::Loaded loaded;
    loaded.bitmap = testhost::blankBitmap(8);
    LoadBlock load = testhost::loadRequest(path, 1, &loaded);
    loaded.result = filter.load(&load);
    if (loaded.result != 1 || loaded.image.rows.size() != size_t{pageHeight}) {
        return "fltLoad gave " + std::to_string(loaded.result) + " with " + std::to_string(loaded.image.rows.size()) +
               " rows";
    }
    if (loaded.image.rows != host.rows) return "pixels differ";

    char text[64] = {};
    CommentBlock comment{};
    comment.fileName = path.c_str();
    comment.kind = 0;
    comment.textBuffer = text;
    comment.textBufferSize = sizeof text;
    comment.formatQuery = tiffFormat;
    const int32_t length = filter.comment(&comment);
    if (length != static_cast<int32_t>(comments.length[0]) || std::string(text) != comments.text[0]) {
        return "fltComment gave " + std::to_string(length) + ": " + text;
    }
    return "";
}

TEST(DllHost, ExportsAreFoundByOrdinalOnly) {
    Filter filter = loadFilter();
    ASSERT_NE(filter.module, nullptr);
    EXPECT_NE(filter.info, nullptr);
    EXPECT_NE(filter.load, nullptr);
    EXPECT_NE(filter.save, nullptr);
    EXPECT_NE(filter.comment, nullptr);
    EXPECT_NE(byOrdinal(filter.module, 1), nullptr);  // DllMain
    for (const char* name : {"DllMain", "fltInfo", "fltLoad", "fltSave", "fltComment", "fltInfo@4", "_fltInfo@4"}) {
        EXPECT_EQ(GetProcAddress(filter.module, name), nullptr) << name;
    }
    for (WORD ordinal = 2; ordinal < 100; ++ordinal) EXPECT_EQ(byOrdinal(filter.module, ordinal), nullptr) << ordinal;
    EXPECT_EQ(byOrdinal(filter.module, 104), nullptr);
    FreeLibrary(filter.module);
}

// Process attach gives the loading thread its context; each thread started afterwards gets one at
// thread attach and gives it back at thread detach; FreeLibrary leaves no block and no handle.
TEST(DllHost, EveryExportWorksFromEveryThreadAndUnloadingLeavesNothing) {
    const KrnAccount start = krnTestAccount();
    Filter filter = loadFilter();
    ASSERT_NE(filter.module, nullptr);
    EXPECT_EQ(krnTestAccount().liveThreadContexts, start.liveThreadContexts + 1) << "process attach";

    EXPECT_EQ(roundTrip(filter, testsupport::tempDirectory() + "/main.tif", saveFormatLzw), "");

    const int64_t contextsBefore = krnTestAccount().liveThreadContexts;
    constexpr int threadCount = 6;
    std::string problems[threadCount];
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const std::string path = testsupport::tempDirectory() + "/thread" + std::to_string(t) + ".tif";
                problems[t] = roundTrip(filter, path, round % 2 == 0 ? saveFormatLzw : 0);
                if (!problems[t].empty()) return;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < threadCount; ++t) EXPECT_EQ(problems[t], "") << "thread " << t;
    EXPECT_EQ(krnTestAccount().liveThreadContexts, contextsBefore) << "thread detach";

    // Process detach releases the unloading thread's context (and only that one: a thread the
    // system started while the DLL was loaded, and that still runs, keeps its own).
    const int64_t contextsAtUnload = krnTestAccount().liveThreadContexts;
    FreeLibrary(filter.module);
    const KrnAccount end = krnTestAccount();
    EXPECT_EQ(end.liveBlocks, start.liveBlocks);
    EXPECT_EQ(end.openHandles, start.openHandles);
    EXPECT_EQ(end.badCloses, start.badCloses);
    EXPECT_EQ(end.liveThreadContexts, contextsAtUnload - 1) << "process detach";
}

}  // namespace
