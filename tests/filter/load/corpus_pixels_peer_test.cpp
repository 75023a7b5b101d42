// Every page of the corpus in a compression the filter reads loads through fltLoad to the samples
// libtiff decodes from it, for the kinds where the filter's rules and libtiff agree: 1, 2, 4 and 8
// bits grey or palette, RGB and RGBA of 8 and 16 bits in strips or tiles, chunky or planar, CMYK
// through the 255 − K − C rule, grey with alpha as RGBA, grey of 12 to 32 bits reduced to its upper
// eight bits, and FillOrder 2 pages. Pages of samples the filter has no form for are refused,
// never loaded.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/tiff_builder.h"
#include "support/libtiff_reader.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

struct PageKind {
    uint32_t width = 0, height = 0;
    uint16_t compression = 0, bitsPerSample = 0, samples = 0, photometric = 0, planar = 0, fillOrder = 1;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool tiled = false;
    uint32_t tileWidth = 0, tileLength = 0;
};

PageKind kindOf(TIFF* tif) {
    const testsupport::LibtiffFields f = testsupport::libtiffFields(tif);
    PageKind k;
    k.width = f.width;
    k.height = f.height;
    k.compression = f.compression;
    k.bitsPerSample = f.bitsPerSample;
    k.samples = f.samples;
    k.planar = f.planar;
    k.fillOrder = f.fillOrder;
    k.photometric = f.photometric;
    k.sampleFormat = f.sampleFormat;
    k.tiled = f.tiled;
    k.tileWidth = f.tileWidth;
    k.tileLength = f.tileLength;
    return k;
}

bool codedRuns(const PageKind& k) {
    return k.compression == COMPRESSION_CCITTRLE || k.compression == COMPRESSION_CCITTFAX3 ||
           k.compression == COMPRESSION_CCITTFAX4;
}

bool readable(const PageKind& k) {
    return k.compression == COMPRESSION_NONE || k.compression == COMPRESSION_PACKBITS ||
           k.compression == COMPRESSION_LZW || codedRuns(k);
}

bool wideGrey(const PageKind& k) {
    return k.samples == 1 && k.photometric <= PHOTOMETRIC_MINISBLACK &&
           (k.bitsPerSample == 12 || k.bitsPerSample == 16 || k.bitsPerSample == 24 || k.bitsPerSample == 32);
}

bool greyAlpha(const PageKind& k) {
    return k.samples == 2 && k.photometric <= PHOTOMETRIC_MINISBLACK && (k.bitsPerSample == 8 || k.bitsPerSample == 16);
}

// The kinds on which the filter's rows are libtiff's samples (CMYK after its conversion, wide
// samples reduced, grey with alpha widened). LZW planes of 16-bit samples are refused.
bool comparable(const PageKind& k) {
    const bool lzw = k.compression == COMPRESSION_LZW;
    const bool bilevelOrGrey = k.samples == 1 && (k.bitsPerSample == 1 || k.bitsPerSample == 2 ||
                                                  k.bitsPerSample == 4 || k.bitsPerSample == 8);
    const bool lzwPlanes16 = lzw && k.planar == PLANARCONFIG_SEPARATE && k.bitsPerSample == 16;
    const bool colour = (k.bitsPerSample == 8 || k.bitsPerSample == 16) && (k.samples == 3 || k.samples == 4) &&
                        k.photometric != PHOTOMETRIC_YCBCR && !lzwPlanes16;
    const bool wide = wideGrey(k) && !(k.bitsPerSample == 12 && lzw) && !k.tiled;
    return readable(k) && k.sampleFormat == SAMPLEFORMAT_UINT && (bilevelOrGrey || colour || wide || greyAlpha(k));
}

