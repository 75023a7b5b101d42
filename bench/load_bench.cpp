// Whole-page loads from disk: fltLoad with a host that copies every row into a bitmap, against
// libtiff decoding the same file (strips or tiles, no colour conversion) into a bitmap of the same
// stride, in the same run. Pages are written by libtiff into a temporary folder at start-up.
// After the usual report, a table gives each page's median CPU time ratio ours/libtiff and libtiff's
// speed over ours the other way round (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fax/fax_fixtures.h"
#include "pxtif/filter.h"

namespace {

// The table below fills these fields by position, so a new field belongs at the end, with a
// default that suits the existing entries. In the tiled case the values after the compression, 1,
// 0 and 256, are the predictor, the strip bytes and the tile size.
struct LoadCase {
    const char* name;
    uint32_t width, height;
    uint16_t bitsPerSample, samples, compression;
    // Reaches the file only for LZW pages: 1 stores samples as they are, 2 stores differences from
    // the pixel to the left.
    uint16_t predictor = 1;
    uint32_t stripBytes = 0;  // rows per strip chosen so that a strip holds about this many bytes; 0: one strip
    uint32_t tile = 0;        // tile width and length; 0: strips
    // Written for Group 3 pages only; 0 gives one-dimensional coding.
    uint32_t t4Options = 0;
};

constexpr uint16_t none = COMPRESSION_NONE;
constexpr uint16_t packBits = COMPRESSION_PACKBITS;
constexpr uint16_t lzw = COMPRESSION_LZW;
constexpr uint16_t mh = COMPRESSION_CCITTRLE;
constexpr uint16_t g3 = COMPRESSION_CCITTFAX3;
constexpr uint16_t g4 = COMPRESSION_CCITTFAX4;

// A name is also part of the file name and of both benchmark names, so it must be unique and valid
// in a path. The benchmarks keep pointers to these entries, which live as long as the program.
const LoadCase cases[] = {
    {"grey8_2048_strips8k", 2048, 2048, 8, 1, none, 1, 8192},
    {"grey8_2048_onestrip", 2048, 2048, 8, 1, none},
    {"rgb24_2048_strips8k", 2048, 2048, 8, 3, none, 1, 8192},
    {"rgb24_2048_onestrip", 2048, 2048, 8, 3, none},
    {"rgb24_2048_packbits", 2048, 2048, 8, 3, packBits, 1, 8192},
    {"grey8_2048_packbits", 2048, 2048, 8, 1, packBits, 1, 8192},
    {"rgb24_2048_lzw", 2048, 2048, 8, 3, lzw, 1, 8192},
    {"rgb24_2048_lzw_predictor", 2048, 2048, 8, 3, lzw, 2, 8192},
    {"rgb24_2048_tiled256", 2048, 2048, 8, 3, none, 1, 0, 256},
    {"bilevel_2550x3300_mh", 2550, 3300, 1, 1, mh, 1, 8192},
    {"bilevel_2550x3300_g3_1d", 2550, 3300, 1, 1, g3},
    {"bilevel_2550x3300_g3_2d", 2550, 3300, 1, 1, g3, 1, 0, 0, GROUP3OPT_2DENCODING},
    {"bilevel_2550x3300_g4", 2550, 3300, 1, 1, g4},
    {"bilevel_2550x3300_none", 2550, 3300, 1, 1, none, 1, 8192},
    {"small_grey8_64", 64, 64, 8, 1, none},
    {"small_rgb24_64_lzw", 64, 64, 8, 3, lzw},
    {"small_bilevel_64_g4", 64, 64, 1, 1, g4},
};

// Rounds up to whole bytes: 2550 pixels of 1 bit take (2550 + 7) / 8 = 319 bytes. Widening the
// width first keeps the product from overflowing 32 bits.
size_t rowBytesOf(const LoadCase& c) { return (size_t(c.width) * c.bitsPerSample * c.samples + 7) / 8; }

// A photograph-like page: smooth gradients with some noise, so that the coders find both runs and
// detail. Bilevel pages look like a scanned letter.
std::vector<uint8_t> pixelsOf(const LoadCase& c) {
    const size_t rowBytes = rowBytesOf(c);
    if (c.bitsPerSample == 1) {
        // The bits are used as they come, so the rows must be packed at rowBytes without padding;
        // writeCase finds each strip by that distance.
        const faxtest::Page page = faxtest::documentPage(int32_t(c.width), int32_t(c.height), 7);
        return page.bits;
    }
    std::vector<uint8_t> pixels(rowBytes * c.height);
    // The seed depends on the page size alone, so every run encodes the same pixels and results
    // stay comparable.
    std::mt19937 random(c.width + c.height);
    for (uint32_t y = 0; y < c.height; ++y) {
        for (uint32_t x = 0; x < c.width; ++x) {
            for (uint32_t s = 0; s < c.samples; ++s) {
                // Each channel slopes differently: at x = 100, y = 40 the three are 220 / 8 = 27,
                // 280 / 8 = 35 and 340 / 8 = 42. The unsigned 3 - s limits this formula to three
                // samples. Sums above 255 wrap when stored.
                const uint32_t smooth = (x * (s + 1) + y * (3 - s)) / 8;
                // About 3 samples in 16 get an offset of 0 to 7; the others stay smooth, which
                // leaves repeated values for the coders.
                const uint32_t noise = (random() & 15) < 3 ? random() & 7 : 0;
                pixels[y * rowBytes + size_t(x) * c.samples + s] = uint8_t(smooth + noise);
            }
        }
    }
    return pixels;
}

// libtiff keeps these handlers for the whole process, so one call silences later messages from
// every TIFF handle.
void quiet() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

std::string pathOf(const LoadCase& c) { return testsupport::tempDirectory() + "/load_" + c.name + ".tif"; }

// Returns false if the file cannot be opened or a tile or strip write fails; main then registers
// neither benchmark for the page.
bool writeCase(const LoadCase& c) {
    quiet();
    const std::vector<uint8_t> pixels = pixelsOf(c);
    const size_t rowBytes = rowBytesOf(c);
    TIFF* tif = TIFFOpen(pathOf(c).c_str(), "w");
    if (tif == nullptr) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 c.samples == 3 ? PHOTOMETRIC_RGB : c.bitsPerSample == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    // The predictor and Group 3 options tags belong to their codecs, so libtiff accepts them only
    // after the compression has been set.
    if (c.compression == lzw) TIFFSetField(tif, TIFFTAG_PREDICTOR, c.predictor);
    if (c.compression == g3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, c.t4Options);
    bool ok = true;
    if (c.tile != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, c.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, c.tile);
        // Whole bytes per pixel: a 1-bit page would give 0 here, so tiled cases need at least 8
        // bits per pixel.
        const size_t pixelBytes = size_t(c.bitsPerSample) * c.samples / 8;
        std::vector<uint8_t> tileBytes(size_t(c.tile) * c.tile * pixelBytes);
        for (uint32_t ty = 0; ty < c.height; ty += c.tile) {
            for (uint32_t tx = 0; tx < c.width; tx += c.tile) {
                // Tiles are stored at full size even at the right and bottom edges. Clearing first
                // makes the part outside the page zero instead of leftovers from the previous
                // tile.
                std::fill(tileBytes.begin(), tileBytes.end(), 0);
                for (uint32_t y = 0; y < c.tile && ty + y < c.height; ++y) {
                    const uint32_t across = std::min(c.tile, c.width - tx);
                    std::memcpy(&tileBytes[size_t(y) * c.tile * pixelBytes],
                                &pixels[(ty + y) * rowBytes + tx * pixelBytes], across * pixelBytes);
                }
                // After a failure the && skips further writes, but the loops still finish and the
                // file is closed.
                ok = ok && TIFFWriteTile(tif, tileBytes.data(), tx, ty, 0, 0) >= 0;
            }
        }
    } else {
        // With 8192 bytes a strip, a 2048-byte grey row gives 4 rows, a 6144-byte RGB row 1, and a
        // 319-byte bilevel row 25. The minimum of 1 covers rows longer than the target; with 0 the
        // loop below would not advance.
        const uint32_t rowsPerStrip =
            c.stripBytes == 0 ? c.height : std::max<uint32_t>(1, uint32_t(c.stripBytes / rowBytes));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        for (uint32_t top = 0, strip = 0; top < c.height; top += rowsPerStrip, ++strip) {
            const uint32_t rows = std::min(rowsPerStrip, c.height - top);
            ok = ok && TIFFWriteEncodedStrip(tif, strip, const_cast<uint8_t*>(&pixels[top * rowBytes]),
                                             tmsize_t(rows * rowBytes)) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

// The host's bitmap: rows 4-byte aligned, as the filter's bitmaps are.
struct HostImage {
    std::vector<uint8_t> bits;
    size_t stride = 0;
    uint32_t height = 0;
    // Carries the position from one callback to the next, and tells loadOurs how many rows
    // arrived.
    uint32_t nextRow = 0;
};

// Rounds up to a multiple of 4: 319 bytes become 320, while 6144 stay as they are.
size_t strideOf(const LoadCase& c) { return (rowBytesOf(c) + 3) / 4 * 4; }

int32_t copyRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    auto* image = reinterpret_cast<HostImage*>(userData);
    const size_t from = size_t(bitmap->bytesPerLine);
    // The smaller of the two strides, so that a copy neither reads past the source row nor writes
    // past the bitmap row.
    const size_t copied = std::min(from, image->stride);
    for (int32_t r = 0; r < rowCount; ++r) {
        // Testing before the copy leaves nextRow equal to height after exactly one page, which is
        // what loadOurs checks. A further row starts again at the top instead of running past the
        // bitmap.
        if (image->nextRow == image->height) image->nextRow = 0;
        std::memcpy(&image->bits[image->nextRow++ * image->stride], rows + size_t(r) * from, copied);
    }
    return 1;
}

// The bitmap is allocated before the loop and reused, so its allocation is not timed; opening the
// file by name is, as it is in loadLibtiff.
void loadOurs(benchmark::State& state, const LoadCase* c) {
    const std::string path = pathOf(*c);
    HostImage image;
    image.stride = strideOf(*c);
    image.height = c->height;
    image.bits.resize(image.stride * c->height);
    for (auto _ : state) {
        HostBitmap bitmap{};
        bitmap.bitsPerPixel = int32_t(c->bitsPerSample * c->samples);
        // Without this reset, a load that delivered no rows would still show the full count of the
        // iteration before.
        image.nextRow = 0;
        LoadBlock request{};
        request.fileName = path.c_str();
        request.bitmap = &bitmap;
        request.rowCallback = copyRows;
        request.userData = reinterpret_cast<uintptr_t>(&image);
        request.pageNumber = 1;
        // The row count is checked as well as the result, so a load that delivers too few rows is
        // not reported as a fast one.
        if (fltLoad(&request) != 1 || image.nextRow != c->height) state.SkipWithError("fltLoad failed");
        benchmark::DoNotOptimize(image.bits.data());
    }
    // Counts pixel bytes without row padding, by the same formula as loadLibtiff, so that the two
    // throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rowBytesOf(*c) * c->height));
}

void loadLibtiff(benchmark::State& state, const LoadCase* c) {
    quiet();
    const std::string path = pathOf(*c);
    const size_t stride = strideOf(*c);
    const size_t rowBytes = rowBytesOf(*c);
    std::vector<uint8_t> bits(stride * c->height);
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (tif == nullptr) {
            state.SkipWithError("TIFFOpen failed");
            break;
        }
        if (TIFFIsTiled(tif)) {
            uint32_t tileWidth = 0, tileLength = 0;
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
            // The size is the same in each iteration, so the buffer is allocated only in the
            // first.
            buffer.resize(size_t(TIFFTileSize(tif)));
            const size_t pixelBytes = size_t(c->bitsPerSample) * c->samples / 8;
            for (uint32_t ty = 0; ty < c->height; ty += tileLength) {
                for (uint32_t tx = 0; tx < c->width; tx += tileWidth) {
                    TIFFReadEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), buffer.data(),
                                        tmsize_t(buffer.size()));
                    const size_t across = std::min(tileWidth, c->width - tx) * pixelBytes;
                    // Source rows lie a full tile width apart even where the copy is clipped at
                    // the page edge.
                    for (uint32_t y = 0; y < tileLength && ty + y < c->height; ++y)
                        std::memcpy(&bits[(ty + y) * stride + tx * pixelBytes],
                                    &buffer[size_t(y) * tileWidth * pixelBytes], across);
                }
            }
        } else {
            uint32_t rowsPerStrip = 0;
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
            // If the tag is absent, libtiff's default is the largest 32-bit value, meaning one
            // strip for the page; this turns it into the page height.
            rowsPerStrip = std::min(rowsPerStrip, c->height);
            buffer.resize(size_t(TIFFStripSize(tif)));
            for (uint32_t top = 0, strip = 0; top < c->height; top += rowsPerStrip, ++strip) {
                TIFFReadEncodedStrip(tif, strip, buffer.data(), tmsize_t(buffer.size()));
                const uint32_t rows = std::min(rowsPerStrip, c->height - top);
                // Decoded rows are packed while bitmap rows are padded, so each row is copied
                // alone: for the 2550-pixel pages, from steps of 319 bytes to steps of 320.
                for (uint32_t y = 0; y < rows; ++y)
                    std::memcpy(&bits[(top + y) * stride], &buffer[y * rowBytes], rowBytes);
            }
        }
        TIFFClose(tif);
        benchmark::DoNotOptimize(bits.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rowBytes * c->height));
}

