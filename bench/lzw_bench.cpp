// LZW decoding throughput: our decoder against libtiff's on the same strips, both from memory.
// Each page is decoded strip by strip; for pages with the horizontal predictor both sides undo it
// too (libtiff always does). Compare the bytes_per_second of a page's Ours and Libtiff lines.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lzw/lzw_decoder.h"
#include "lzw/predictor_undo.h"
#include "pxtif/kernel.h"

using namespace pxtif;

namespace {

using Bytes = std::vector<uint8_t>;

// A TIFF file held in memory, opened by libtiff through client procedures.
struct MemoryFile {
    Bytes bytes;
    // Shared by readProc and seekProc, as the offset of an ordinary file handle would be.
    toff_t position = 0;
};

tsize_t readProc(thandle_t h, tdata_t buffer, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    // A seek may leave the position past the end, where the unsigned subtraction would wrap to a
    // huge count; such a read gets 0 bytes. With 10 bytes, position 8 and size 4, the read returns
    // 2.
    const toff_t left = f->position < f->bytes.size() ? f->bytes.size() - f->position : 0;
    const size_t n = size_t(std::min<toff_t>(left, toff_t(size)));
    std::memcpy(buffer, f->bytes.data() + f->position, n);
    f->position += n;
    return tsize_t(n);
}
tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return 0; }
// toff_t is unsigned, so a backward offset arrives as a wrapped value, and the addition wraps it
// back to the right place.
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    if (whence == SEEK_SET) f->position = offset;
    if (whence == SEEK_CUR) f->position += offset;
    if (whence == SEEK_END) f->position = f->bytes.size() + offset;
    return f->position;
}
// Nothing to release: the bytes belong to the Page, and the same file is opened again after
// describe closes it.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
int mapProc(thandle_t h, tdata_t* base, toff_t* size) {
    auto* f = static_cast<MemoryFile*>(h);
    *base = f->bytes.data();
    *size = f->bytes.size();
    return 1;
}
void unmapProc(thandle_t, tdata_t, toff_t) {}

TIFF* openMemory(MemoryFile* file) {
    // An earlier open leaves the position somewhere in the file, while a new one begins by reading
    // the header.
    file->position = 0;
    // In libtiff's mode string the m turns memory mapping off, so the data is fetched through
    // readProc and seekProc.
    return TIFFClientOpen("memory", "rm", file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                          unmapProc);
}

// Holds the same page twice: the whole file for libtiff, and the strips cut out of it for our
// decoder. An open TIFF handle keeps the address of file, so a Page must not move while one is in
// use.
struct Page {
    std::string name;
    MemoryFile file;
    std::vector<Bytes> strips;            // raw LZW strips
    std::vector<size_t> decodedSizes;     // bytes of each decoded strip
    size_t rowBytes = 0;
    uint16_t predictor = 1;
    uint16_t samples = 1;
    uint32_t width = 0;
    size_t totalBytes = 0;
    // Stays false if describe cannot open the file, and main then drops the page.
    bool usable = false;
};

// An empty result stands for every failure, including a short read, so callers need only test for
// empty.
Bytes readWholeFile(const std::string& path) {
    Bytes bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
    return bytes;
}

// Lets libtiff parse the file once, before any timing, so that our decoder needs nothing but
// strips and sizes.
void describe(Page* page) {
    TIFF* tif = openMemory(&page->file);
    if (tif == nullptr) return;
    uint32_t height = 0, rowsPerStrip = 0;
    uint16_t bits = 8;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page->width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &page->samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &page->predictor);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    page->rowBytes = size_t(TIFFScanlineSize(tif));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        Bytes raw(size_t(TIFFGetStrileByteCount(tif, s)));
        // Reads the strip still compressed; no decoding happens here.
        TIFFReadRawStrip(tif, s, raw.data(), tmsize_t(raw.size()));
        page->strips.push_back(raw);
        // The last strip may be shorter: with 100 rows and 64 a strip, strip 1 has min(64, 36) =
        // 36 rows.
        const uint32_t rows = std::min(rowsPerStrip, height - s * rowsPerStrip);
        page->decodedSizes.push_back(page->rowBytes * rows);
        page->totalBytes += page->rowBytes * rows;
    }
    TIFFClose(tif);
    // The predictor routines used in ours work on 8-bit samples. Requiring a strip also lets both
    // benchmarks take the largest decoded size without an empty check.
    page->usable = bits == 8 && !page->strips.empty();
}

