#include "save/directory_writer.h"

#include "byte_order.h"
#include "kernel_guards.h"
#include "save/file_output.h"
#include "tiff/comment_tags.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {


namespace {

namespace tag = pxtif::tag;

constexpr int32_t maxEntries = 28;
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

// Where an entry's value lies: in the entry itself, or in one of the value areas that follow the
// directory, in this order.
enum class ValueArea : uint8_t { inEntry, texts, rationals, sampleTriple, colorMap, stripOffsets, stripByteCounts };

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;                    // in the entry, or the offset into its area
    ValueArea area = ValueArea::inEntry;
    const char* inlineText = nullptr;  // a text of at most four bytes, held in the value field itself
};

struct EntryList {
    Entry entries[maxEntries];
    int32_t count = 0;

    void add(uint16_t tag, uint16_t type, uint32_t valueCount, uint32_t value) {
        entries[count++] = Entry{tag, type, valueCount, value};
    }
    void addInArea(uint16_t tag, uint16_t type, uint32_t valueCount, ValueArea area, uint32_t offsetInArea = 0) {
        entries[count++] = Entry{tag, type, valueCount, offsetInArea, area};
    }
    void addInlineText(uint16_t tag, const char* text, uint32_t length) {
        entries[count++] = Entry{tag, typeAscii, length, 0, ValueArea::inEntry, text};
    }
    void addShort(uint16_t tag, uint32_t value) { add(tag, typeShort, 1, value); }
    // Widths, heights and rows per strip that do not fit in 16 bits are stored as LONG.
    void addDimension(uint16_t tag, int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        add(tag, v <= 0xFFFF ? typeShort : typeLong, 1, v);
    }
};

// File positions of the value areas, derived from the entry list: they follow the directory's
// count, entries and link.
struct ValueAreas {
    int64_t texts, rationals, sampleTriple, colorMap, stripTables, data;

    int64_t start(ValueArea area, int32_t stripCount) const {
        switch (area) {
            case ValueArea::texts: return texts;
            case ValueArea::rationals: return rationals;
            case ValueArea::sampleTriple: return sampleTriple;
            case ValueArea::colorMap: return colorMap;
            // With one strip the offset is that of the data itself.
            case ValueArea::stripOffsets: return stripCount > 1 ? stripTables : data;
            case ValueArea::stripByteCounts: return stripTables + 4 * int64_t{stripCount};
            case ValueArea::inEntry: break;
        }
        return 0;
    }
};