// Console report as usual, and the run's times kept by name for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Holds one time per repetition, under the full benchmark name that printRatios looks up.
    std::map<std::string, std::vector<double>> times;

    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the library also reports aggregates such as the mean; taking those in
        // would distort the median. Failed runs are left out too.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }
};

// Takes a copy because it sorts. The list must not be empty, which holds for the reporter's map:
// an entry is created only when a time is added. For 1, 2, 3, 4 the result is 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRatios(const RatioReporter& reporter) {
    std::printf("\n%-28s %14s %14s %10s %10s\n", "page", "ours cpu ns", "libtiff cpu ns", "ours/lt", "lt/ours");
    for (const LoadCase& c : cases) {
        // These strings must match the names registered in main. Settings such as a minimum time
        // make the library append to a benchmark's name, and the lookup would then miss it.
        const auto ours = reporter.times.find(std::string("Load/") + c.name + "/Ours");
        const auto theirs = reporter.times.find(std::string("Load/") + c.name + "/Libtiff");
        // A page lacks times if it was not written, was filtered out on the command line or
        // failed; it gets no row.
        if (ours == reporter.times.end() || theirs == reporter.times.end()) continue;
        const double a = median(ours->second), b = median(theirs->second);
        // If ours takes 2 ms and libtiff 3 ms, the columns show 0.67 and 1.50.
        std::printf("%-28s %14.0f %14.0f %10.2f %10.2f\n", c.name, a, b, a / b, b / a);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const LoadCase& c : cases) {
        if (!writeCase(c)) {
            std::fprintf(stderr, "%s: libtiff could not write the page, skipped\n", c.name);
            continue;
        }
        // c is a reference, so &c points into the static table and is still valid when the
        // benchmarks run after this loop.
        benchmark::RegisterBenchmark((std::string("Load/") + c.name + "/Ours").c_str(), loadOurs, &c);
        benchmark::RegisterBenchmark((std::string("Load/") + c.name + "/Libtiff").c_str(), loadLibtiff, &c);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
