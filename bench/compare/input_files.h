// The TIFF files the load and page-walk cases read, written by libtiff from the benchmark's
// pictures, and what the benchmark needs to know of a file named on the command line.
#pragma once

#include <cstdint>
#include <string>

#include "compare/images.h"

namespace compare {

// How a picture is stored.
struct StoredLayout {
    uint16_t compression = 1;   // a TIFF Compression value
    uint16_t predictor = 1;     // 2: horizontal differencing (LZW)
    uint32_t rowsPerStrip = 0;  // 0: the whole page in one strip
    uint32_t tileSize = 0;      // tile width and length; 0: strips
    uint32_t t4Options = 0;     // Group 3: 1 for two-dimensional coding
};

// Writes the picture as a one-page file at 300 dpi: RGB, BlackIsZero grey or WhiteIsZero bilevel.
bool writeStored(const std::string& path, const Image& image, const StoredLayout& layout);

// A fax-like file of many small Group 4 pages; page n (from 1) is manyPagesHeight(n) rows high.
bool writeManyPages(const std::string& path, int32_t pages);
inline int32_t manyPagesHeight(int32_t page) { return 16 + page % 61; }

// A file from the command line as the benchmark sees it: its pages, and whether the first page
// can be compared row for row (the filter hands over rows as stored; libtiff reverses FillOrder 2
// bits and knows layouts the filter turns into others).
struct FileFacts {
    int32_t pages = 0;
    int32_t lastPageHeight = 0;
    bool comparable = false;
    std::string whyNot;  // when not comparable
    int32_t bitsPerPixel = 0;
    int64_t decodedBytes = 0;  // of the first page
};
FileFacts describeFile(const std::string& path);

// Quiets libtiff's warnings and errors; the benchmark reports failures itself.
void quietLibtiff();

}  // namespace compare
