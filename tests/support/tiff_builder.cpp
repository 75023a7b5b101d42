/*
 * Builds TIFF files in memory and handles the files on disk that tests use. The setters only
 * record entries, strip data and links in the current directory; no file offset exists until
 * layout walks the directories and writes everything out. Since bytes and directoryOffset both run
 * that same layout, an offset asked for matches the bytes produced as long as the builder is not
 * changed in between. The functions after the class keep one temporary folder per process, made on
 * first use and removed at exit, and list the corpus files.
 */
#include "support/tiff_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace testsupport {

TiffBuilder::TiffBuilder(char byteOrder) : byteOrder_(byteOrder) {}

TiffBuilder& TiffBuilder::page() {
    directories_.emplace_back();
    return *this;
}

// A typed setter replaces an earlier entry of the same tag; rawEntry always appends.
void TiffBuilder::put(const Entry& entry) {
    // The replacement keeps the old entry's place in the list, which shows in the file when
    // keepEntryOrder is set. Only the first match is replaced, so duplicates added with rawEntry
    // stay.
    for (Entry& e : current().entries) {
        if (e.tag == entry.tag) {
            e = entry;
            return;
        }
    }
    current().entries.push_back(entry);
}

TiffBuilder::Directory& TiffBuilder::current() {
    // A setter used before page opens the first directory by itself; a page call after it then
    // starts a second one. The reference returned lasts only until directories_ grows.
    if (directories_.empty()) directories_.emplace_back();
    return directories_.back();
}

Bytes TiffBuilder::u16(uint32_t value) const {
    // Any byte order other than 'M' is written low byte first. Bits above the sixteenth are
    // dropped: 0x12345 becomes 45 23 in an 'I' file.
    if (byteOrder_ == 'M') return {uint8_t(value >> 8), uint8_t(value)};
    return {uint8_t(value), uint8_t(value >> 8)};
}

Bytes TiffBuilder::u32(uint32_t value) const {
    if (byteOrder_ == 'M') return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

static void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

TiffBuilder& TiffBuilder::shorts(uint16_t tag, const std::vector<uint32_t>& values) {
    Bytes raw;
    for (uint32_t v : values) append(raw, u16(v));
    // Up to two values fit the four-byte value field; three take six bytes and go out of line.
    Entry e{tag, tShort, uint32_t(values.size()), raw.size() <= 4, 0, {}, -1};
    if (e.inlineValue) {
        // Padding follows the value, so a short sits in the first bytes of the field in either
        // byte order: 8 in an 'M' file is 00 08 00 00.
        raw.resize(4, 0);
        e.outOfLineBytes = raw;  // kept as the value field's bytes
    } else {
        e.outOfLineBytes = raw;
    }
    put(e);
    return *this;
}

TiffBuilder& TiffBuilder::longs(uint16_t tag, const std::vector<uint32_t>& values) {
    Bytes raw;
    for (uint32_t v : values) append(raw, u32(v));
    // One long fills the value field exactly. An empty list also counts as inline and gets four
    // zero bytes, so layout can rely on inline fields being four bytes long.
    Entry e{tag, tLong, uint32_t(values.size()), values.size() <= 1, 0, raw, -1};
    if (e.inlineValue) e.outOfLineBytes.resize(4, 0);
    put(e);
    return *this;
}

TiffBuilder& TiffBuilder::rational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
    Bytes raw = u32(numerator);
    append(raw, u32(denominator));
    put(Entry{tag, tRational, 1, false, 0, raw, -1});
    return *this;
}

TiffBuilder& TiffBuilder::ascii(uint16_t tag, const std::string& text) {
    Bytes raw(text.begin(), text.end());
    raw.push_back(0);
    // Texts go out of line always, as this filter's own writer stores them.
    put(Entry{tag, tAscii, uint32_t(raw.size()), false, 0, raw, -1});
    return *this;
}

TiffBuilder& TiffBuilder::rawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField) {
    // The field is written as one 32-bit number. To give a short of 8 in an 'M' file, pass
    // 0x00080000.
    current().entries.push_back(Entry{tag, type, count, true, 0, u32(valueField), -1});
    return *this;
}

