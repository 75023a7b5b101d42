#include "tiff/directory_decoder.h"

#include <algorithm>

#include "byte_order.h"
#include "checked_math.h"
#include "kernel_guards.h"
#include "tiff/directory_chain.h"
#include "tiff/directory_reader.h"
#include "tiff/strip_tables.h"
#include "tiff/tiff_numbers.h"
#include "pxtif/kernel.h"

namespace pxtif {

namespace {

namespace tag = pxtif::tag;

constexpr uint32_t unitCentimetre = 3;
constexpr int32_t inlineEntries = 32;  // directories of up to this many entries are decoded from the stack

// One entry with its value taken by type: SHORT of count 0 or 1 the first 16 bits, SHORT of count 2
// both halves, everything else (LONG, RATIONAL, longer SHORT lists) the 32-bit field.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
    uint32_t second;
};

// Working values of one decoding.
struct Decoding {
    DirectoryReader* reader;
    char byteOrder;
    bool fullMode;
    TiffDirectory* directory;
    uint32_t sampleBits;
    uint32_t resolutionUnit;
    int32_t offsetsHeld;  // values in stripOffsets
    int32_t countsHeld;   // values in stripByteCounts
};

bool takeEntry(const uint8_t* bytes, char byteOrder, Entry* entry) {
    entry->tag = pxcommon::readU16(bytes, byteOrder);
    entry->type = pxcommon::readU16(bytes + 2, byteOrder);
    entry->count = pxcommon::readU32(bytes + 4, byteOrder);
    entry->second = 0;
    if (entry->type == typeShort) {
        entry->value = entry->count <= 2 ? pxcommon::readU16(bytes + 8, byteOrder) : pxcommon::readU32(bytes + 8, byteOrder);
        if (entry->count == 2) entry->second = pxcommon::readU16(bytes + 10, byteOrder);
        return true;
    }
    if (entry->type == typeLong || entry->type == typeRational) {
        entry->value = pxcommon::readU32(bytes + 8, byteOrder);
        return true;
    }
    // JPEGTables is the one UNDEFINED entry read: the offset of its bytes (no tables fit in four).
    if (entry->type == typeUndefined && entry->tag == tag::jpegTables) {
        entry->value = pxcommon::readU32(bytes + 8, byteOrder);
        return true;
    }
    return false;  // BYTE, ASCII and every other type carry nothing this filter reads
}

void startValues(TiffDirectory* d) {
    d->width = -1;
    d->height = -1;
    d->bitsPerPixel = 1;
    d->compression = 1;
    d->stripOffsets = nullptr;
    d->stripByteCounts = nullptr;
    d->stripCount = 0;
    d->samplesPerPixel = 1;
    d->rowsPerStrip = 0;
    d->colorMapEntries = 0;
    d->paletteColors = 0;
    d->photometric = defaultPhotometric;
    d->planarConfig = 1;
    d->viewPerspective = 0;
    d->predictor = 1;
    d->t4Options = 0;
    d->t6Options = 0;
    d->fillOrder = 1;
    d->xResolution = 0;
    d->yResolution = 0;
    d->grayResponseUnit = 0;
    d->tileWidth = -1;
    d->orientation = 1;
    d->sampleFormat = 1;
    d->sampleBits = 1;
    d->summedBits = 1;
    d->rowForm = 0;
    d->jpegTablesOffset = 0;
    d->jpegTablesBytes = 0;
    d->jpegStreamOffset = 0;
    d->jpegStreamBytes = 0;
    d->byteCountsGuessed = false;
    d->colourRule = 0;
    d->ycbcrSubsampling[0] = d->ycbcrSubsampling[1] = 2;
    d->ycbcrCoefficients[0] = 0.299f;
    d->ycbcrCoefficients[1] = 0.587f;
    d->ycbcrCoefficients[2] = 0.114f;
    const float blackWhite[6] = {0, 255, 128, 255, 128, 255};
    std::copy(blackWhite, blackWhite + 6, d->referenceBlackWhite);
    d->whitePoint[0] = d->whitePoint[1] = 0;
    d->colourTagsUnread = false;
}

uint32_t sampleDepth(uint32_t bits) { return bits == 0 ? 8 : bits; }

// Calls take(value) for each of the entry's values, in order: those of a SHORT entry of count 2
// from its value field, the others read from the file in chunks. The list lies in the file, so its
// length is bounded by the file's size: it is checked before anything is read. False when the
// values cannot be read whole.
template <typename Take>
bool forEachValue(Decoding* work, const Entry& entry, Take&& take) {
    if (entry.type == typeShort && entry.count <= 2) {
        if (entry.count >= 1) take(entry.value);
        if (entry.count == 2) take(entry.second);
        return true;
    }
    if (entry.count == 1) {
        take(entry.value);
        return true;
    }
    const int32_t valueBytes = entry.type == typeShort ? 2 : 4;
    if (!pxcommon::spanInFile(entry.value, int64_t{entry.count} * valueBytes, work->directory->fileSize)) return false;
    uint8_t chunk[256];
    uint32_t left = entry.count;
    int64_t at = entry.value;
    while (left > 0) {
        const uint32_t values = std::min<uint32_t>(left, sizeof chunk / 4);
        const auto bytes = static_cast<int32_t>(values) * valueBytes;
        if (!work->reader->read(at, chunk, bytes)) return false;
        at += bytes;
        for (uint32_t i = 0; i < values; ++i) {
            take(valueBytes == 2 ? pxcommon::readU16(chunk + 2 * i, work->byteOrder) : pxcommon::readU32(chunk + 4 * i, work->byteOrder));
        }
        left -= values;
    }
    return true;
}

// BitsPerSample of two or more samples: the sum of the depths, a depth of 0 counting as 8.
bool applyBitDepthList(Decoding* work, const Entry& entry, uint32_t* sum) {
    uint64_t total = 0;
    bool first = true;
    const bool read = forEachValue(work, entry, [&](uint32_t bits) {
        if (first) work->directory->sampleBits = sampleDepth(bits);
        first = false;
        total += sampleDepth(bits);
    });
    if (!read) return false;
    // The sum must be a depth the record can hold; at most 2^30 values of at most 2^32 fit in 64 bits.
    int32_t depth = 0;
    if (!pxcommon::checkedNarrow(total, &depth)) return false;
    work->directory->summedBits = static_cast<uint32_t>(depth);
    if (depth == 15) depth = 16;  // 5-5-5 RGB is stored in 16-bit words
    *sum = static_cast<uint32_t>(depth);
    return true;
}

bool applyBitsPerSample(Decoding* work, const Entry& entry) {
    uint32_t bits = entry.value;
    work->directory->sampleBits = bits;
    work->directory->summedBits = bits;
    if (entry.count >= 2 && !applyBitDepthList(work, entry, &bits)) return false;
    work->sampleBits = bits;
    work->directory->bitsPerPixel = static_cast<int32_t>(bits);
    return true;
}

// SampleFormat, one value a sample: 1 unsigned integers, 4 undefined (taken as unsigned); the
// first sample of another kind (signed, floating point, complex) is kept.
bool applySampleFormat(Decoding* work, const Entry& entry) {
    uint32_t* format = &work->directory->sampleFormat;
    return forEachValue(work, entry, [format](uint32_t value) {
        if (*format == 1 && value != 1 && value != 4) *format = value;
    });
}

// XResolution or YResolution: numerator / denominator, kept as it was for a denominator of 0.
bool applyRational(Decoding* work, const Entry& entry, uint32_t* field) {
    uint8_t bytes[8];
    if (!work->reader->read(entry.value, bytes, 8)) return false;
    const uint32_t numerator = pxcommon::readU32(bytes, work->byteOrder);
    const uint32_t denominator = pxcommon::readU32(bytes + 4, work->byteOrder);
    if (denominator != 0) *field = numerator / denominator;
    return true;
}

bool applyStripTable(Decoding* work, const Entry& entry, uint32_t** table, int32_t* held) {
    TiffDirectory* d = work->directory;
    // The tag that comes last decides the count; it must be one the record can hold.
    if (!pxcommon::checkedNarrow(entry.count, &d->stripCount)) return false;
    const StripTableEntry tableEntry{entry.type, entry.count, entry.value, entry.second};
    return readStripTable(*work->reader, work->byteOrder, tableEntry, table, held) == 1;
}

void applyColorMap(TiffDirectory* d, const Entry& entry) {
    d->colorMapOffset = entry.value;
    d->colorMapEntries = static_cast<int32_t>(entry.type == typeShort ? entry.count % 65536 : entry.count);
    d->paletteColors = d->colorMapEntries / 3;
    if (d->paletteColors == 0) d->colorMapEntries = 0;
}

// A list of up to six RATIONAL values (count of them) into values as quotients; a list of another
// type or length leaves values as they are. A zero denominator gives 0. A list outside the file is
// noted, not a failure: only a page in the colour space it describes needs it.
bool applyRationalList(Decoding* work, const Entry& entry, uint32_t count, float* values) {
    if (entry.type != typeRational || entry.count != count || count > 6) return true;
    uint8_t bytes[48];
    if (!work->reader->read(entry.value, bytes, static_cast<int32_t>(8 * count))) {
        work->directory->colourTagsUnread = true;
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t numerator = pxcommon::readU32(bytes + 8 * i, work->byteOrder);
        const uint32_t denominator = pxcommon::readU32(bytes + 8 * i + 4, work->byteOrder);
        values[i] = denominator == 0 ? 0.0f : static_cast<float>(static_cast<double>(numerator) / denominator);
    }
    return true;
}

// Tags that describe the image as a whole, applied in both modes. Returns false when the decoding
// fails; *known tells whether the tag belonged here.
bool applyHeaderTag(Decoding* work, const Entry& entry, bool* known) {
    TiffDirectory* d = work->directory;
    const uint32_t v = entry.value;
    *known = true;
    switch (entry.tag) {
        case tag::imageWidth:
            d->width = static_cast<int32_t>(v);
            d->tileWidth = static_cast<int32_t>(v);
            return true;
        case tag::imageLength: d->height = static_cast<int32_t>(v); return true;
        case tag::bitsPerSample: return applyBitsPerSample(work, entry);
        case tag::compression:
            d->compression = static_cast<int32_t>(v);
            if (v == 2 || v == 3 || v == 4) {  // the CCITT codings are bilevel
                work->sampleBits = 1;
                d->bitsPerPixel = 1;
                d->sampleBits = d->summedBits = 1;
            }
            return v != 6;  // old-style JPEG cannot be read
        case tag::orientation:
            d->orientation = v;
            d->viewPerspective = (v == 3 || v == 4 || v == 7 || v == 8) ? 2 : 0;
            return true;
        case tag::samplesPerPixel: d->samplesPerPixel = static_cast<int32_t>(v); return true;
        case tag::xResolution: return applyRational(work, entry, &d->xResolution);
        case tag::yResolution: return applyRational(work, entry, &d->yResolution);
        case tag::grayResponseUnit: d->grayResponseUnit = v; return true;
        case tag::resolutionUnit: work->resolutionUnit = v; return true;
        default: *known = false; return true;
    }
}

// Tags needed to decode the pixels, applied in the full mode only.
bool applyPixelTag(Decoding* work, const Entry& entry) {
    TiffDirectory* d = work->directory;
    const uint32_t v = entry.value;
    switch (entry.tag) {
        case tag::photometricInterpretation: d->photometric = v; return true;
        case tag::fillOrder: d->fillOrder = v; return true;
        case tag::stripOffsets:
        case tag::tileOffsets: return applyStripTable(work, entry, &d->stripOffsets, &work->offsetsHeld);
        case tag::rowsPerStrip:
        case tag::tileLength: d->rowsPerStrip = static_cast<int32_t>(v); return true;
        case tag::stripByteCounts:
        case tag::tileByteCounts: return applyStripTable(work, entry, &d->stripByteCounts, &work->countsHeld);
        case tag::planarConfiguration: d->planarConfig = v; return true;
        case tag::t4Options: d->t4Options = v; return true;
        case tag::t6Options: d->t6Options = v; return true;
        case tag::predictor: d->predictor = v; return true;
        case tag::colorMap: applyColorMap(d, entry); return true;
        case tag::tileWidth: d->tileWidth = static_cast<int32_t>(v); return true;
        case tag::sampleFormat: return applySampleFormat(work, entry);
        // Tables of four bytes or fewer would lie in the entry itself; no JPEG tables are that short.
        case tag::jpegTables:
            d->jpegTablesBytes = entry.count > 4 ? entry.count : 0;
            d->jpegTablesOffset = entry.value;
            return true;
        case tag::jpegInterchangeFormat: d->jpegStreamOffset = v; return true;
        case tag::jpegInterchangeFormatLength: d->jpegStreamBytes = v; return true;
        case tag::ycbcrSubSampling:
            if (entry.type == typeShort && entry.count == 2) {
                d->ycbcrSubsampling[0] = entry.value;
                d->ycbcrSubsampling[1] = entry.second;
            }
            return true;
        case tag::ycbcrCoefficients: return applyRationalList(work, entry, 3, d->ycbcrCoefficients);
        case tag::referenceBlackWhite: return applyRationalList(work, entry, 6, d->referenceBlackWhite);
        case tag::whitePoint: return applyRationalList(work, entry, 2, d->whitePoint);
        default: return true;
    }
}

bool applyEntries(Decoding* work, const uint8_t* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        Entry entry{};
        if (!takeEntry(entries + i * entryBytes, work->byteOrder, &entry)) continue;
        bool known = false;
        if (!applyHeaderTag(work, entry, &known)) return false;
        if (!known && work->fullMode && !applyPixelTag(work, entry)) return false;
    }
    return true;
}

