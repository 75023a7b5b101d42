#include "filter/save/directory_writer.h"

#include "filter/common/byte_order.h"
#include "filter/common/kernel_guards.h"
#include "filter/frame/stream_context.h"
#include "filter/save/file_output.h"
#include "filter/tiff/comment_tags.h"
#include "filter/tiff/tiff_tags.h"
#include "pxtif/kernel.h"

using pxtif::writeAll;
using pxtif::writeU16;
using pxtif::writeU32;

namespace {

using pxtif::typeAscii;
using pxtif::typeLong;
using pxtif::typeRational;
using pxtif::typeShort;
namespace tag = pxtif::tag;

constexpr uint16_t subfileTypeTag = 255;
constexpr int32_t maxEntries = 28;
constexpr int64_t entryBytes = pxtif::entryBytes;
constexpr int64_t largestOffset = INT32_MAX;

// The ASCII tags and the comment kind each one carries, in ascending tag order, which is also the
// order of their texts in the value area.
struct TextTag {
    uint16_t tag;
    int32_t kind;
};

struct TextTags {
    TextTag tags[commentKindCount];
    constexpr const TextTag* begin() const { return tags; }
    constexpr const TextTag* end() const { return tags + commentKindCount; }
};

constexpr TextTags textTagsInOrder() {
    TextTags sorted{};
    for (int32_t kind = 0; kind < commentKindCount; ++kind) sorted.tags[kind] = TextTag{commentTagFor[kind], kind};
    for (int32_t i = 1; i < commentKindCount; ++i) {
        for (int32_t j = i; j > 0 && sorted.tags[j - 1].tag > sorted.tags[j].tag; --j) {
            const TextTag t = sorted.tags[j];
            sorted.tags[j] = sorted.tags[j - 1];
            sorted.tags[j - 1] = t;
        }
    }
    return sorted;
}
constexpr TextTags textTags = textTagsInOrder();

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
    const char* inlineText = nullptr;  // a text of at most four bytes, held in the value field itself
};

struct EntryList {
    Entry entries[maxEntries];
    int32_t count = 0;

    void add(uint16_t tag, uint16_t type, uint32_t valueCount, uint32_t value) {
        entries[count++] = Entry{tag, type, valueCount, value};
    }
    void addInlineText(uint16_t tag, const char* text, uint32_t length) {
        entries[count++] = Entry{tag, typeAscii, length, 0, text};
    }
    void addShort(uint16_t tag, uint32_t value) { add(tag, typeShort, 1, value); }
    // Widths, heights and rows per strip that do not fit in 16 bits are stored as LONG.
    void addDimension(uint16_t tag, int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        add(tag, v <= 0xFFFF ? typeShort : typeLong, 1, v);
    }
};

const char* commentText(const SaveBlock* request, int32_t kind) {
    return request->comments != nullptr ? request->comments->text[kind] : nullptr;
}

// TIFF keeps a value of at most four bytes in the entry's value field, and every reader looks for
// it there: such a text takes no room in the value area.
constexpr uint32_t inlineTextBytes = 4;

bool textFitsEntry(const SaveBlock* request, int32_t kind) { return request->comments->length[kind] <= inlineTextBytes; }

// A longer text occupies its length rounded up to even bytes.
int64_t storedTextBytes(const SaveBlock* request, int32_t kind) {
    if (textFitsEntry(request, kind)) return 0;
    return (int64_t{request->comments->length[kind]} + 1) & ~int64_t{1};
}

// A SHORT value lies in the first two bytes of the value field, in the file's byte order.
void storeEntry(uint8_t* at, const Entry& entry, char byteOrder) {
    writeU16(at, entry.tag, byteOrder);
    writeU16(at + 2, entry.type, byteOrder);
    writeU32(at + 4, entry.count, byteOrder);
    if (entry.inlineText != nullptr) {
        // The text's bytes as they stand, in either byte order, the rest of the field zero.
        for (uint32_t i = 0; i < inlineTextBytes; ++i) {
            at[8 + i] = i < entry.count ? static_cast<uint8_t>(entry.inlineText[i]) : uint8_t{0};
        }
    } else if (entry.type == typeShort && entry.count == 1) {
        writeU16(at + 8, static_cast<uint16_t>(entry.value), byteOrder);
        writeU16(at + 10, 0, byteOrder);
    } else {
        writeU32(at + 8, entry.value, byteOrder);
    }
}