// A colour map has 2^bits values per component: TIFF readers refuse any other count.
bool hasColorMap(const PageDescription& page) {
    return page.bitsPerPixel > 1 && page.bitsPerPixel <= 8 && page.palette != nullptr;
}
int32_t colorsInMap(const PageDescription& page) { return hasColorMap(page) ? 1 << page.bitsPerPixel : 0; }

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
    pxcommon::writeU16(at, entry.tag, byteOrder);
    pxcommon::writeU16(at + 2, entry.type, byteOrder);
    pxcommon::writeU32(at + 4, entry.count, byteOrder);
    if (entry.inlineText != nullptr) {
        // The text's bytes as they stand, in either byte order, the rest of the field zero.
        for (uint32_t i = 0; i < inlineTextBytes; ++i) {
            at[8 + i] = i < entry.count ? static_cast<uint8_t>(entry.inlineText[i]) : uint8_t{0};
        }
    } else if (entry.type == typeShort && entry.count == 1) {
        pxcommon::writeU16(at + 8, static_cast<uint16_t>(entry.value), byteOrder);
        pxcommon::writeU16(at + 10, 0, byteOrder);
    } else {
        pxcommon::writeU32(at + 8, entry.value, byteOrder);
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

// The page's entries in ascending tag order, each value in its entry or named by its area and
// the offset within it; *textBytes receives the size of the text area.
void listEntries(const SaveBlock* request, const PageDescription& page, EntryList* list, int64_t* textBytes) {
    const bool fax = page.compression == compression::group3 || page.compression == compression::group4;
    const bool rgbTriple = page.bitsPerPixel > 16;
    const int32_t bits = page.bitsPerPixel;
    uint32_t textAt = 0;
    // The texts whose tags lie between two entries.
    auto addTexts = [&](uint16_t afterTag, uint16_t beforeTag) {
        for (const TextTag& text : textTags) {
            if (text.tag <= afterTag || text.tag >= beforeTag || commentText(request, text.kind) == nullptr) continue;
            const uint32_t length = request->comments->length[text.kind];
            if (textFitsEntry(request, text.kind)) {
                list->addInlineText(text.tag, commentText(request, text.kind), length);
                continue;
            }
            list->addInArea(text.tag, typeAscii, length, ValueArea::texts, textAt);
            textAt += static_cast<uint32_t>(storedTextBytes(request, text.kind));
        }
    };
    if ((request->saveOptions & saveOptionNoSubfileType) == 0) list->addShort(tag::subfileType, 1);
    list->addDimension(tag::imageWidth, page.width);
    list->addDimension(tag::imageLength, page.height);
    if (rgbTriple) {
        list->addInArea(tag::bitsPerSample, typeShort, 3, ValueArea::sampleTriple);
    } else {
        list->addShort(tag::bitsPerSample, static_cast<uint32_t>(bits));
    }
    list->addShort(tag::compression, static_cast<uint32_t>(page.compression));
    uint32_t interpretation = photometric::rgb;
    if (bits == 1) {
        interpretation = page.palette != nullptr && page.palette[0] != 0 ? photometric::whiteIsZero : photometric::blackIsZero;
    }
    if (bits == 4 || bits == 8) interpretation = photometric::palette;
    list->addShort(tag::photometricInterpretation, interpretation);
    if (fax) list->addShort(tag::fillOrder, (request->saveOptions & saveOptionFillOrderReversed) != 0 ? fillOrderLowBitFirst : 1);
    addTexts(tag::imageWidth, tag::stripOffsets);
    const auto strips = static_cast<uint32_t>(page.stripCount);
    list->addInArea(tag::stripOffsets, typeLong, strips, ValueArea::stripOffsets);
    list->addShort(tag::orientation, page.bottomUp ? 4 : 1);
    list->addShort(tag::samplesPerPixel, rgbTriple ? 3 : 1);
    list->addDimension(tag::rowsPerStrip, page.rowsPerStrip);
    // With one strip the entry holds its count itself; pages whose size is known only after coding
    // have it rewritten then.
    if (page.stripCount > 1) {
        list->addInArea(tag::stripByteCounts, typeLong, strips, ValueArea::stripByteCounts);
    } else {
        list->add(tag::stripByteCounts, typeLong, strips, page.stripByteCounts[0]);
    }
    list->addInArea(tag::xResolution, typeRational, 1, ValueArea::rationals, 0);
    list->addInArea(tag::yResolution, typeRational, 1, ValueArea::rationals, 8);
    list->addShort(tag::planarConfiguration, planar::chunky);
    addTexts(tag::planarConfiguration, tag::t4Options);
    // Fax pages carry both option words, whichever coding they use; T6Options is always 0.
    if (fax) {
        list->add(tag::t4Options, typeLong, 1, page.t4Options);
        list->add(tag::t6Options, typeLong, 1, 0);
    }
    addTexts(tag::t6Options, tag::colorMap);
    if (hasColorMap(page)) list->addInArea(tag::colorMap, typeShort, static_cast<uint32_t>(3 * colorsInMap(page)), ValueArea::colorMap);
    addTexts(tag::colorMap, 0xFFFF);
    *textBytes = textAt;
}

}  // namespace

