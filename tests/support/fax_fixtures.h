// Pages of 1-bit pixels for the fax tests, and the two library calls driven the way the filter
// drives them: faxSave into a file through host callbacks, faxLoad from a file into rows.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pxtif/fax.h"
#include "pxtif/kernel.h"
#include "support/tiff_builder.h"

namespace faxtest {

using testsupport::Bytes;

// Rows top first, 1 = black, the first pixel in the most significant bit.
struct Page {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;

    Page() = default;
    Page(int32_t w, int32_t h) : width(w), height(h), bits(size_t(rowBytes()) * size_t(h), 0) {}
    int32_t rowBytes() const { return (width + 7) / 8; }
    uint8_t* row(int32_t y) { return bits.data() + size_t(y) * size_t(rowBytes()); }
    const uint8_t* row(int32_t y) const { return bits.data() + size_t(y) * size_t(rowBytes()); }
    bool pixel(int32_t x, int32_t y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void set(int32_t x, int32_t y, bool black = true) {
        uint8_t& b = row(y)[x >> 3];
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        b = black ? uint8_t(b | mask) : uint8_t(b & ~mask);
    }
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t y = y0; y < y1 && y < height; ++y)
            for (int32_t x = x0; x < x1 && x < width; ++x) set(x, y);
    }
};

// Every pixel at random: the worst case for every coder.
inline Page noisePage(int32_t width, int32_t height, uint32_t seed) {
    Page page(width, height);
    std::mt19937 random(seed);
    for (uint8_t& b : page.bits) b = uint8_t(random());
    for (int32_t y = 0; y < height && (width & 7); ++y) page.row(y)[page.rowBytes() - 1] &= uint8_t(0xFF << (8 - (width & 7)));
    return page;
}

// Something like a scanned letter: lines of glyph-sized blocks and strokes, rules, a few blots,
// rows that repeat the row above with small shifts (what two-dimensional coding is for).
inline Page documentPage(int32_t width, int32_t height, uint32_t seed) {
    Page page(width, height);
    std::mt19937 random(seed);
    auto pick = [&](int32_t n) { return n <= 0 ? 0 : int32_t(random() % uint32_t(n)); };
    const int32_t lineHeight = 24;
    for (int32_t top = 16; top + lineHeight < height; top += lineHeight + 8) {
        for (int32_t x = 8 + pick(16); x + 12 < width;) {
            const int32_t w = 4 + pick(10);
            const int32_t h = 8 + pick(14);
            const int32_t base = top + lineHeight - 4;
            page.fill(x, base - h, x + 2, base);
            page.fill(x + w - 2, base - h + pick(6), x + w, base);
            page.fill(x, base - h, x + w, base - h + 2);
            if (pick(3) == 0) page.fill(x, base - 2, x + w, base);
            x += w + 2 + (pick(6) == 0 ? 10 : 0);
        }
    }
    for (int32_t i = 0; i < 3 && height > 4; ++i) {
        const int32_t y = pick(height - 2);
        page.fill(0, y, width, y + 2);
    }
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t x = pick(width), y = pick(height), r = 3 + pick(20);
        page.fill(x, y, x + r, y + r);
    }
    return page;
}

// "0101 11" -> bytes, most significant bit first, the last byte filled with zeros.
inline Bytes bits(const std::string& text) {
    Bytes out;
    int32_t used = 0;
    for (char ch : text) {
        if (ch != '0' && ch != '1') continue;
        if (used % 8 == 0) out.push_back(0);
        if (ch == '1') out.back() |= uint8_t(0x80 >> (used % 8));
        ++used;
    }
    return out;
}

// Rows as text, '#' black.
inline Page pageOf(const std::vector<std::string>& rows) {
    Page page(int32_t(rows[0].size()), int32_t(rows.size()));
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x)
            if (rows[size_t(y)][size_t(x)] == '#') page.set(x, y);
    return page;
}

inline std::string rowText(const Page& page, int32_t y) {
    std::string text;
    for (int32_t x = 0; x < page.width; ++x) text += page.pixel(x, y) ? '#' : '.';
    return text;
}

// Saving ---------------------------------------------------------------------------------------------

struct SaveHost {
    const Page* page = nullptr;
    HostBitmap source{};
    HostBitmap work{};
    std::vector<uint8_t> rowBuffer;
    bool valueZeroIsBlack = false;
    int32_t prepareResult = 1;
    int32_t failRow = -1;  // getRowCallback answers 0 for this row index
    int32_t prepares = 0;
    int32_t releases = 0;
    std::vector<int32_t> requested;
};

