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

struct SaveHost {
    HostBitmap source{};
    HostBitmap work{};
    int releases = 0;
};

int32_t PXTIF_CALL prepare(HostBitmap*, HostBitmap** workBitmap, int32_t, uint32_t*, uint8_t** rowBuffer, int32_t,
                           uintptr_t userData, uintptr_t, uintptr_t*) {
    auto* host = reinterpret_cast<SaveHost*>(userData);
    *workBitmap = &host->work;
    *rowBuffer = static_cast<uint8_t*>(krnAlloc(host->work.bytesPerLine));
    return *rowBuffer != nullptr ? 1 : -1;
}

int32_t PXTIF_CALL getRow(HostBitmap*, HostBitmap*, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t, uintptr_t,
                          uintptr_t) {
    for (int32_t x = 0; x < pageWidth; ++x) rowBuffer[x] = sample(x, rowIndex);
    return 1;
}

int32_t PXTIF_CALL release(HostBitmap*, HostBitmap**, uint32_t*, uint8_t** rowBuffer, uintptr_t*) {
    krnFree(*rowBuffer);
    *rowBuffer = nullptr;
    return 1;
}

struct Rows {
    std::vector<uint8_t> pixels;
};

int32_t PXTIF_CALL takeRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    auto* received = reinterpret_cast<Rows*>(userData);
    for (int32_t r = 0; r < rowCount; ++r) {
        const uint8_t* row = rows + r * bitmap->bytesPerLine;
        received->pixels.insert(received->pixels.end(), row, row + pageWidth);
    }
    return 1;
}

int32_t PXTIF_CALL tiffFormat(const char*, int32_t* formatCode) {
    *formatCode = tiffFormatCode;
    return 1;
}

// Saves the page (LZW or uncompressed) with an Artist text, then describes, loads and reads it
// back through the exports; empty when everything came back as saved, else what went wrong.
std::string roundTrip(const Filter& filter, const std::string& path, int32_t formatCode) {
    SaveHost host;
    host.source.width = host.work.width = pageWidth;
    host.source.height = host.work.height = pageHeight;
    host.source.bitsPerPixel = host.work.bitsPerPixel = 8;
    host.source.bytesPerLine = host.work.bytesPerLine = 40;
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(i);
        host.work.palette[i] = PxRgbQuad{level, level, level, 0};
    }
    CommentTable comments{};
    comments.text[0] = "a host on Windows";
    comments.length[0] = static_cast<uint32_t>(std::strlen(comments.text[0]));
    SaveBlock save{};
    save.fileName = path.c_str();
    save.bitmap = &host.source;
    save.bitsPerPixel = 8;
    save.formatCode = formatCode;
    save.userData = reinterpret_cast<uintptr_t>(&host);
    save.prepareCallback = prepare;
    save.getRowCallback = getRow;
    save.releaseCallback = release;
    save.comments = &comments;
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

    HostBitmap bitmap{};
    bitmap.bitsPerPixel = 8;
    Rows rows;
    LoadBlock load{};
    load.fileName = path.c_str();
    load.bitmap = &bitmap;
    load.rowCallback = takeRows;
    load.userData = reinterpret_cast<uintptr_t>(&rows);
    const int32_t loaded = filter.load(&load);
    if (loaded != 1 || rows.pixels.size() != size_t{pageWidth} * pageHeight) {
        return "fltLoad gave " + std::to_string(loaded) + " with " + std::to_string(rows.pixels.size()) + " bytes";
    }
    for (int32_t y = 0; y < pageHeight; ++y) {
        for (int32_t x = 0; x < pageWidth; ++x) {
            if (rows.pixels[size_t(y) * pageWidth + size_t(x)] != sample(x, y)) return "pixels differ";
        }
    }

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