int32_t writeTexts(const SaveBlock* request, int32_t handle) {
    static constexpr uint8_t pad = 0;
    for (const TextTag& text : textTags) {
        const char* bytes = commentText(request, text.kind);
        if (bytes == nullptr || textFitsEntry(request, text.kind)) continue;
        // Only the host's length is read; an odd length is padded with a zero byte of our own.
        const auto length = static_cast<int32_t>(request->comments->length[text.kind]);
        if (writeAll(handle, bytes, length) != pxOk) return pxShortWrite;
        if ((length & 1) != 0 && writeAll(handle, &pad, 1) != pxOk) return pxShortWrite;
    }
    return pxOk;
}

}  // namespace

int32_t writeDirectory(const SaveBlock* request, int32_t handle, int32_t width, int32_t height,
                       int32_t bitsPerPixel, const uint8_t* palette, int32_t stripCount,
                       const uint32_t* stripByteCounts, int32_t rowsPerStrip, int32_t compression,
                       int32_t bottomUp, uint32_t xResolution, uint32_t yResolution, int32_t writeHeader,
                       char byteOrder) {
    const bool fax = compression == 3 || compression == 4;
    const bool rgbTriple = bitsPerPixel > 16;
    const bool colorMap = bitsPerPixel > 1 && bitsPerPixel <= 8 && palette != nullptr;
    // A colour map has 2^bits values per component: TIFF readers refuse any other count.
    const int32_t colorsInMap = colorMap ? 1 << bitsPerPixel : 0;
    const int32_t colorMapBytes = 6 * colorsInMap;

    if (stripCount < 1) return pxBadDimensions;
    uint32_t t4Options = 0;
    if (fax) {
        const ThreadStreamContext* context = currentStreamContext();
        if (context == nullptr) return pxNoMemory;
        t4Options = context->pendingT4Options;
    }

    // The layout, worked out before anything is written.
    const int64_t start = krnSeek(handle, 0, krnSeekCurrent);
    if (start < 0) return pxSeekFailed;
    const int64_t directoryStart = writeHeader == 1 ? start + 8 : start;

    int32_t textCount = 0;
    int64_t textBytes = 0;
    for (const TextTag& text : textTags) {
        if (commentText(request, text.kind) == nullptr) continue;
        ++textCount;
        textBytes += storedTextBytes(request, text.kind);
    }
    const bool subfileType = (request->saveOptions & saveOptionNoSubfileType) == 0;
    // Thirteen entries every page has, SubfileType unless the host declines it, FillOrder, T4Options
    // and T6Options of fax pages, the colour map and one per text.
    const int32_t entryCount = 13 + (subfileType ? 1 : 0) + (fax ? 3 : 0) + (colorMap ? 1 : 0) + textCount;

    const int64_t valuesStart = directoryStart + 2 + entryBytes * entryCount + 4;
    const int64_t rationals = valuesStart + textBytes;
    const int64_t triple = rationals + 16;
    const int64_t colorMapAt = triple + 6;
    const int64_t stripTables = colorMapAt + colorMapBytes;
    const int64_t dataStart = stripCount > 1 ? stripTables + 8 * int64_t{stripCount} : stripTables;
    int64_t dataEnd = dataStart;
    for (int32_t i = 0; i < stripCount && dataEnd <= largestOffset; ++i) dataEnd += stripByteCounts[i];
    if (dataEnd > largestOffset) return pxSeekFailed;  // beyond what a 32-bit file offset names

    // Every block is obtained before the first byte is written, so that running out of memory
    // leaves no directory behind that names values which were never written.
    const int32_t directoryBytes = static_cast<int32_t>(2 + entryBytes * entryCount + 4);
    pxtif::KrnBlock directory(directoryBytes);
    pxtif::KrnBlock colors;
    if (colorMap) colors.reset(krnAlloc(colorMapBytes));
    if (!directory || (colorMap && !colors)) return pxNoMemory;

    EntryList list;
    int64_t textAt = valuesStart;
    // The texts whose tags lie between two entries.
    auto addTexts = [&](uint16_t afterTag, uint16_t beforeTag) {
        for (const TextTag& text : textTags) {
            if (text.tag <= afterTag || text.tag >= beforeTag || commentText(request, text.kind) == nullptr) continue;
            if (textFitsEntry(request, text.kind)) {
                list.addInlineText(text.tag, commentText(request, text.kind), request->comments->length[text.kind]);
                continue;
            }
            list.add(text.tag, typeAscii, request->comments->length[text.kind], static_cast<uint32_t>(textAt));
            textAt += storedTextBytes(request, text.kind);
        }
    };
    if (subfileType) list.addShort(subfileTypeTag, 1);
    list.addDimension(tag::imageWidth, width);
    list.addDimension(tag::imageLength, height);
    if (rgbTriple) {
        list.add(tag::bitsPerSample, typeShort, 3, static_cast<uint32_t>(triple));
    } else {
        list.addShort(tag::bitsPerSample, static_cast<uint32_t>(bitsPerPixel));
    }
    list.addShort(tag::compression, static_cast<uint32_t>(compression));
    uint32_t photometric = 2;
    if (bitsPerPixel == 1) photometric = palette != nullptr && palette[0] != 0 ? 0 : 1;
    if (bitsPerPixel == 4 || bitsPerPixel == 8) photometric = 3;
    list.addShort(tag::photometricInterpretation, photometric);
    if (fax) list.addShort(tag::fillOrder, (request->saveOptions & saveOptionFillOrderReversed) != 0 ? 2 : 1);
    addTexts(tag::imageWidth, tag::stripOffsets);
    list.add(tag::stripOffsets, typeLong, static_cast<uint32_t>(stripCount), static_cast<uint32_t>(stripCount > 1 ? stripTables : dataStart));
    list.addShort(tag::orientation, bottomUp != 0 ? 4 : 1);
    list.addShort(tag::samplesPerPixel, rgbTriple ? 3 : 1);
    list.addDimension(tag::rowsPerStrip, rowsPerStrip);
    // With one strip the entry holds its count itself; pages whose size is known only after coding
    // have it rewritten then.
    list.add(tag::stripByteCounts, typeLong, static_cast<uint32_t>(stripCount),
             stripCount > 1 ? static_cast<uint32_t>(stripTables + 4 * int64_t{stripCount}) : stripByteCounts[0]);
    list.add(tag::xResolution, typeRational, 1, static_cast<uint32_t>(rationals));
    list.add(tag::yResolution, typeRational, 1, static_cast<uint32_t>(rationals + 8));
    list.addShort(tag::planarConfiguration, 1);
    addTexts(tag::planarConfiguration, tag::t4Options);
    // Fax pages carry both option words, whichever coding they use; T6Options is always 0.
    if (fax) {
        list.add(tag::t4Options, typeLong, 1, t4Options);
        list.add(tag::t6Options, typeLong, 1, 0);
    }
    addTexts(tag::t6Options, tag::colorMap);
    if (colorMap) list.add(tag::colorMap, typeShort, static_cast<uint32_t>(3 * colorsInMap), static_cast<uint32_t>(colorMapAt));
    addTexts(tag::colorMap, 0xFFFF);

    uint8_t* out = directory.get();
    writeU16(out, static_cast<uint16_t>(list.count), byteOrder);
    for (int32_t i = 0; i < list.count; ++i) storeEntry(out + 2 + entryBytes * i, list.entries[i], byteOrder);
    writeU32(out + 2 + entryBytes * list.count, 0, byteOrder);

    // Resolutions in whole dots per inch over 1, then the BitsPerSample triple of RGB pages.
    uint8_t numbers[22];
    writeU32(numbers, xResolution, byteOrder);
    writeU32(numbers + 4, 1, byteOrder);
    writeU32(numbers + 8, yResolution, byteOrder);
    writeU32(numbers + 12, 1, byteOrder);
    const uint16_t sampleBits = bitsPerPixel == 24 ? 8 : 5;
    for (int32_t i = 0; i < 3; ++i) writeU16(numbers + 16 + 2 * i, sampleBits, byteOrder);

    // Reds, then greens, then blues, each component widened to 16 bits.
    for (int32_t c = 0; c < 3 && colorMap; ++c) {
        for (int32_t j = 0; j < colorsInMap; ++j) {
            writeU16(colors.get() + 2 * (c * colorsInMap + j), static_cast<uint16_t>(palette[3 * j + c] << 8), byteOrder);
        }
    }

    if (writeHeader == 1) {
        uint8_t header[8] = {static_cast<uint8_t>(byteOrder), static_cast<uint8_t>(byteOrder)};
        writeU16(header + 2, 42, byteOrder);
        writeU32(header + 4, static_cast<uint32_t>(directoryStart), byteOrder);
        if (writeAll(handle, header, 8) != pxOk) return pxShortWrite;
    }
    if (writeAll(handle, out, directoryBytes) != pxOk) return pxShortWrite;
    if (writeTexts(request, handle) != pxOk) return pxShortWrite;
    if (writeAll(handle, numbers, sizeof numbers) != pxOk) return pxShortWrite;
    if (colorMap && writeAll(handle, colors.get(), colorMapBytes) != pxOk) return pxShortWrite;
    if (stripCount > 1) {
        if (pxtif::writeStripOffsets(handle, static_cast<uint32_t>(dataStart), stripByteCounts, stripCount,
                                     byteOrder) != pxOk ||
            pxtif::writeU32Values(handle, stripByteCounts, stripCount, byteOrder) != pxOk)
            return pxShortWrite;
    }
    return pxOk;
}