TiffBuilder& TiffBuilder::outOfLine(uint16_t tag, uint16_t type, uint32_t count, const Bytes& valueBytes) {
    // The count is stored as given and not compared with the size of valueBytes, so a test can
    // make the two disagree.
    put(Entry{tag, type, count, false, 0, valueBytes, -1});
    return *this;
}

TiffBuilder& TiffBuilder::strips(const std::vector<Bytes>& blobs) {
    Directory& d = current();
    d.blobs = blobs;
    std::vector<uint32_t> counts;
    for (const Bytes& b : blobs) counts.push_back(uint32_t(b.size()));
    // The zeros stand in for offsets that are not known yet. The final 0 sets stripBlob, which
    // tells layout to fill them in; other entries carry -1. A later longs call for tag 273
    // replaces this entry, mark included, and its own offsets are then written unchanged.
    Entry offsets{273, tLong, uint32_t(blobs.size()), blobs.size() <= 1, 0, Bytes(4 * blobs.size(), 0), 0};
    if (offsets.inlineValue) offsets.outOfLineBytes.resize(4, 0);
    put(offsets);
    longs(279, counts);
    return *this;
}

TiffBuilder& TiffBuilder::image(uint32_t width, uint32_t height, uint32_t bitsPerSample, uint32_t samples) {
    // Sizes are stored as shorts, so a height of 70000 would be written as 4464; a later longs
    // call for the same tag replaces it.
    shorts(256, {width});
    shorts(257, {height});
    shorts(258, std::vector<uint32_t>(samples, bitsPerSample));
    shorts(259, {1});
    shorts(262, {samples >= 3 ? 2u : 1u});
    if (samples > 1) shorts(277, {samples});
    // Rows per strip equals the height, which describes a single strip. A page with several strips
    // needs this tag set again afterwards.
    shorts(278, {height});
    return *this;
}

TiffBuilder& TiffBuilder::keepEntryOrder() {
    current().keepOrder = true;
    return *this;
}

TiffBuilder& TiffBuilder::linkTo(int32_t fileOffset) {
    current().linkKind = Directory::absolute;
    current().link = fileOffset;
    return *this;
}

TiffBuilder& TiffBuilder::linkToPage(int index) {
    // The index is resolved in layout, so it may name a page that is added later. If no such page
    // exists by then, layout throws std::out_of_range.
    current().linkKind = Directory::toPage;
    current().link = index;
    return *this;
}

TiffBuilder& TiffBuilder::trailer(const Bytes& bytes) {
    trailer_ = bytes;
    return *this;
}

TiffBuilder& TiffBuilder::firstDirectoryAt(int32_t fileOffset) {
    // A separate flag is kept because every offset, 0 included, is a value a test may want in the
    // header.
    firstOverridden_ = true;
    firstOffset_ = fileOffset;
    return *this;
}