int32_t writeDirectory(const SaveBlock* request, int32_t handle, const PageDescription& page, int32_t writeHeader,
                       char byteOrder) {
    const int32_t stripCount = page.stripCount;
    if (stripCount < 1) return pxBadDimensions;

    // The layout, worked out before anything is written: the entries first, then the areas that
    // follow them.
    const int64_t start = krnSeek(handle, 0, krnSeekCurrent);
    if (start < 0) return pxSeekFailed;
    const int64_t directoryStart = writeHeader == 1 ? start + headerBytes : start;
    EntryList list;
    int64_t textBytes = 0;
    listEntries(request, page, &list, &textBytes);
    const bool colorMap = hasColorMap(page);
    const int32_t colorMapBytes = 6 * colorsInMap(page);

    const int32_t directoryBytes = static_cast<int32_t>(2 + int64_t{entryBytes} * list.count + 4);
    ValueAreas areas{};
    areas.texts = directoryStart + directoryBytes;
    areas.rationals = areas.texts + textBytes;
    areas.sampleTriple = areas.rationals + 16;
    areas.colorMap = areas.sampleTriple + 6;
    areas.stripTables = areas.colorMap + colorMapBytes;
    areas.data = stripCount > 1 ? areas.stripTables + 8 * int64_t{stripCount} : areas.stripTables;
    int64_t dataEnd = areas.data;
    for (int32_t i = 0; i < stripCount && dataEnd <= largestOffset; ++i) dataEnd += page.stripByteCounts[i];
    if (dataEnd > largestOffset) return pxSeekFailed;  // beyond what a 32-bit file offset names
    for (int32_t i = 0; i < list.count; ++i) {
        Entry& entry = list.entries[i];
        if (entry.area != ValueArea::inEntry) entry.value = static_cast<uint32_t>(areas.start(entry.area, stripCount) + entry.value);
    }

    // Every block is obtained before the first byte is written, so that running out of memory
    // leaves no directory behind that names values which were never written.
    pxcommon::KrnBlock directory(directoryBytes);
    pxcommon::KrnBlock colors;
    if (colorMap) colors.reset(krnAlloc(colorMapBytes));
    if (!directory || (colorMap && !colors)) return pxNoMemory;

    uint8_t* out = directory.get();
    pxcommon::writeU16(out, static_cast<uint16_t>(list.count), byteOrder);
    for (int32_t i = 0; i < list.count; ++i) storeEntry(out + 2 + int64_t{entryBytes} * i, list.entries[i], byteOrder);
    pxcommon::writeU32(out + 2 + int64_t{entryBytes} * list.count, 0, byteOrder);

    // Resolutions in whole dots per inch over 1, then the BitsPerSample triple of RGB pages.
    uint8_t numbers[22];
    pxcommon::writeU32(numbers, page.xResolution, byteOrder);
    pxcommon::writeU32(numbers + 4, 1, byteOrder);
    pxcommon::writeU32(numbers + 8, page.yResolution, byteOrder);
    pxcommon::writeU32(numbers + 12, 1, byteOrder);
    const uint16_t sampleBits = page.bitsPerPixel == 24 ? 8 : 5;
    for (int32_t i = 0; i < 3; ++i) pxcommon::writeU16(numbers + 16 + 2 * i, sampleBits, byteOrder);

    // Reds, then greens, then blues, each component widened to 16 bits.
    const int32_t colours = colorsInMap(page);
    for (int32_t c = 0; c < 3 && colorMap; ++c) {
        for (int32_t j = 0; j < colours; ++j) {
            pxcommon::writeU16(colors.get() + 2 * (c * colours + j), static_cast<uint16_t>(page.palette[3 * j + c] << 8), byteOrder);
        }
    }

    if (writeHeader == 1) {
        uint8_t header[headerBytes] = {static_cast<uint8_t>(byteOrder), static_cast<uint8_t>(byteOrder)};
        pxcommon::writeU16(header + 2, tiffVersion, byteOrder);
        pxcommon::writeU32(header + 4, static_cast<uint32_t>(directoryStart), byteOrder);
        if (writeAll(handle, header, headerBytes) != pxOk) return pxShortWrite;
    }
    if (writeAll(handle, out, directoryBytes) != pxOk) return pxShortWrite;
    if (writeTexts(request, handle) != pxOk) return pxShortWrite;
    if (writeAll(handle, numbers, sizeof numbers) != pxOk) return pxShortWrite;
    if (colorMap && writeAll(handle, colors.get(), colorMapBytes) != pxOk) return pxShortWrite;
    if (stripCount > 1) {
        if (pxtif::writeStripOffsets(handle, static_cast<uint32_t>(areas.data), page.stripByteCounts, stripCount,
                                     byteOrder) != pxOk ||
            pxtif::writeU32Values(handle, page.stripByteCounts, stripCount, byteOrder) != pxOk)
            return pxShortWrite;
    }
    return pxOk;
}

}  // namespace pxtif
