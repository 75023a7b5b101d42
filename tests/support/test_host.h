// The test host: the one way the tests play the host's side of a load and of a save.
//
// A load: the bitmap is set up as a host hands it over (a requested depth, a colour count, flags
// such as keepGeometry, or a geometry already set with krnInitBitmap, as a decoder called directly
// expects), and the row callback keeps the rows it is given (the bytes of each row that the
// bitmap's width and depth use) in the order they come and the row count of each call, or only
// counts them; it can stop the load at a chosen call with a chosen value.
//
// A save: the source image lives in memory, a row for each row index the save asks for (a
// bottom-up source keeps its last row first), with the work bitmap's palette; the three callbacks
// serve it and count what they were asked, and can refuse at a chosen point.
//
// The calls of fltLoad and fltSave are inline, so that the test programs of the fax library and
// of the kernel, which link no filter, can use the callbacks alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pxtif/filter.h"
#include "pxtif/kernel.h"
#include "support/tiff_builder.h"

namespace testhost {

using Row = std::vector<uint8_t>;
using Rows = std::vector<Row>;

// Loads ------------------------------------------------------------------------------------------

struct BitmapSetup {
    int32_t bits = 8;        // the depth asked for
    int32_t colorCount = 0;  // palette entries the host already has
    uint32_t flags = 0;      // keepGeometry and the other load flags
    int32_t width = 0;       // above 0: geometry preset with krnInitBitmap (width x height at bits)
    int32_t height = 0;
};

// A bitmap whose fields are all zero but the ones the setup names.
HostBitmap hostBitmap(const BitmapSetup& setup);

// A bitmap whose fields are all zero, as a host hands it over before the load, asking for bits.
inline HostBitmap blankBitmap(int32_t bits) { return hostBitmap(BitmapSetup{bits}); }

// Rows are kept in the order they come, so that rows[n] is row number n, and rowCounts tells how
// the calls split them.
struct CollectedImage {
    Rows rows;
    std::vector<int32_t> rowCounts;  // rowCount of every call
    int64_t calls = 0;
    int64_t rowsSeen = 0;            // rows handed over, kept or not
    bool keepRows = true;            // false: count calls and rows only (a hostile file may claim a billion)
    int32_t stopAtCall = 0;          // the call (from 1) that returns stopValue; 0: never
    int32_t stopValue = 0;
    int32_t rowBytes = -1;           // bytes kept of each row; -1: what the bitmap's width and depth use
};

// Bytes of a row that the bitmap's width and depth use.
int32_t usedRowBytes(const HostBitmap* bitmap);

// The row callback; userData is the CollectedImage.
int32_t PXTIF_CALL collectRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData);

struct Loaded {
    int32_t result = 0;
    HostBitmap bitmap{};
    CollectedImage image;
};

// A request to load page pageNumber of path into loaded->bitmap, rows into loaded->image.
LoadBlock loadRequest(const std::string& path, int32_t pageNumber, Loaded* loaded);

// fltLoad of page pageNumber of path into loaded->bitmap as the test left it, rows into loaded->image.
inline int32_t loadInto(const std::string& path, int32_t pageNumber, Loaded* loaded) {
    LoadBlock request = loadRequest(path, pageNumber, loaded);
    loaded->result = fltLoad(&request);
    return loaded->result;
}

// fltLoad of page pageNumber of path into a bitmap of the setup.
inline Loaded load(const std::string& path, int32_t pageNumber, const BitmapSetup& setup) {
    Loaded loaded;
    loaded.bitmap = hostBitmap(setup);
    loadInto(path, pageNumber, &loaded);
    return loaded;
}

// Loads page pageNumber of path into a fresh bitmap asking for requestedBits.
inline Loaded loadFile(const std::string& path, int32_t pageNumber = 1, int32_t requestedBits = 8, uint32_t flags = 0) {
    BitmapSetup setup;
    setup.bits = requestedBits;
    setup.flags = flags;
    return load(path, pageNumber, setup);
}

inline Loaded loadBytes(const std::string& name, const testsupport::Bytes& bytes, int32_t pageNumber = 1,
                        int32_t requestedBits = 8) {
    return loadFile(testsupport::writeTempFile(name, bytes), pageNumber, requestedBits);
}

// Saves ------------------------------------------------------------------------------------------

struct RowSource {
    HostBitmap source{};
    HostBitmap work{};  // what prepareRows hands over: the stored geometry and palette
    Rows rows;          // by the row index the save asks for, each the stored row's bytes

