/*
 * Classifies a file by its first eight bytes and, for a classic TIFF, follows the chain of
 * directories to the requested page, noting two tags on the way. Each directory holds the offset
 * of the next at its end, so a page is reached only through those before it. No failure is
 * reported as such: when the file cannot be opened or read further, the work stops and the probe
 * holds what was learnt so far.
 */
#include "tiff_probe.h"

#include <cstdio>
#include <set>

namespace pxhost {

namespace {

constexpr uint16_t compressionTag = 259;
constexpr uint16_t photometricTag = 262;
// A chain longer than this is not walked further; the filter's own walk decides such files.
constexpr int32_t longestWalk = 100000;

struct ProbeInput {
    std::FILE* file = nullptr;
    bool bigEndian = false;
};

// A short read counts as failure, though the bytes that did arrive stay in the buffer.
bool readAt(ProbeInput& in, uint64_t offset, uint8_t* bytes, size_t count) {
    if (fseeko(in.file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(bytes, 1, count, in.file) == count;
}

// Takes the most significant byte first in either order: 2A 00 in a little-endian file and 00 2A
// in a big-endian one both give 42. width may be at most 4.
uint32_t number(const ProbeInput& in, const uint8_t* bytes, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        const uint32_t byte = bytes[in.bigEndian ? i : width - 1 - i];
        value = value << 8 | byte;
    }
    return value;
}

}  // namespace

TiffProbe probeTiff(const std::string& path, int32_t page) {
    TiffProbe probe;
    ProbeInput in;
    in.file = std::fopen(path.c_str(), "rb");
    if (in.file == nullptr) return probe;
    if (fseeko(in.file, 0, SEEK_END) == 0) probe.fileSize = static_cast<uint64_t>(ftello(in.file));
    uint8_t head[8] = {};
    const bool whole = readAt(in, 0, head, sizeof head);
    const bool little = head[0] == 'I' && head[1] == 'I';
    const bool big = head[0] == 'M' && head[1] == 'M';
    in.bigEndian = big;
    const uint32_t version = (little || big) ? number(in, head + 2, 2) : 0;
    // Bytes missing from a short file stay 0 in head. A file of just "II" therefore reads version
    // 0 and is told apart by its size, while "II" followed by 2A passes as version 42 and is
    // caught by the check for a whole header.
    if (!(little || big) || (version != 42 && version != 43)) {
        probe.header = (probe.fileSize < 8 && probe.fileSize > 0 && (little || big)) ? TiffHeader::tooShort
                                                                                      : TiffHeader::notTiff;
    } else if (!whole) {
        probe.header = TiffHeader::tooShort;
    } else {
        probe.header = version == 43 ? TiffHeader::bigTiff : TiffHeader::classic;
    }
    if (probe.header != TiffHeader::classic) {
        std::fclose(in.file);
        return probe;
    }
    // Offsets already seen, so that a chain leading back to an earlier directory ends the walk
    // instead of circling.
    std::set<uint32_t> visited;
    uint32_t offset = number(in, head + 4, 4);
    const int32_t wanted = page < 1 ? 1 : page;
    while (offset != 0 && probe.pagesWalked < wanted && probe.pagesWalked < longestWalk &&
           visited.insert(offset).second) {
        uint8_t countBytes[2];
        // The sum is made in 64 bits, so that an offset close to 2^32 cannot wrap round and appear
        // to lie inside the file.
        if (offset + uint64_t{2} > probe.fileSize || !readAt(in, offset, countBytes, 2)) {
            probe.directoryPastEnd = offset;
            break;
        }
        const uint32_t entries = number(in, countBytes, 2);
        probe.photometric = 0;
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link: 10 entries take 126
        // bytes.
        if (offset + 2 + uint64_t{12} * entries + 4 > probe.fileSize) {
            probe.directoryPastEnd = offset;
            break;
        }
        for (uint32_t i = 0; i < entries; ++i) {
            uint8_t entry[12];
            if (!readAt(in, offset + 2 + uint64_t{12} * i, entry, sizeof entry)) break;
            const uint32_t tag = number(in, entry, 2);
            // The tag is at byte 0 of an entry, the type at 2 and the value at 8. The type matters
            // in big-endian files: a SHORT 5 is stored as 00 05 00 00, which read as a LONG would
            // be 327680.
            if (tag != compressionTag && tag != photometricTag) continue;
            // SHORT values sit in the first two bytes of the value field, LONG values fill it.
            const uint32_t value = number(in, entry + 2, 2) == 3 ? number(in, entry + 8, 2) : number(in, entry + 8, 4);
            (tag == compressionTag ? probe.compression : probe.photometric) = value;
        }
        // Counted before the link is read, so a page whose link cannot be read still counts.
        ++probe.pagesWalked;
        uint8_t link[4];
        if (!readAt(in, offset + 2 + uint64_t{12} * entries, link, 4)) break;
        offset = number(in, link, 4);
    }
    std::fclose(in.file);
    return probe;
}

std::string compressionNameOf(uint32_t compression) {
    switch (compression) {
        case 1: return "no";
        case 2: return "Modified Huffman (CCITT RLE)";
        case 3: return "CCITT Group 3";
        case 4: return "CCITT Group 4";
        case 5: return "LZW";
        case 6: return "old-style JPEG";
        case 7: return "JPEG";
        case 8: return "Deflate";
        case 32773: return "PackBits";
        case 32946: return "Deflate";
        case 34712: return "JPEG 2000";
        case 34887: return "LERC";
        case 34925: return "LZMA";
        case 50000: return "Zstandard";
        case 50001: return "WebP";
        case 52546: return "JPEG XL";
        default: return "unknown";
    }
}

// A compression can have a name above and still give false here, as 7 and 8 do.
bool filterReadsCompression(uint32_t compression) {
    return compression == 1 || compression == 2 || compression == 3 || compression == 4 || compression == 5 ||
           compression == 32773;
}

}  // namespace pxhost
