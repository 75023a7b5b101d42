// Pages of 1-bit pixels for the fax tests, and the two library calls driven the way the filter
// drives them, with the test host on the other side: faxSave into a file from the host's rows,
// faxLoad from a file into the rows the host collects.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pxtif/fax.h"
#include "pxtif/kernel.h"
#include "support/test_host.h"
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

// How the page is held as a host's source: viewPerspective 2 keeps the last row first; a host
// whose value 0 is black stores every bit the other way round; lead bytes precede the page.
struct SourceForm {
    uint32_t viewPerspective = 0;
    int32_t lead = 3;
    bool valueZeroIsBlack = false;
};

// The test host's source of the page at 1 bit, with the palette of the form.
inline void describePage(testhost::RowSource& host, const Page& page, const SourceForm& form = {}) {
    testhost::describeSource(&host, page.width, page.height, 1);
    host.source.viewPerspective = form.viewPerspective;
    host.onlyBits = 1;
    host.rowBufferFromKernel = false;  // the tests count the kernel's allocations as faxSave's own
    const uint8_t first = form.valueZeroIsBlack ? 0 : 255;
    host.work.palette[0] = {first, first, first, 0};
    host.work.palette[1] = {uint8_t(255 - first), uint8_t(255 - first), uint8_t(255 - first), 0};
    testhost::Rows rows;
    for (int32_t y = 0; y < page.height; ++y) {
        testhost::Row row(page.row(y), page.row(y) + page.rowBytes());
        if (form.valueZeroIsBlack) {
            for (uint8_t& b : row) b = uint8_t(~b);
        }
        rows.push_back(row);
    }
    testhost::setRows(&host, rows, form.viewPerspective == 2);
}

struct SaveRun {
    int32_t result = 0;
    uint32_t byteCount = 0;
    Bytes data;
};

// Codes the page with faxSave into a fresh file, after form.lead bytes already written.
inline SaveRun savePage(testhost::RowSource& host, const Page& page, int32_t mode, bool reversed,
                        const SourceForm& form = {}) {
    describePage(host, page, form);
    const std::string path = testsupport::tempDirectory() + "/fax_save_" + std::to_string(mode) + ".bin";
    SaveBlock request = testhost::saveRequest(&host, path, 1, 0);
    SaveRun run;
    const int32_t handle = krnOpen(path.c_str(), krnOpenForCreating, krnModeRead | krnModeWrite);
    if (handle < 0) return run;
    const uint8_t leadBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    if (form.lead > 0) krnWrite(handle, leadBytes, form.lead);
    run.result = faxSave(&request, handle, &host.source, 1, mode, 0, reinterpret_cast<uintptr_t>(&host), 0,
                         &run.byteCount, reversed ? 1 : 0, 0, 0);
    krnClose(handle);
    const Bytes file = testsupport::readFileBytes(path);
    if (file.size() >= size_t(form.lead)) run.data.assign(file.begin() + form.lead, file.end());
    return run;
}

// Loading --------------------------------------------------------------------------------------------

struct LoadRun {
    int32_t result = 0;
    Page page;                       // the rows handed over, as a page of the bitmap's width
    std::vector<int32_t> rowCounts;  // rowCount of each callback
};

struct LoadSetup {
    int32_t mode = faxModeGroup4;
    uint32_t options = faxTopDownRows;
    int32_t rowWidth = 0;
    int32_t bitmapWidth = -1;  // -1: the row width
    int32_t height = 0;
    int32_t rowsPerStrip = 0;
    int32_t stopAfter = -1;    // the callback (counted from 0) that answers 5
};

// Decodes the strips of an existing file with faxLoad (the tables without their 0 entries).
inline LoadRun loadFile(const std::string& path, std::vector<uint32_t> offsets, std::vector<uint32_t> counts,
                        const LoadSetup& setup) {
    offsets.push_back(0);
    counts.push_back(0);
    LoadRun run;
    const int32_t bitmapWidth = setup.bitmapWidth < 0 ? setup.rowWidth : setup.bitmapWidth;
    run.page = Page(bitmapWidth, setup.height);
    testhost::BitmapSetup bitmapSetup;
    bitmapSetup.bits = 1;
    bitmapSetup.width = bitmapWidth;
    bitmapSetup.height = setup.height;
    HostBitmap bitmap = testhost::hostBitmap(bitmapSetup);
    testhost::CollectedImage image;
    if (setup.stopAfter >= 0) {
        image.stopAtCall = setup.stopAfter + 1;
        image.stopValue = 5;
    }
    FaxPageInfo page{setup.mode, bitmapWidth, setup.height, 1, 200, 200, 0, setup.options};
    FaxStripInfo info{setup.rowWidth, setup.rowsPerStrip, offsets.data(), counts.data()};
    LoadBlock request{};
    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    if (handle < 0) return run;
    run.result = faxLoad(&request, handle, &page, &info, &bitmap, testhost::collectRows, 1,
                         reinterpret_cast<uintptr_t>(&image));
    krnClose(handle);
    for (size_t y = 0; y < image.rows.size() && y < size_t(run.page.height); ++y) {
        std::copy(image.rows[y].begin(), image.rows[y].end(), run.page.row(int32_t(y)));
    }
    run.rowCounts = image.rowCounts;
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
