// A tiny builder of TIFF files in memory, for tests: either byte order, chosen tags with chosen types
// and counts, raw value fields, strip data, and links that can be pointed anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum TiffType : uint16_t { tByte = 1, tAscii = 2, tShort = 3, tLong = 4, tRational = 5 };

using Bytes = std::vector<uint8_t>;

class TiffBuilder {
public:
    explicit TiffBuilder(char byteOrder = 'I');

    // Starts the next directory; tags below go into it.
    TiffBuilder& page();

    // Typed setters replace an earlier entry of the same tag in the directory; rawEntry appends.
    TiffBuilder& shorts(uint16_t tag, const std::vector<uint32_t>& values);
    TiffBuilder& longs(uint16_t tag, const std::vector<uint32_t>& values);
    TiffBuilder& rational(uint16_t tag, uint32_t numerator, uint32_t denominator);
    TiffBuilder& ascii(uint16_t tag, const std::string& text);  // the count includes the zero byte
    // An entry whose value field holds exactly these four bytes' worth (in the file's byte order).
    TiffBuilder& rawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField);
    // An entry whose values (already in file byte order) are stored out of line, whatever their size.
    TiffBuilder& outOfLine(uint16_t tag, uint16_t type, uint32_t count, const Bytes& valueBytes);

    // Image data: each blob becomes one strip (StripOffsets, StripByteCounts as LONG).
    TiffBuilder& strips(const std::vector<Bytes>& blobs);
    // Common tags of a simple page.
    TiffBuilder& image(uint32_t width, uint32_t height, uint32_t bitsPerSample = 8, uint32_t samples = 1);

    // Entries are written in ascending tag order unless this is called for the current directory.
    TiffBuilder& keepEntryOrder();
    // The current directory's link: by default the next directory, 0 for the last.
    TiffBuilder& linkTo(int32_t fileOffset);
    // The current directory's link points at directory number index (0-based) of this file.
    TiffBuilder& linkToPage(int index);
    // Bytes appended after everything else (to pad a file to a size).
    TiffBuilder& trailer(const Bytes& bytes);
    // Overrides the header's first-directory offset.
    TiffBuilder& firstDirectoryAt(int32_t fileOffset);

    Bytes bytes() const;
    // File offset of directory index in the output of bytes().
    uint32_t directoryOffset(int index) const;

    Bytes u16(uint32_t value) const;
    Bytes u32(uint32_t value) const;

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        bool inlineValue;
        uint32_t valueField;  // when inlineValue
        Bytes outOfLineBytes;
        int stripBlob = -1;  // StripOffsets entry patched to blob offsets
    };
    struct Directory {
        std::vector<Entry> entries;
        std::vector<Bytes> blobs;
        bool keepOrder = false;
        enum { next, absolute, toPage } linkKind = next;
        int32_t link = 0;
    };
    Bytes layout(std::vector<uint32_t>* directoryOffsets) const;
    Directory& current();
    void put(const Entry& entry);

    char byteOrder_;
    std::vector<Directory> directories_;
    Bytes trailer_;
    bool firstOverridden_ = false;
    int32_t firstOffset_ = 0;
};

// Writes bytes to a fresh file in the test's temporary folder and returns its path.
std::string writeTempFile(const std::string& name, const Bytes& bytes);
Bytes readFileBytes(const std::string& path);
std::string tempDirectory();

// The corpus folder beside the project, or "" when it is absent.
std::string corpusDirectory();
std::vector<std::string> corpusFiles(const std::string& subfolder);

// An 8-bit grey page whose pixel values are given row by row, as one strip.
inline TiffBuilder& greyPage(TiffBuilder& builder, const std::vector<std::vector<uint8_t>>& rows) {
    Bytes strip;
    for (const auto& row : rows) strip.insert(strip.end(), row.begin(), row.end());
    builder.page().image(uint32_t(rows[0].size()), uint32_t(rows.size())).strips({strip});
    return builder;
}

}  // namespace testsupport