// A synthetic page written by libtiff: smooth gradients with noise, 64 rows a strip.
Bytes syntheticPage(uint32_t width, uint32_t height, uint16_t predictor) {
    const std::string path = "/tmp/pxtif-lzw-bench.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, predictor);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    Bytes row(size_t(width) * 3);
    uint32_t state = 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t i = 0; i < row.size(); ++i) {
            // A fixed start value and wrapping 32-bit arithmetic give the same noise in each run.
            // The next line takes it from the top byte because the low bits of such a generator
            // repeat quickly.
            state = state * 1664525u + 1013904223u;
            // i / 3 is the pixel and i % 3 the channel: for i = 302 and y = 30 that is 25 + 10 +
            // 80 = 115, plus noise of 0 to 3.
            row[i] = uint8_t((i / 3) / 4 + y / 3 + (i % 3) * 40 + ((state >> 24) & 3));
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    // Must follow TIFFClose, which writes out the remaining data and the directory.
    Bytes bytes = readWholeFile(path);
    std::remove(path.c_str());
    return bytes;
}

// Owns the pages until the program ends, because the registered benchmarks hold plain pointers to
// them. With unique_ptr a Page keeps its address when the vector grows.
std::vector<std::unique_ptr<Page>>& pages() {
    static std::vector<std::unique_ptr<Page>> all;
    return all;
}

void ours(benchmark::State& state, Page* page) {
    Bytes out(*std::max_element(page->decodedSizes.begin(), page->decodedSizes.end()));
    // Starts as null and is handed to lzwDecodeInit for each strip, so one decoder serves the
    // whole run and is freed once after the loop.
    LzwDecoder* decoder = nullptr;
    LzwCodeBuffer lzwBytes;
    for (auto _ : state) {
        for (size_t s = 0; s < page->strips.size(); ++s) {
            Bytes& strip = page->strips[s];
            lzwBytes.codeBuffer = strip.data();
            // The complete strip is in memory, so the byte count and the buffer length are the
            // same.
            lzwBytes.codeBytes = lzwBytes.codeBufferLength = uint32_t(strip.size());
            // Repeated for each strip because TIFF strips are coded independently, each with a
            // fresh code table.
            lzwDecodeInit(&lzwBytes, &decoder, 0);
            lzwDecode(&lzwBytes, out.data(), int32_t(page->decodedSizes[s]), decoder);
            if (page->predictor == 2) {
                // Horizontal differencing starts anew in each row, so the rows are undone one by
                // one, in place.
                for (size_t at = 0; at < page->decodedSizes[s]; at += page->rowBytes) {
                    uint8_t* row = out.data() + at;
                    if (page->samples == 3) predictorUndo24(int32_t(page->width), row, row);
                    if (page->samples == 1) predictorUndo8(int32_t(page->width), row, row);
                }
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    krnFree(decoder);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page->totalBytes));
}

void libtiff(benchmark::State& state, Page* page) {
    // Opened once outside the loop, so parsing the header and directory is not timed, just as ours
    // gets its strips ready-made.
    TIFF* tif = openMemory(&page->file);
    Bytes out(*std::max_element(page->decodedSizes.begin(), page->decodedSizes.end()));
    for (auto _ : state) {
        for (size_t s = 0; s < page->strips.size(); ++s) {
            // Undoes the predictor as part of decoding, so no separate step is needed to match
            // ours.
            TIFFReadEncodedStrip(tif, uint32_t(s), out.data(), tmsize_t(page->decodedSizes[s]));
            benchmark::DoNotOptimize(out.data());
        }
    }
    TIFFClose(tif);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page->totalBytes));
}

}  // namespace

int main(int argc, char** argv) {
    TIFFSetWarningHandler(nullptr);
    const std::string corpus = PXTIF_CORPUS_DIR;
    struct Source {
        const char* name;
        Bytes bytes;
    };
    std::vector<Source> sources;
    sources.push_back({"kodim07", readWholeFile(corpus + "/real/benches_kodim07-lzw.tif")});
    sources.push_back({"quad-lzw-compat", readWholeFile(corpus + "/real/quad-lzw-compat.tiff")});
    sources.push_back({"synthetic-2048", syntheticPage(2048, 2048, 1)});
    sources.push_back({"synthetic-2048-predictor", syntheticPage(2048, 2048, 2)});
    for (Source& source : sources) {
        if (source.bytes.empty()) {
            std::fprintf(stderr, "%s: not available, skipped\n", source.name);
            continue;
        }
        auto page = std::make_unique<Page>();
        page->name = source.name;
        page->file.bytes = std::move(source.bytes);
        // Needs the file bytes in place, so it comes after the move above.
        describe(page.get());
        // Nothing has been registered yet, so the page can be destroyed here without leaving a
        // benchmark pointing at it.
        if (!page->usable) continue;
        benchmark::RegisterBenchmark((page->name + "/Ours").c_str(), ours, page.get())->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((page->name + "/Libtiff").c_str(), libtiff, page.get())
            ->Unit(benchmark::kMillisecond);
        // Moves only the owning pointer; the Page stays at the address registered above.
        pages().push_back(std::move(page));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
