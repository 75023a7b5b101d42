// Pages of every reader for the fault sweep and the peak-memory test, made in the test: strips,
// tiles and planes built with the TIFF builder around data that is either plain, PackBits-coded
// here, or coded by the filter's own save (LZW and the fax codings, each strip or tile a save of
// its own), so that only the public exports are used.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/saved_tiff.h"
#include "support/test_host.h"
#include "support/tiff_builder.h"

namespace pageinputs {

using testsupport::Bytes;
using testsupport::TiffBuilder;
using Rows = std::vector<std::vector<uint8_t>>;

// Rows of rowBytes bytes: smooth ramps with a little noise, so that LZW finds strings and PackBits
// both runs and literals.
inline Rows patternRows(int32_t height, int32_t rowBytes, uint32_t seed) {
    Rows rows(size_t(height), std::vector<uint8_t>(static_cast<size_t>(rowBytes)));
    uint32_t state = seed * 2654435761u + 7;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < rowBytes; ++x) {
            state = state * 1103515245u + 12345u;
            const bool noisy = (state >> 28) == 0;
            rows[size_t(y)][size_t(x)] = noisy ? uint8_t(state >> 16) : uint8_t((x / 5 + y / 3) * 9);
        }
    }
    return rows;
}

// Rows of random bytes: the most a coder can be made to write, for strips larger than every buffer.
inline Rows noiseRows(int32_t height, int32_t rowBytes, uint32_t seed) {
    Rows rows(size_t(height), std::vector<uint8_t>(static_cast<size_t>(rowBytes)));
    uint32_t state = seed * 2654435761u + 3;
    for (auto& row : rows) {
        for (auto& byte : row) {
            state = state * 1103515245u + 12345u;
            byte = uint8_t(state >> 16);
        }
    }
    return rows;
}

// Bilevel rows (1 black): blocks and strokes, as a scanned page has.
inline Rows bilevelRows(int32_t width, int32_t height, uint32_t seed) {
    Rows rows(size_t(height), std::vector<uint8_t>(static_cast<size_t>((width + 7) / 8)));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool black = ((x / 7 + y / 5 + int32_t(seed)) % 3 == 0) || (x * 3 + y * 5 + int32_t(seed)) % 23 == 0;
            if (black) rows[size_t(y)][size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return rows;
}

inline Bytes joined(const Rows& rows, size_t first = 0, size_t count = SIZE_MAX) {
    Bytes out;
    for (size_t y = first; y < rows.size() && y - first < count; ++y)
        out.insert(out.end(), rows[y].begin(), rows[y].end());
    return out;
}

// Columns [x0, x0 + width) of rows [y0, y0 + height) at bytesPerPixel (whole bytes), padded with zeros
// where the tile runs past the page.
inline Rows tileOf(const Rows& rows, int32_t x0Bytes, int32_t y0, int32_t widthBytes, int32_t height) {
    Rows tile(size_t(height), std::vector<uint8_t>(size_t(widthBytes), 0));
    for (int32_t y = 0; y < height && y0 + y < int32_t(rows.size()); ++y) {
        const auto& row = rows[size_t(y0 + y)];
        for (int32_t x = 0; x < widthBytes && x0Bytes + x < int32_t(row.size()); ++x)
            tile[size_t(y)][size_t(x)] = row[size_t(x0Bytes + x)];
    }
    return tile;
}

// PackBits: runs of 3 or more equal bytes as repeats, the rest as literals, each row on its own.
inline Bytes packBits(const Rows& rows) {
    Bytes out;
    for (const auto& row : rows) {
        size_t i = 0;
        while (i < row.size()) {
            size_t run = 1;
            while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
            if (run >= 3) {
                out.push_back(uint8_t(257 - run));
                out.push_back(row[i]);
                i += run;
                continue;
            }
            size_t literal = 0;
            while (i + literal < row.size() && literal < 128 &&
                   !(i + literal + 2 < row.size() && row[i + literal] == row[i + literal + 1] &&
                     row[i + literal] == row[i + literal + 2]))
                ++literal;
            out.push_back(uint8_t(literal - 1));
            out.insert(out.end(), row.begin() + ptrdiff_t(i), row.begin() + ptrdiff_t(i + literal));
            i += literal;
        }
    }
    return out;
}

// The file fltSave writes for these rows (rowBytes wide, stored at bits) in formatCode, with an
// Artist text; empty when the save fails.
inline Bytes savedFile(const Rows& rows, int32_t width, int32_t bits, int32_t formatCode, uint32_t saveOptions = 0,
                       const std::string& name = "coded.tif") {
    testhost::RowSource host;
    testhost::fillHostImage(&host, width, int32_t(rows.size()), bits);
    host.rows = rows;
    const std::string path = testhost::savePath(name);
    std::remove(path.c_str());
    CommentTable comments{};
    comments.text[0] = "Ada";
    comments.length[0] = 3;
    SaveBlock request = testhost::saveRequest(&host, path, bits, formatCode);
    request.saveOptions = saveOptions;
    request.comments = &comments;
    if (fltSave(&request) != 1) return {};
    return testsupport::readFileBytes(path);
}

// The strips of the first page of a file fltSave wrote.
inline std::vector<Bytes> savedStrips(const Bytes& file) {
    const auto chain = savetest::savedChain(file);
    if (chain.empty()) return {};
    return savetest::stripData(file, chain[0], savetest::byteOrderOf(file));
}

// The rows coded as one strip by the filter's save (LZW at 8 bits a byte: rows of bytes are coded
// as an 8-bit page as wide as the row; fax codings at 1 bit). A Modified Huffman save writes a strip
// a row; each row ends byte-aligned, so that its strips joined are the page as one strip.
inline Bytes codedStrip(const Rows& rows, int32_t formatCode, uint32_t saveOptions = 0) {
    const bool bilevel = formatCode != saveFormatLzw;
    const int32_t width = int32_t(rows[0].size()) * (bilevel ? 8 : 1);
    const std::vector<Bytes> strips = savedStrips(savedFile(rows, width, bilevel ? 1 : 8, formatCode, saveOptions));
    Bytes out;
    for (const Bytes& s : strips) out.insert(out.end(), s.begin(), s.end());
    return out;
}

// Pieces of a page for a layout: strips of rowsPerStrip rows, or tiles of tileWidthBytes x tileLength.
inline std::vector<Bytes> coded(const Rows& rows, int32_t rowsPerStrip, const std::function<Bytes(const Rows&)>& code) {
    std::vector<Bytes> strips;
    for (size_t y = 0; y < rows.size(); y += size_t(rowsPerStrip))
        strips.push_back(code(Rows(rows.begin() + ptrdiff_t(y),
                                   rows.begin() + ptrdiff_t(std::min(rows.size(), y + size_t(rowsPerStrip))))));
    return strips;
}

inline std::vector<Bytes> codedTiles(const Rows& rows, int32_t tileWidthBytes, int32_t tileLength,
                                     const std::function<Bytes(const Rows&)>& code) {
    std::vector<Bytes> tiles;
    const int32_t rowBytes = int32_t(rows[0].size());
    for (int32_t y = 0; y < int32_t(rows.size()); y += tileLength)
        for (int32_t x = 0; x < rowBytes; x += tileWidthBytes)
            tiles.push_back(code(tileOf(rows, x, y, tileWidthBytes, tileLength)));
    return tiles;
}

inline Bytes plain(const Rows& rows) { return joined(rows); }

}  // namespace pageinputs
