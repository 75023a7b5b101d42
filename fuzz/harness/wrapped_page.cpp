/*
 * Turns fuzz bytes into a small TIFF held in memory and loads its page. runWrapped sets the order:
 * pageFromOptions takes the leading option bytes, one more byte chooses a second depth, and what
 * remains becomes the strip data that wrapStream frames with a header, tables and a directory. The
 * result is registered under a memory file name before loadPage asks for it. The run functions at
 * the end differ only in target name, compression code and whether the page must be bilevel.
 */
#include "wrapped_page.h"

#include <algorithm>
#include <string>

#include "load_host.h"
#include "pxtif/kernel.h"
#include "targets.h"

namespace fuzzharness {
namespace {

struct Layout {
    uint32_t bitsPerSample;
    uint32_t samples;
    uint32_t photometric;
};

// Indexed by form & 15 without a range check, so it must keep 16 entries; the first two must stay
// bilevel, because onlyBilevel pages index with form & 1.
constexpr Layout layouts[] = {
    {1, 1, 0}, {1, 1, 1}, {4, 1, 1}, {4, 1, 3}, {8, 1, 1}, {8, 1, 3}, {8, 3, 2}, {8, 4, 5},
    {8, 2, 1}, {12, 1, 1}, {16, 1, 1}, {8, 4, 2}, {2, 1, 1}, {1, 3, 2}, {16, 3, 2}, {8, 1, 0},
};

class Writer {
public:
    explicit Writer(bool bigEndian) : big_(bigEndian) {}
    void u16(uint32_t v) {
        if (big_) bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
        else bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    // Both the order of the halves and the bytes within each follow big_: 0x01020304 becomes 01 02
    // 03 04 or 04 03 02 01.
    void u32(uint32_t v) {
        if (big_) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    }
    std::vector<uint8_t> bytes;

private:
    bool big_;
};

}  // namespace

WrappedPage pageFromOptions(OptionBytes* options, uint32_t compression, bool onlyBilevel) {
    WrappedPage page;
    page.compression = compression;
    const uint32_t low = options->byte();
    const uint32_t high = options->byte();
    page.strips = 1 + (high >> 4 & 3);
    page.bigEndian = (high & 0x40) != 0;
    const uint32_t rows = options->byte();
    const uint32_t form = options->byte();
    const Layout& layout = layouts[onlyBilevel ? form & 1 : form & 15];
    page.bitsPerSample = layout.bitsPerSample;
    page.samples = layout.samples;
    page.photometric = layout.photometric;
    page.predictor = (form & 0x10) ? 2 : 1;
    page.planar = (form & 0x20) ? 2 : 1;
    page.fillOrder = (form & 0x40) ? 2 : 1;
    const bool large = (form & 0x80) != 0;
    // With the large bit set, low 0x34 and high 0x12 give width 1 + 0x234 = 565, while the same
    // high byte also gives 2 strips. Adding 1 keeps both dimensions above zero.
    page.width = 1 + (large ? low | (high & 15) << 8 : low);
    page.height = 1 + (large ? rows : rows & 63);
    // Reads a fifth option byte, so on these pages the depth choice and the stream start one byte
    // later.
    if (large && (high & 0x80)) page.height = 1 + uint32_t{options->byte()} * 16;  // up to 4081 rows
    return page;
}

std::vector<uint8_t> wrapStream(const WrappedPage& page, const uint8_t* data, size_t size) {
    Writer out(page.bigEndian);
    out.bytes.insert(out.bytes.end(), {uint8_t(page.bigEndian ? 'M' : 'I'), uint8_t(page.bigEndian ? 'M' : 'I')});
    out.u16(42);
    const size_t dataAt = 8;
    // The directory's offset goes into the header before anything behind it exists, so these sums
    // must match the writes below. With 7 bytes in 3 strips the tables start at 16, the bit depths
    // at 40 and the directory at 48.
    const size_t tablesAt = dataAt + size + (size & 1);
    const size_t tableBytes = page.strips > 1 ? 8 * page.strips : 0;
    const size_t directoryAt = tablesAt + tableBytes + 8;  // then the bits per sample
    out.u32(static_cast<uint32_t>(directoryAt));
    out.bytes.insert(out.bytes.end(), data, data + size);
    if (size & 1) out.bytes.push_back(0);

    // The strips share the data evenly, the last one taking what is left.
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> counts;
    // 7 bytes in 3 strips give counts 2, 2 and 3; with fewer bytes than strips, all but the last
    // are empty.
    const size_t share = size / page.strips;
    for (uint32_t i = 0; i < page.strips; ++i) {
        offsets.push_back(static_cast<uint32_t>(dataAt + i * share));
        counts.push_back(static_cast<uint32_t>(i + 1 == page.strips ? size - i * share : share));
    }
    // A single strip's offset and count fit in their directory entries, so no tables are written
    // then.
    for (uint32_t v : offsets)
        if (page.strips > 1) out.u32(v);
    for (uint32_t v : counts)
        if (page.strips > 1) out.u32(v);
    const size_t bitsAt = tablesAt + tableBytes;
    for (int i = 0; i < 4; ++i) out.u16(page.bitsPerSample);

    // Rounded up so that the strips cover every row: 10 rows in 4 strips give 3 per strip.
    const uint32_t rowsPerStrip = (page.height + page.strips - 1) / page.strips;
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        uint32_t value;
    };
    const bool several = page.strips > 1;
    // TIFF wants entries in ascending tag order.
    const Entry entries[] = {
        {256, 4, 1, page.width},
        {257, 4, 1, page.height},
        {258, 3, page.samples, page.samples <= 2 ? page.bitsPerSample : static_cast<uint32_t>(bitsAt)},
        {259, 3, 1, page.compression},
        {262, 3, 1, page.photometric},
        {266, 3, 1, page.fillOrder},
        {273, 4, page.strips, several ? static_cast<uint32_t>(tablesAt) : offsets[0]},
        {277, 3, 1, page.samples},
        {278, 4, 1, page.planar == 2 ? page.height : rowsPerStrip},
        {279, 4, page.strips, several ? static_cast<uint32_t>(tablesAt + 4 * page.strips) : counts[0]},
        {284, 3, 1, page.planar},
        {317, 3, 1, page.predictor},
    };
    out.u16(static_cast<uint32_t>(std::size(entries)));
    for (const Entry& e : entries) {
        out.u16(e.tag);
        out.u16(e.type);
        out.u32(e.count);
        // Short values sit in the first bytes of the four-byte field, so writing them as one u32
        // would misplace them in big-endian files.
        if (e.type == 3 && e.count == 1) {
            out.u16(e.value);
            out.u16(0);
        } else if (e.type == 3 && e.count == 2) {
            out.u16(e.value);
            out.u16(e.value);
        } else {
            out.u32(e.value);
        }
    }
    out.u32(0);
    return out.bytes;
}

int runWrapped(const char* target, const uint8_t* data, size_t size, uint32_t compression, bool onlyBilevel) {
    OptionBytes options(data, size);
    const WrappedPage page = pageFromOptions(&options, compression, onlyBilevel);
    const uint8_t depthChoice = options.byte();
    const std::vector<uint8_t> file = wrapStream(page, options.rest(), options.restSize());
    const std::string name = memoryName(target, "page.tif");
    krnTestMemoryFile(name.c_str(), file.data(), static_cast<int32_t>(file.size()));

    AccountedRun run(target, faultFromTail(data, size));
    static constexpr int32_t depths[] = {1, 4, 8, 16, 24, 32};
    // A 16-bit grey page asks for 8 bits; several samples ask for 24.
    const int32_t natural = page.samples == 1 ? std::min<int32_t>(static_cast<int32_t>(page.bitsPerSample), 8) : 24;
    // A choice of 10 loads again at depths[4], which is 24.
    for (int32_t depth : {natural, depths[depthChoice % 6]}) {
        HostBitmap bitmap{};
        bitmap.bitsPerPixel = depth;
        LoadHost host;
        loadPage(name, 1, &bitmap, &host);
        if (depthChoice < 6) break;  // the page's own depth only
    }
    return 0;
}

int runPackBits(const uint8_t* data, size_t size) { return runWrapped("fuzz_packbits", data, size, 32773, false); }
int runLzw(const uint8_t* data, size_t size) { return runWrapped("fuzz_lzw", data, size, 5, false); }
int runMh(const uint8_t* data, size_t size) { return runWrapped("fuzz_mh", data, size, 2, true); }

}  // namespace fuzzharness