// Pixels per centimetre to whole dots per inch, rounded to the nearest.
bool centimetresToInches(uint32_t* resolution) {
    int32_t scaled = 0;
    if (!pxcommon::checkedMul(static_cast<int32_t>(*resolution), 254, &scaled) || !pxcommon::checkedAdd(scaled, 50, &scaled))
        return false;
    *resolution = static_cast<uint32_t>(scaled / 100);
    return true;
}

bool finish(Decoding* work) {
    TiffDirectory* d = work->directory;
    if (d->samplesPerPixel > 1 && work->sampleBits <= 8 &&
        !pxcommon::checkedMul(d->samplesPerPixel, static_cast<int32_t>(work->sampleBits), &d->bitsPerPixel))
        return false;
    if (work->fullMode) {
        d->byteCountsGuessed = d->stripByteCounts == nullptr;
        if (d->byteCountsGuessed && !makeDefaultByteCounts(d, &work->countsHeld)) return false;
        // Readers walk stripCount entries of both tables: never more than either holds.
        d->stripCount = std::min({d->stripCount, work->offsetsHeld, work->countsHeld});
    }
    return true;
}

bool convertResolution(Decoding* work) {
    TiffDirectory* d = work->directory;
    if (d->width == -1 || d->height == -1 || work->resolutionUnit != unitCentimetre) return true;
    return centimetresToInches(&d->xResolution) && centimetresToInches(&d->yResolution);
}

}  // namespace