inline int32_t PXTIF_CALL prepareRows(HostBitmap* source, HostBitmap** workBitmap, int32_t bitsPerPixel, uint32_t*,
                           uint8_t** rowBuffer, int32_t, uintptr_t userData, uintptr_t, uintptr_t* token) {
    SaveHost* host = reinterpret_cast<SaveHost*>(userData);
    ++host->prepares;
    if (host->prepareResult < 1) return host->prepareResult;
    if (source != &host->source || bitsPerPixel != 1) return -1000;
    host->work.width = source->width;
    host->work.height = source->height;
    host->work.bitsPerPixel = 1;
    host->work.bytesPerLine = (source->width + 31) / 32 * 4;
    const uint8_t first = host->valueZeroIsBlack ? 0 : 255;
    host->work.palette[0] = {first, first, first, 0};
    host->work.palette[1] = {uint8_t(255 - first), uint8_t(255 - first), uint8_t(255 - first), 0};
    host->rowBuffer.assign(size_t(host->work.bytesPerLine), 0);
    *workBitmap = &host->work;
    *rowBuffer = host->rowBuffer.data();
    *token = 77;
    return 1;
}

inline int32_t PXTIF_CALL getRow(HostBitmap* source, HostBitmap*, uint8_t* rowBuffer, int32_t rowIndex, int32_t rowCount, uint32_t,
                      uintptr_t userData, uintptr_t) {
    SaveHost* host = reinterpret_cast<SaveHost*>(userData);
    host->requested.push_back(rowIndex);
    if (rowIndex == host->failRow || rowCount != 1) return 0;
    const int32_t displayRow = source->viewPerspective == 2 ? source->height - 1 - rowIndex : rowIndex;
    const uint8_t* row = host->page->row(displayRow);
    for (int32_t i = 0; i < host->page->rowBytes(); ++i) {
        rowBuffer[i] = host->valueZeroIsBlack ? uint8_t(~row[i]) : row[i];
    }
    return 1;
}

struct SaveRun {
    int32_t result = 0;
    uint32_t byteCount = 0;
    Bytes data;
};

// releaseCallback is given no userData: it counts into the host of the save under way.
inline SaveHost*& currentSaveHost() {
    static SaveHost* host = nullptr;
    return host;
}

inline int32_t PXTIF_CALL countingRelease(HostBitmap*, HostBitmap**, uint32_t*, uint8_t**, uintptr_t*) {
    ++currentSaveHost()->releases;
    return 1;
}

// Codes the page with faxSave into a fresh file, after `lead` bytes already written.
inline SaveRun savePage(SaveHost& host, const Page& page, int32_t mode, bool reversed, uint32_t viewPerspective = 0,
                        int32_t lead = 3) {
    host.page = &page;
    host.source.width = page.width;
    host.source.height = page.height;
    host.source.bitsPerPixel = 1;
    host.source.viewPerspective = viewPerspective;
    currentSaveHost() = &host;
    SaveBlock request{};
    request.prepareCallback = prepareRows;
    request.getRowCallback = getRow;
    request.releaseCallback = countingRelease;
    request.bitmap = &host.source;
    const std::string path = testsupport::tempDirectory() + "/fax_save_" + std::to_string(mode) + ".bin";
    SaveRun run;
    const int32_t handle = krnOpen(path.c_str(), krnOpenForCreating, krnModeRead | krnModeWrite);
    if (handle < 0) return run;
    const uint8_t leadBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    if (lead > 0) krnWrite(handle, leadBytes, lead);
    run.result = faxSave(&request, handle, &host.source, 1, mode, 0, reinterpret_cast<uintptr_t>(&host), 0,
                         &run.byteCount, reversed ? 1 : 0, 0, 0);
    krnClose(handle);
    const Bytes file = testsupport::readFileBytes(path);
    if (file.size() >= size_t(lead)) run.data.assign(file.begin() + lead, file.end());
    return run;
}

// Loading --------------------------------------------------------------------------------------------

struct LoadRun {
    int32_t result = 0;
    Page page;                       // the rows handed over, as a page of the bitmap's width
    std::vector<int32_t> rowCounts;  // rowCount of each callback
    int32_t stopAfter = -1;          // answer 5 on this callback (counted from 0)
    int32_t bytesPerLine = 0;
};