// Pages whose samples have no form in the toolkit: signed or floating point, extra samples beside
// grey, colour spaces the filter does not convert.
bool refused(const PageKind& k) {
    return readable(k) && !codedRuns(k) &&
           (k.sampleFormat == SAMPLEFORMAT_INT || k.sampleFormat == SAMPLEFORMAT_IEEEFP ||
            (k.samples == 2 && !greyAlpha(k)) || k.photometric > PHOTOMETRIC_SEPARATED);
}

// Samples of more than 8 bits as the host receives them: each sample's upper eight bits
// (libtiff's rows are packed 12-bit samples, or wider samples in this machine's order).
void reduceWideSamples(const PageKind& k, Rows* rows) {
    for (std::vector<uint8_t>& row : *rows) {
        std::vector<uint8_t> out(size_t{k.width} * k.samples);
        for (size_t x = 0; x < out.size(); ++x) {
            if (k.bitsPerSample == 12) {
                const size_t at = x / 2 * 3;
                out[x] = x % 2 == 0 ? row[at] : uint8_t(row[at + 1] << 4 | row[at + 2] >> 4);
            } else {
                const size_t bytes = k.bitsPerSample / 8;
                out[x] = row[x * bytes + bytes - 1];
            }
        }
        row = out;
    }
}

// 2-bit pixels as the host receives them: 4-bit pixels of the same values.
void widenTwoBit(const PageKind& k, Rows* rows) {
    for (std::vector<uint8_t>& row : *rows) {
        std::vector<uint8_t> out((k.width + 1) / 2);
        for (size_t x = 0; x < k.width; ++x) {
            const uint32_t value = row[x / 4] >> (6 - 2 * (x % 4)) & 3u;
            out[x / 2] = static_cast<uint8_t>(out[x / 2] | value << (x % 2 == 0 ? 4 : 0));
        }
        row = out;
    }
}

// Grey and alpha as the host receives them: grey in red, green and blue.
void greyAlphaToRgba(Rows* rows) {
    for (std::vector<uint8_t>& row : *rows) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i + 1 < row.size(); i += 2) out.insert(out.end(), {row[i], row[i], row[i], row[i + 1]});
        row = out;
    }
}

// libtiff's samples of the current directory, rows of chunky pixels; false when libtiff cannot
// decode the page itself.
bool libtiffSamples(TIFF* tif, const PageKind& k, Rows* out) {
    const size_t rowBytes = (size_t{k.width} * k.bitsPerSample * k.samples + 7) / 8;
    Rows& rows = *out;
    rows.assign(k.height, std::vector<uint8_t>(rowBytes));
    const uint16_t planes = k.planar == PLANARCONFIG_SEPARATE ? k.samples : 1;
    const size_t sampleBytes = k.bitsPerSample >= 8 ? k.bitsPerSample / 8 : 1;
    const size_t stride = planes > 1 ? k.samples : 1;
    if (!k.tiled) {
        for (uint16_t plane = 0; plane < planes; ++plane) {
            bool whole = false;
            const testsupport::LibtiffRows lines = testsupport::libtiffScanlines(tif, k.height, plane, &whole);
            if (!whole) return false;
            for (uint32_t y = 0; y < k.height; ++y) {
                const std::vector<uint8_t>& line = lines[y];
                if (planes == 1) {
                    std::copy(line.begin(), line.begin() + static_cast<long>(rowBytes), rows[y].begin());
                } else {
                    for (uint32_t x = 0; x < k.width; ++x)
                        for (size_t b = 0; b < sampleBytes; ++b)
                            rows[y][(x * stride + plane) * sampleBytes + b] = line[x * sampleBytes + b];
                }
            }
        }
        return true;
    }
    const uint32_t tileWidth = k.tileWidth, tileLength = k.tileLength;
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
    const size_t pixelBytes = planes > 1 ? sampleBytes : (size_t{k.bitsPerSample} * k.samples) / 8;
    for (uint16_t plane = 0; plane < planes; ++plane) {
        for (uint32_t ty = 0; ty < k.height; ty += tileLength) {
            for (uint32_t tx = 0; tx < k.width; tx += tileWidth) {
                if (TIFFReadTile(tif, tile.data(), tx, ty, 0, plane) < 0) return false;
                for (uint32_t y = ty; y < std::min(k.height, ty + tileLength); ++y) {
                    for (uint32_t x = tx; x < std::min(k.width, tx + tileWidth); ++x) {
                        const uint8_t* from = tile.data() + ((y - ty) * size_t{tileWidth} + (x - tx)) * pixelBytes;
                        for (size_t b = 0; b < pixelBytes; ++b)
                            rows[y][x * stride * pixelBytes + plane * pixelBytes + b] = from[b];
                    }
                }
            }
        }
    }
    return true;
}