bool decodeDirectory(DirectoryReader& reader, const TiffCursor& cursor, TiffDirectory* directory, int32_t fullMode) {
    startValues(directory);
    directory->byteOrder = cursor.byteOrder;
    Decoding work{&reader, cursor.byteOrder, fullMode != 0, directory, 8, 2, 0, 0};

    const int32_t count = directoryEntryCount(cursor);
    const int32_t bytes = count * entryBytes;
    // The entries must lie in the file before memory is asked for them. A short directory is copied
    // to the stack, so that walking a chain asks for no memory a page.
    const int64_t first = int64_t{cursor.directoryOffset} + 2;
    if (!pxcommon::spanInFile(first, bytes, directory->fileSize)) return false;
    uint8_t shortDirectory[inlineEntries * entryBytes];
    uint8_t* entries = shortDirectory;
    pxcommon::KrnBlock longDirectory;
    if (count > inlineEntries) {
        longDirectory.reset(krnAlloc(bytes));
        entries = longDirectory.get();
        if (entries == nullptr) return false;
    }
    if (!reader.read(first, entries, bytes)) return false;

    const bool decoded = applyEntries(&work, entries, count) && finish(&work) && convertResolution(&work);
    if (!decoded) {
        releaseStripTables(directory);
        return false;
    }
    return true;
}

bool decodeDirectory(int32_t handle, const TiffCursor* cursor, TiffDirectory* directory, int32_t fullMode) {
    DirectoryReader reader(handle, directory->fileSize, nullptr, 0);
    if (!decodeDirectory(reader, *cursor, directory, fullMode)) return false;
    // Callers of this form read on from the link, where the position must be left.
    int32_t link = 0;
    if (!directoryLinkPosition(*cursor, &link) || krnSeek(handle, link, krnSeekSet) != link) {
        releaseStripTables(directory);
        return false;
    }
    return true;
}

}  // namespace pxtif