inline int32_t PXTIF_CALL collectRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    LoadRun* run = reinterpret_cast<LoadRun*>(userData);
    const int32_t done = int32_t(run->rowCounts.size());
    run->rowCounts.push_back(rowCount);
    int32_t y = 0;
    for (int32_t c : run->rowCounts) y += c;
    y -= rowCount;
    const int32_t stride = rowCount == 1 ? run->page.rowBytes() : bitmap->bytesPerLine;
    for (int32_t r = 0; r < rowCount && y + r < run->page.height; ++r) {
        std::memcpy(run->page.row(y + r), rows + size_t(r) * size_t(stride), size_t(run->page.rowBytes()));
    }
    return done == run->stopAfter ? 5 : 1;
}

struct LoadSetup {
    int32_t mode = faxModeGroup4;
    uint32_t options = faxTopDownRows;
    int32_t rowWidth = 0;
    int32_t bitmapWidth = -1;  // -1: the row width
    int32_t height = 0;
    int32_t rowsPerStrip = 0;
    int32_t stopAfter = -1;
};

// Decodes the strips of an existing file with faxLoad (the tables without their 0 entries).
inline LoadRun loadFile(const std::string& path, std::vector<uint32_t> offsets, std::vector<uint32_t> counts,
                        const LoadSetup& setup) {
    offsets.push_back(0);
    counts.push_back(0);
    LoadRun run;
    run.stopAfter = setup.stopAfter;
    const int32_t bitmapWidth = setup.bitmapWidth < 0 ? setup.rowWidth : setup.bitmapWidth;
    run.page = Page(bitmapWidth, setup.height);
    HostBitmap bitmap{};
    bitmap.width = bitmapWidth;
    bitmap.height = setup.height;
    bitmap.bitsPerPixel = 1;
    bitmap.bytesPerLine = (bitmapWidth + 31) / 32 * 4;
    FaxPageInfo page{setup.mode, bitmapWidth, setup.height, 1, 200, 200, 0, setup.options};
    FaxStripInfo info{setup.rowWidth, setup.rowsPerStrip, offsets.data(), counts.data()};
    LoadBlock request{};
    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    if (handle < 0) return run;
    run.result = faxLoad(&request, handle, &page, &info, &bitmap, collectRows, 1, reinterpret_cast<uintptr_t>(&run));
    krnClose(handle);
    return run;
}

// Writes the strips into a file (after a few bytes of header, before the trailer) and decodes them.
inline LoadRun loadStrips(const std::vector<Bytes>& strips, const LoadSetup& setup, const Bytes& trailer = {}) {
    size_t total = 8 + trailer.size();
    for (const Bytes& s : strips) total += s.size();
    Bytes file(total, 0);  // built by copying: g++ 12 warns falsely on inserts at -O3
    file[0] = file[1] = 'I';
    file[2] = 42;
    std::vector<uint32_t> offsets, counts;
    size_t at = 8;
    for (const Bytes& s : strips) {
        offsets.push_back(uint32_t(at));
        counts.push_back(uint32_t(s.size()));
        std::copy(s.begin(), s.end(), file.begin() + ptrdiff_t(at));
        at += s.size();
    }
    std::copy(trailer.begin(), trailer.end(), file.begin() + ptrdiff_t(at));
    return loadFile(testsupport::writeTempFile("fax_load.bin", file), offsets, counts, setup);
}

inline LoadSetup pageSetup(const Page& page, int32_t mode, uint32_t options = faxTopDownRows) {
    LoadSetup setup;
    setup.mode = mode;
    setup.options = options;
    setup.rowWidth = page.width;
    setup.height = page.height;
    setup.rowsPerStrip = page.height;
    return setup;
}

// The bytes after `lead` zero bytes.
inline Bytes afterLead(size_t lead, const Bytes& data) {
    Bytes file(lead + data.size(), 0);
    std::copy(data.begin(), data.end(), file.begin() + ptrdiff_t(lead));
    return file;
}

// Index of the first row where the pages differ, or -1.
inline int32_t firstDifferentRow(const Page& a, const Page& b) {
    if (a.width != b.width || a.height != b.height) return 0;
    for (int32_t y = 0; y < a.height; ++y) {
        for (int32_t x = 0; x < a.width; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) return y;
        }
    }
    return -1;
}

}  // namespace faxtest