    int32_t prepareResult = 1;
    int32_t onlyBits = 0;          // above 0: prepareRows refuses (-1000) any other depth
    // The row buffer comes from krnAlloc (a Modified Huffman save hands it back with krnFree, and
    // a failed allocation leaves the save without one), or, for tests that count the kernel's
    // allocations as the fax library's own, from this record.
    bool rowBufferFromKernel = true;
    Row ownRowBuffer;
    bool giveNoWorkBitmap = false;
    int32_t failRowCall = 0;       // the getRowCallback call (from 1) that answers failRowResult; 0: none
    int32_t failRowResult = 0;

    int32_t prepareCalls = 0;
    int32_t releaseCalls = 0;
    int32_t preparedBits = 0;
    uint32_t flagsAtPrepare = 0;
    uint8_t* rowBufferAtRelease = nullptr;
    std::vector<int32_t> requestedRows;
};

// The three save callbacks; userData is the RowSource, and the release finds it by its token.
int32_t PXTIF_CALL prepareRows(HostBitmap* source, HostBitmap** workBitmap, int32_t bits, uint32_t* flags,
                               uint8_t** rowBuffer, int32_t one, uintptr_t userData, uintptr_t userData2,
                               uintptr_t* releaseToken);
int32_t PXTIF_CALL getRow(HostBitmap* source, HostBitmap* workBitmap, uint8_t* rowBuffer, int32_t rowIndex,
                          int32_t rowCount, uint32_t flags, uintptr_t userData, uintptr_t userData2);
int32_t PXTIF_CALL releaseRows(HostBitmap* source, HostBitmap** workBitmap, uint32_t* flags, uint8_t** rowBuffer,
                               uintptr_t* releaseToken);

inline int32_t storedRowBytes(int32_t width, int32_t bits) {
    return static_cast<int32_t>((int64_t{width} * bits + 7) / 8);
}

// A source of width x height at bits with rows of zeros, a grey palette (black first) and
// 300 x 200 dots per inch.
void describeSource(RowSource* host, int32_t width, int32_t height, int32_t bits);

// The source's rows from rows given top row first; a bottom-up source (viewPerspective 2) keeps
// them last row first, as such a host holds them in memory.
void setRows(RowSource* host, const Rows& topFirst, bool bottomUp);

// A source whose bytes follow a pattern of the seed.
void fillHostImage(RowSource* host, int32_t width, int32_t height, int32_t bits, uint32_t seed = 1);

// A bilevel source of runs of random length, long ones among them, so that run codes of every
// kind (make-up codes up to 2560 and beyond) are needed.
void fillBilevelRuns(RowSource* host, int32_t width, int32_t height, uint32_t seed = 1);

// A request to save the host's image to path with the three callbacks.
SaveBlock saveRequest(RowSource* host, const std::string& path, int32_t bits, int32_t formatCode,
                      CommentTable* comments = nullptr);

struct SaveRun {
    int32_t result = 0;
    SaveBlock request{};
};

// Saves host's image at bits with formatCode; pageNumber above 1 or saveFlagAppend append.
inline SaveRun saveImage(RowSource* host, const std::string& path, int32_t bits, int32_t formatCode,
                         int32_t pageNumber = 1, uint32_t flags = 0, uint32_t saveOptions = 0) {
    SaveRun run;
    run.request = saveRequest(host, path, bits, formatCode);
    run.request.pageNumber = pageNumber;
    run.request.flags = flags;
    run.request.saveOptions = saveOptions;
    run.result = fltSave(&run.request);
    return run;
}

// Checking results -------------------------------------------------------------------------------

// A path in the tests' temporary directory.
std::string savePath(const std::string& name);

// The rows of page pageNumber as the filter's load delivers them, each cut to the stored bytes.
inline Rows loadedRows(const std::string& path, int32_t pageNumber, int32_t bits, int32_t* result = nullptr) {
    Loaded loaded = loadFile(path, pageNumber, bits);
    if (result != nullptr) *result = loaded.result;
    return loaded.image.rows;
}

// fltInfo on page pageNumber of path.
inline ImageInfo infoOf(const std::string& path, int32_t pageNumber, int32_t* result) {
    ImageInfo info{};
    InfoBlock request{};
    request.fileHandle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    request.info = &info;
    request.pageNumber = pageNumber;
    *result = fltInfo(&request);
    krnClose(request.fileHandle);
    return info;
}

// Row bytes with the bits beyond width cleared, for pages whose codes do not keep them.
Row significantBits(Row row, int32_t width, bool invert = false);

// "" when both are the same, else where they first differ (row and byte), to keep failures short.
std::string firstDifference(const Rows& got, const Rows& expected);

}  // namespace testhost