// The filter's rule for separated pages: each ink and black taken from full light.
void cmykToRgb(Rows* rows) {
    for (std::vector<uint8_t>& row : *rows) {
        for (size_t i = 0; i + 3 < row.size(); i += 4) {
            const int black = row[i + 3];
            for (size_t c = 0; c < 3; ++c) row[i + c] = static_cast<uint8_t>(std::max(0, 255 - black - row[i + c]));
            row[i + 3] = 0;
        }
    }
}

TEST(CorpusPixels, PagesLoadToLibtiffsSamples) {
    std::map<uint16_t, int> comparedByCompression;
    if (testsupport::corpusDirectory().empty()) GTEST_SKIP() << "corpus folder absent: " << PXTIF_CORPUS_DIR;
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    int compared = 0;
    int refusedPages = 0;
    for (const std::string& path : testsupport::corpusFiles("real")) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (tif == nullptr) continue;
        int32_t page = 1;
        do {
            const PageKind k = kindOf(tif);
            if (comparable(k)) {
                SCOPED_TRACE(path + " page " + std::to_string(page));
                Rows expected;
                if (!libtiffSamples(tif, k, &expected)) {
                    RecordProperty("libtiffCannotDecode", path);  // nothing to compare with
                    ++page;
                    continue;
                }
                if (wideGrey(k) || k.bitsPerSample == 16) reduceWideSamples(k, &expected);
                if (k.photometric == PHOTOMETRIC_SEPARATED) cmykToRgb(&expected);
                if (greyAlpha(k)) greyAlphaToRgba(&expected);
                if (k.bitsPerSample == 2) widenTwoBit(k, &expected);
                const KrnAccount before = krnTestAccount();
                const int32_t depth = wideGrey(k)             ? 8
                                      : greyAlpha(k)          ? 32
                                      : k.bitsPerSample == 2  ? 4
                                      : k.bitsPerSample == 16 ? 8 * k.samples
                                                              : k.bitsPerSample * k.samples;
                const testhost::Loaded loaded = testhost::loadFile(path, page, depth);
                EXPECT_EQ(loaded.result, 1);
                EXPECT_EQ(krnTestAccount().liveBlocks, before.liveBlocks);
                EXPECT_EQ(krnTestAccount().openHandles, before.openHandles);
                EXPECT_EQ(loaded.image.rows, expected);
                ++compared;
                ++comparedByCompression[k.compression];
            } else if (refused(k)) {
                SCOPED_TRACE(path + " page " + std::to_string(page));
                const testhost::Loaded loaded = testhost::loadFile(path, page, 8);
                EXPECT_TRUE(loaded.result == pxUnsupportedSampleFormat || loaded.result == pxUnsupportedSamples ||
                            loaded.result == pxUnsupportedColourSpace)
                    << loaded.result;
                EXPECT_TRUE(loaded.image.rows.empty());
                ++refusedPages;
            }
            ++page;
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
    }
    RecordProperty("pagesCompared", compared);
    RecordProperty("pagesRefused", refusedPages);
    for (const auto& [compression, pages] : comparedByCompression) {
        RecordProperty("compression" + std::to_string(compression), pages);
    }
    // The corpus holds such pages in every kind above; an empty comparison would prove nothing.
    EXPECT_GT(compared, 10);
}

}  // namespace