Bytes TiffBuilder::layout(std::vector<uint32_t>* directoryOffsets) const {
    Bytes out;
    out.push_back(uint8_t(byteOrder_));
    out.push_back(uint8_t(byteOrder_));
    append(out, u16(42));
    // The header is eight bytes long, so the first strip of the first page starts at offset 8.
    append(out, u32(0));  // patched below
    std::vector<uint32_t> dirOffsets;
    std::vector<size_t> linkPositions;
    for (const Directory& d : directories_) {
        // Strip data first, then out-of-line values, then the directory itself.
        std::vector<uint32_t> blobOffsets;
        for (const Bytes& b : d.blobs) {
            blobOffsets.push_back(uint32_t(out.size()));
            append(out, b);
            // Padding keeps what follows on an even offset, while the strip's byte count stays
            // unpadded: five bytes at 8 end at 13, and the next item starts at 14.
            if (out.size() % 2) out.push_back(0);
        }
        // Sorting and filling in offsets work on a copy, so layout can run repeatedly on the same
        // builder. The stable sort leaves entries of equal tag in the order they were added.
        std::vector<Entry> entries = d.entries;
        if (!d.keepOrder)
            std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        std::vector<Bytes> fields;
        for (Entry& e : entries) {
            if (e.stripBlob == 0) {
                Bytes raw;
                for (uint32_t o : blobOffsets) append(raw, u32(o));
                if (e.inlineValue) {
                    raw.resize(4, 0);
                    fields.push_back(raw);
                    continue;
                }
                e.outOfLineBytes = raw;
            }
            if (e.inlineValue) {
                fields.push_back(e.outOfLineBytes);
            } else {
                fields.push_back(u32(uint32_t(out.size())));
                append(out, e.outOfLineBytes);
                if (out.size() % 2) out.push_back(0);
            }
        }
        // A directory takes 2 bytes of count, 12 per entry and 4 of link. A 2 x 2 greyPage has its
        // strip at 8 to 11 and eight inline entries, so its directory starts at 12, its link is at
        // 110 and the file ends at 114.
        dirOffsets.push_back(uint32_t(out.size()));
        append(out, u16(uint32_t(entries.size())));
        for (size_t i = 0; i < entries.size(); ++i) {
            append(out, u16(entries[i].tag));
            append(out, u16(entries[i].type));
            append(out, u32(entries[i].count));
            append(out, fields[i]);
        }
        linkPositions.push_back(out.size());
        append(out, u32(0));
    }
    auto put32 = [&](size_t at, uint32_t v) {
        Bytes b = u32(v);
        std::copy(b.begin(), b.end(), out.begin() + long(at));
    };
    // All directory offsets are known only now, so the header and links are overwritten in place.
    // This changes no length and moves nothing.
    put32(4, firstOverridden_ ? uint32_t(firstOffset_) : (dirOffsets.empty() ? 0 : dirOffsets[0]));
    for (size_t i = 0; i < directories_.size(); ++i) {
        const Directory& d = directories_[i];
        uint32_t link = 0;
        if (d.linkKind == Directory::absolute) link = uint32_t(d.link);
        else if (d.linkKind == Directory::toPage) link = dirOffsets.at(size_t(d.link));
        else if (i + 1 < directories_.size()) link = dirOffsets[i + 1];
        put32(linkPositions[i], link);
    }
    // The trailer comes last so that it shifts no offset.
    append(out, trailer_);
    if (directoryOffsets) *directoryOffsets = dirOffsets;
    return out;
}

Bytes TiffBuilder::bytes() const { return layout(nullptr); }

uint32_t TiffBuilder::directoryOffset(int index) const {
    std::vector<uint32_t> offsets;
    // Links have a fixed size, so an offset read here stays right after it is passed to linkTo.
    // Adding data to this page or an earlier one can move it.
    layout(&offsets);
    return offsets.at(size_t(index));
}

namespace {

std::string& temporaryFolder() {
    static std::string folder;
    return folder;
}

// Each test program removes its temporary folder when it ends.
void removeTemporaryFolder() {
    // The error code overload keeps a failed removal from throwing while the program exits.
    std::error_code ignored;
    if (!temporaryFolder().empty()) std::filesystem::remove_all(temporaryFolder(), ignored);
}

}  // namespace

std::string tempDirectory() {
    static std::string dir = [] {
        // A folder of this program's own, under TMPDIR (or the system's temporary folder), whose
        // name no other running test program can pick: made with create_directory, which fails
        // when the folder exists.
        const char* base = std::getenv("TMPDIR");
        const std::filesystem::path root =
            base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        std::random_device entropy;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                root / ("pxtif-test-" + std::to_string(entropy()) + "-" + std::to_string(attempt));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                // The removal handler reads this string and not dir: it is constructed before
                // atexit is called, so it outlives the handler, whereas dir is finished later and
                // destroyed earlier. The generic form has forward slashes, matching the joins
                // below.
                temporaryFolder() = candidate.generic_string();
                std::atexit(removeTemporaryFolder);
                return temporaryFolder();
            }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }();
    return dir;
}

std::string writeTempFile(const std::string& name, const Bytes& bytes) {
    const std::string path = tempDirectory() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state, so it is reported here too.
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

Bytes readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string corpusDirectory() {
    const std::string dir = PXTIF_CORPUS_DIR;
    std::error_code error;
    return std::filesystem::is_directory(dir, error) ? dir : "";
}

std::vector<std::string> corpusFiles(const std::string& subfolder) {
    std::vector<std::string> files;
    const std::string root = corpusDirectory();
    if (root.empty()) return files;
    const std::string dir = root + "/" + subfolder;
    // With the error code, a missing subfolder gives an empty list instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && (name.ends_with(".tif") || name.ends_with(".tiff"))) files.push_back(dir + "/" + name);
    }
    // Directory iteration has no specified order; sorting gives the same order on every run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace testsupport
