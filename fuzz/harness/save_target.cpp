// The save targets. Both save a page whose size, depth, compression, options, comments and
// orientation the input's leading bytes choose, and read it back through fltLoad and fltComment:
// runSave appends it to the rest of the input taken as an existing file (whose old pages must read
// as before) and also saves it to a fresh file; runRoundTrip saves the rest of the input as the
// page's pixels to a fresh file.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "load_host.h"
#include "pxtif/kernel.h"
#include "read_exports.h"
#include "save_host.h"
#include "targets.h"

namespace fuzzharness {
namespace {

constexpr int64_t largestSavedBytes = 64 * 1024;

struct PageChoice {
    int32_t formatCode;
    int32_t bits;
    int32_t width;
    int32_t height;
    uint8_t pattern;
    uint32_t saveOptions;
    bool appendByPageNumber;
    CommentTable comments{};
    std::vector<std::string> texts = std::vector<std::string>(10);
};

PageChoice choosePage(OptionBytes* options) {
    static constexpr int32_t formats[] = {1, saveFormatLzw, saveFormatModifiedHuffman, saveFormatGroup3OneD,
                                          saveFormatGroup3TwoD, saveFormatGroup4, 0, 5};
    static constexpr int32_t depths[] = {1, 4, 8, 16, 24};
    PageChoice page{};
    page.formatCode = formats[options->pick(8)];
    const uint8_t depthByte = options->byte();
    page.bits = depths[(depthByte & 7) % 5];
    const bool bilevelFormat = page.formatCode >= saveFormatModifiedHuffman && page.formatCode <= saveFormatGroup4;
    // A bilevel way of writing mostly gets the depth it takes; the top bit keeps the refused one.
    if (bilevelFormat && (depthByte & 0x80) == 0) page.bits = 1;
    // Mostly pages of up to 1024 by 64 pixels, so that typical inputs cost little; the top bits of
    // the width and of the depth byte allow 4096 (wide enough for every make-up code) by 256.
    const uint32_t widthWord = options->word();
    page.width = 1 + static_cast<int32_t>(widthWord & ((widthWord & 0x8000) ? 0xFFF : 0x3FF));
    page.height = 1 + (options->byte() & ((depthByte & 0x40) ? 0xFF : 0x3F));
    const int64_t rowBytes = storedRowBytes(page.width, page.bits);
    // Within what the host saves, and what it takes on when it reads the page back.
    const int64_t rows = std::min(largestSavedBytes / rowBytes, largestPage / page.width);
    page.height = static_cast<int32_t>(std::min<int64_t>(page.height, std::max<int64_t>(1, rows)));
    page.pattern = options->byte();
    const uint8_t optionByte = options->byte();
    page.saveOptions = optionByte & (saveOptionFillOrderReversed | saveOptionNoSubfileType);
    page.appendByPageNumber = (optionByte & 4) != 0;
    const uint32_t kinds = options->byte() | uint32_t{options->byte()} << 8;
    for (int32_t kind = 0; kind < commentKindCount; ++kind) {
        if ((kinds >> kind & 1) == 0) continue;
        const uint32_t length = 1 + options->pick(40);
        std::string& text = page.texts[static_cast<size_t>(kind)];
        for (uint32_t i = 0; i < length; ++i) text.push_back(static_cast<char>(' ' + options->pick(95)));
        page.comments.text[kind] = text.c_str();
        page.comments.length[kind] = length + 1;  // with its zero byte
    }
    return page;
}

uint32_t pixelAt(const std::vector<uint8_t>& row, int32_t x, int32_t bits) {
    const int64_t bit = int64_t{x} * bits;
    const uint8_t byte = row[static_cast<size_t>(bit / 8)];
    return bits == 8 ? byte : (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

bool sameColour(const PxRgbQuad& a, const PxRgbQuad& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// Whether the loaded palette gives every index the source's colour, so that rows of equal bytes
// show equal pixels; asked once a page.
bool samePalette(const HostBitmap& source, const HostBitmap& bitmap) {
    const int32_t bits = source.bitsPerPixel;
    if (bits > 8) return true;
    for (int32_t i = 0; i < (1 << bits); ++i)
        if (!sameColour(source.palette[i], bitmap.palette[i])) return false;
    return true;
}

bool sameRow(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& loaded, const HostBitmap& source,
             const HostBitmap& bitmap, bool palettesAgree) {
    if (loaded.size() != stored.size()) return false;
    const int32_t bits = source.bitsPerPixel;
    if (bits > 8 || (palettesAgree && stored == loaded)) return stored == loaded;
    for (int32_t x = 0; x < source.width; ++x) {
        if (!sameColour(source.palette[pixelAt(stored, x, bits)], bitmap.palette[pixelAt(loaded, x, bits)])) return false;
    }
    return true;
}

// The page was saved as TIFF a moment ago.
int32_t PXTIF_CALL savedFileIsTiff(const char*, int32_t* formatCode) {
    *formatCode = tiffFormatCode;
    return 1;
}

// The saved page read back: the rows in the order the save asked for them, each row once, the
// colours as the host gave them, and every comment.
void checkSavedPage(const char* target, const std::string& name, int32_t pageNumber, const SaveHost& host,
                    const PageChoice& page) {
    std::vector<int32_t> asked = host.askedRows;
    std::sort(asked.begin(), asked.end());
    std::vector<int32_t> every(static_cast<size_t>(page.height));
    std::iota(every.begin(), every.end(), 0);
    check(asked == every, target, "the save did not ask for every row once");

    HostBitmap bitmap{};
    bitmap.bitsPerPixel = page.bits;
    LoadHost loaded;
    loaded.keepRows = true;
    const int32_t result = loadPage(name, pageNumber, &bitmap, &loaded);
    if (result != 1) {
        const std::string what = "the saved page does not load (" + std::to_string(result) + ")";
        check(false, target, what.c_str());
    }
    check(bitmap.width == page.width && bitmap.height == page.height && bitmap.bitsPerPixel == page.bits, target,
          "the saved page loads with another geometry");
    check(loaded.rows.size() == host.askedRows.size(), target, "the saved page loads with another row count");
    const bool palettesAgree = samePalette(host.source, bitmap);
    for (size_t k = 0; k < loaded.rows.size(); ++k) {
        const auto& stored = host.rows[static_cast<size_t>(host.askedRows[k])];
        check(sameRow(stored, loaded.rows[k], host.source, bitmap, palettesAgree), target,
              "a saved row loads with other pixels");
    }
    static std::vector<char> buffer(4096);
    for (int32_t kind = 0; kind < commentKindCount; ++kind) {
        const std::string& text = page.texts[static_cast<size_t>(kind)];
        if (text.empty()) continue;
        std::fill(buffer.begin(), buffer.end(), char{0});
        CommentBlock request{};
        request.fileName = name.c_str();
        request.kind = kind;
        request.textBuffer = buffer.data();
        request.textBufferSize = static_cast<uint32_t>(buffer.size());
        request.pageNumber = pageNumber;
        request.formatQuery = savedFileIsTiff;
        const int32_t length = fltComment(&request);
        check(length >= static_cast<int32_t>(text.size()) && std::string(buffer.data()) == text, target,
              "a saved comment reads back otherwise");
    }
}

// What an old page of an appended file looks like: its description and its rows.
struct PageLook {
    int32_t described;
    ImageInfo info;
    int32_t loaded;
    std::vector<std::vector<uint8_t>> rows;
};

PageLook look(const std::string& name, int32_t pageNumber) {
    PageLook seen{};
    const int32_t handle = krnOpen(name.c_str(), krnOpenForReading, krnModeRead);
    if (handle >= 0) {
        InfoBlock request{};
        request.fileHandle = handle;
        request.info = &seen.info;
        request.pageNumber = pageNumber;
        seen.described = fltInfo(&request);
        krnClose(handle);
    }
    HostBitmap bitmap{};
    bitmap.bitsPerPixel = seen.info.bitsPerPixel == 12 ? 8 : seen.info.bitsPerPixel;
    LoadHost host;
    host.keepRows = true;
    seen.loaded = loadPage(name, pageNumber, &bitmap, &host);
    seen.rows = std::move(host.rows);
    return seen;
}

bool samePage(const PageLook& a, const PageLook& b) {
    return a.described == b.described && std::memcmp(&a.info, &b.info, sizeof a.info) == 0 && a.loaded == b.loaded &&
           a.rows == b.rows;
}

// Serves bytes followed by bytes of another value, as many as a saved page can take.
void servePadded(const std::string& name, std::vector<uint8_t> bytes) {
    bytes.resize(bytes.size() + 2 * largestSavedBytes, 0xA5);
    krnTestMemoryFile(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
}

// An append changes no byte of the old file but the four of the last directory's link, and the old
// pages read as before, unless they read bytes past the old end (a strip cut short, a value beyond
// it: they may read the appended page's bytes now) or those four bytes themselves (a hostile file
// whose link lies inside another page's directory or data). So a page that reads otherwise is
// checked further: unless it reads otherwise when the old file is followed by other bytes, or by
// the appended bytes with its link unchanged (a decoder may take filler bytes as it takes the end of
// its data, as a fax strip cut short does, but not the appended page's codes), it must read
// otherwise with only the link changed.
void checkOldBytes(const char* target, const std::string& name, const std::vector<uint8_t>& oldBytes,
                   const std::vector<PageLook>& before) {
    std::vector<uint8_t> now(static_cast<size_t>(krnTestMemoryFileBytes(name.c_str(), nullptr, 0)));
    krnTestMemoryFileBytes(name.c_str(), now.data(), static_cast<int32_t>(now.size()));
    check(now.size() >= oldBytes.size(), target, "the append shortened the file");
    // The first and the last changed byte, found block by block (old files may be large).
    constexpr size_t block = 4096;
    const size_t size = oldBytes.size();
    auto differs = [&](size_t at, size_t length) { return std::memcmp(&now[at], &oldBytes[at], length) != 0; };
    // An append may change none: a last link that names the old end already links the new page.
    size_t first = 0;
    while (first < size && !differs(first, std::min(block, size - first))) first += std::min(block, size - first);
    while (first < size && now[first] == oldBytes[first]) ++first;
    size_t end = size;
    while (end > first && !differs(end - std::min(block, end - first), std::min(block, end - first)))
        end -= std::min(block, end - first);
    while (end > first && now[end - 1] == oldBytes[end - 1]) --end;
    check(end - first <= 4, target, "the append changed old bytes besides one link");
    // The padded files are made only for a page that reads otherwise, which few inputs have.
    static const std::string oldPadded = memoryName(target, "old-padded.tif");
    static const std::string linkPadded = memoryName(target, "link-padded.tif");
    static const std::string oldTailed = memoryName(target, "old-tailed.tif");
    bool oldServed = false;
    bool linkServed = false;
    bool tailServed = false;
    for (size_t p = 0; p < before.size(); ++p) {
        const auto pageNumber = static_cast<int32_t>(p + 1);
        if (samePage(before[p], look(name, pageNumber))) continue;
        if (!oldServed) {
            servePadded(oldPadded, oldBytes);
            oldServed = true;
        }
        if (!samePage(before[p], look(oldPadded, pageNumber))) continue;
        if (!tailServed) {
            std::vector<uint8_t> tailed = oldBytes;
            tailed.insert(tailed.end(), now.begin() + static_cast<ptrdiff_t>(size), now.end());
            krnTestMemoryFile(oldTailed.c_str(), tailed.data(), static_cast<int32_t>(tailed.size()));
            tailServed = true;
        }
        if (!samePage(before[p], look(oldTailed, pageNumber))) continue;
        if (!linkServed) {
            servePadded(linkPadded, std::vector<uint8_t>(now.begin(), now.begin() + static_cast<ptrdiff_t>(size)));
            linkServed = true;
        }
        check(!samePage(before[p], look(linkPadded, pageNumber)), target, "an old page reads otherwise");
    }
}

// Saves the page under name (appending when asked) and, unless a fault was planned, reads it back.
void saveAndReadBack(const char* target, const std::string& name, bool append, const PageChoice& page,
                     const uint8_t* pixels, size_t pixelCount, bool faulted) {
    SaveHost host;
    makeSource(&host, page.width, page.height, page.bits, page.pattern, pixels, pixelCount);
    PageChoice chosen = page;
    SaveBlock request = saveRequest(&host, name.c_str(), page.bits, page.formatCode);
    request.saveOptions = page.saveOptions;
    request.comments = &chosen.comments;
    if (append) {
        if (page.appendByPageNumber) request.pageNumber = 2;
        else request.flags = saveFlagAppend;
    }

    constexpr int32_t oldPagesCompared = 3;
    const int32_t oldLast = append && !faulted ? describedPage(name, INT32_MAX) : 0;
    std::vector<PageLook> before;
    std::vector<uint8_t> oldBytes;
    if (oldLast > 0) {
        oldBytes.resize(static_cast<size_t>(krnTestMemoryFileBytes(name.c_str(), nullptr, 0)));
        krnTestMemoryFileBytes(name.c_str(), oldBytes.data(), static_cast<int32_t>(oldBytes.size()));
        for (int32_t p = 1; p <= std::min(oldLast, oldPagesCompared); ++p) before.push_back(look(name, p));
    }

    const int32_t saved = fltSave(&request);
    check(host.releaseCalls == (host.prepareCalls > 0 ? 1 : 0), target, "the release callback ran other than once");
    if (saved != 1 || faulted) return;

    const int32_t newPage = append ? describedPage(name, INT32_MAX) : 1;
    if (append && oldLast > 0 && newPage != oldLast + 1) {
        const std::string what = "the appended page is not the page after the last (" + std::to_string(oldLast) +
                                 " pages before, " + std::to_string(newPage) + " after)";
        check(false, target, what.c_str());
    }
    if (oldLast > 0) checkOldBytes(target, name, oldBytes, before);
    if (!append || oldLast > 0) checkSavedPage(target, name, newPage, host, chosen);
}

}  // namespace

int runSave(const uint8_t* data, size_t size) {
    static const std::string existing = memoryName("save", "existing.tif");
    static const std::string fresh = memoryName("save", "fresh.tif");
    OptionBytes options(data, size);
    const PageChoice page = choosePage(&options);
    krnTestMemoryFile(existing.c_str(), options.rest(), static_cast<int32_t>(options.restSize()));
    krnTestMemoryFile(fresh.c_str(), nullptr, 0);
    AccountedRun run("fuzz_save", faultFromTail(data, size));
    saveAndReadBack("fuzz_save", existing, true, page, options.rest(), options.restSize(), run.faulted());
    saveAndReadBack("fuzz_save", fresh, false, page, options.rest(), options.restSize(), run.faulted());
    return 0;
}

void replayFile(const uint8_t* data, size_t size, bool everyWay) {
    static const std::string name = memoryName("replay", "file.tif");
    krnTestMemoryFile(name.c_str(), data, static_cast<int32_t>(size));
    {
        AccountedRun run("replay", FaultChoice{});
        readEveryExport(name, HostChoices{});
    }
    static constexpr int32_t formats[] = {1, saveFormatLzw, saveFormatModifiedHuffman, saveFormatGroup3OneD,
                                          saveFormatGroup3TwoD, saveFormatGroup4};
    for (const int32_t format : formats) {
        if (!everyWay && format != formats[0]) break;
        krnTestMemoryFile(name.c_str(), data, static_cast<int32_t>(size));
        PageChoice page{};
        page.formatCode = format;
        page.bits = format == 1 || format == saveFormatLzw ? 8 : 1;
        page.width = 70;
        page.height = 5;
        page.pattern = 1;
        AccountedRun run("replay", FaultChoice{});
        saveAndReadBack("replay", name, true, page, data, size, false);
    }
    krnTestDropMemoryFile(name.c_str());
}

int runRoundTrip(const uint8_t* data, size_t size) {
    static const std::string fresh = memoryName("roundtrip", "page.tif");
    OptionBytes options(data, size);
    PageChoice page = choosePage(&options);
    page.pattern &= ~uint8_t{3};  // the pixels are the input's
    krnTestMemoryFile(fresh.c_str(), nullptr, 0);
    AccountedRun run("fuzz_roundtrip", faultFromTail(data, size));
    saveAndReadBack("fuzz_roundtrip", fresh, false, page, options.rest(), options.restSize(), run.faulted());
    return 0;
}

}  // namespace fuzzharness
