// Fax codec throughput: our faxLoad and faxSave against libtiff's CCITT codec on the same pages in
// the same run. Decoding reads the same TIFF file from disk on both sides; coding writes one strip
// to a file on both sides. Compare the bytes_per_second (unpacked 1-bit page bytes) of a page's
// Ours and Libtiff lines.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <fstream>
#include <string>
#include <vector>

#include "fax/fax_fixtures.h"

namespace {

using namespace faxtest;

// What the benchmarks need to know of a page, gathered once before any timing: where its strips
// lie, how they are coded, and the decoded pixels, which serve as input for coding and as the byte
// count for the throughput.
struct BenchPage {
    std::string name;
    std::string path;  // a TIFF file written by libtiff (or a corpus file)
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    uint16_t compression = 0, fillOrder = 1, photometric = 0;
    uint32_t t4Options = 0;
    std::vector<uint32_t> offsets, counts;
    Page pixels;
};

// The handlers are global to libtiff, so this silences its messages for the whole process; calling
// it again does no harm.
void quiet() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

// Fills in the rest of a BenchPage whose path is set, letting libtiff decode the pixels. Gives
// false when the file does not open, and the caller then leaves the page out.
bool describe(BenchPage* page) {
    quiet();
    TIFF* tif = TIFFOpen(page->path.c_str(), "r");
    if (tif == nullptr) return false;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page->width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page->height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &page->rowsPerStrip);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &page->compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &page->fillOrder);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &page->photometric);
    // This tag belongs to the Group 3 codec and is unknown to libtiff under other compressions, so
    // t4Options stays 0 for them.
    if (page->compression == COMPRESSION_CCITTFAX3) TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP3OPTIONS, &page->t4Options);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets);
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    // The two arrays belong to the TIFF handle, so their entries are copied before TIFFClose. They
    // are narrowed to 32 bits on the way, the width in which decodeOurs passes them on.
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        page->offsets.push_back(uint32_t(offsets[s]));
        page->counts.push_back(uint32_t(counts[s]));
    }
    page->pixels = Page(int32_t(page->width), int32_t(page->height));
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < page->height; ++y) {
        TIFFReadScanline(tif, line.data(), y, 0);
        std::memcpy(page->pixels.row(int32_t(y)), line.data(), size_t(page->pixels.rowBytes()));
    }
    TIFFClose(tif);
    return true;
}

// Writes the page as a single strip, with rows per strip equal to the height, and returns the
// path. The path depends on the name alone, so a second call with the same name overwrites the
// first file.
std::string writeLibtiff(const Page& page, const std::string& name, uint16_t compression, uint32_t t4Options) {
    quiet();
    const std::string path = testsupport::tempDirectory() + "/bench_" + name + ".tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 0);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height));
    // Has to come after the compression is set, since libtiff accepts the Group 3 options only
    // once that codec is chosen.
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, t4Options);
    // The bits go in as they lie in memory, so the rows must be packed to whole bytes as libtiff
    // expects them: 216 bytes for a row of 1728 pixels.
    TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(page.bits.data()), tmsize_t(page.bits.size()));
    TIFFClose(tif);
    return path;
}

// Built on the first call and kept until the program ends. The registered benchmarks hold pointers
// to the elements, so the vector must not grow or be reordered afterwards.
std::vector<BenchPage>& pages() {
    static std::vector<BenchPage> all = [] {
        std::vector<BenchPage> list;
        const Page letter = documentPage(1728, 2200, 42);
        const struct {
            const char* name;
            uint16_t compression;
            uint32_t t4Options;
        } kinds[] = {{"letter_g3_1d", COMPRESSION_CCITTFAX3, 0},
                     {"letter_g3_2d", COMPRESSION_CCITTFAX3, 1},
                     {"letter_g4", COMPRESSION_CCITTFAX4, 0}};
        // One and the same page in three codings, so that differences between their figures come
        // from the coding and not from the picture.
        for (const auto& kind : kinds) {
            BenchPage page;
            page.name = kind.name;
            page.path = writeLibtiff(letter, kind.name, kind.compression, kind.t4Options);
            if (describe(&page)) list.push_back(page);
        }
        const std::string corpus = testsupport::corpusDirectory();
        for (const char* file : {"testfax4.tiff", "fax4.tiff"}) {
            BenchPage page;
            page.name = file;
            page.path = corpus + "/real/" + file;
            // Tested in this order so that a page is described only when there is a corpus folder
            // and the file opens. Otherwise the page is passed over without a message, and its
            // benchmarks are simply not listed.
            if (!corpus.empty() && std::ifstream(page.path) && describe(&page)) list.push_back(page);
        }
        return list;
    }();
    return all;
}

// Folds one byte of each delivery into the sink, which gives the decoded rows a use at almost no
// cost, so the time measured is the decoder's.
int32_t dropRows(HostBitmap*, uint8_t* rows, int32_t, uintptr_t userData) {
    *reinterpret_cast<uint8_t*>(userData) ^= rows[0];
    return 1;
}

// Bit 0 of the T4 options chooses two-dimensional coding. Whatever is not Group 4 is taken for
// Group 3, so pages in other compressions must not get here.
int32_t modeOf(const BenchPage& page) {
    if (page.compression == COMPRESSION_CCITTFAX4) return faxModeGroup4;
    return (page.t4Options & 1) ? faxModeGroup3TwoD : faxModeGroup3OneD;
}

// Times opening the file, faxLoad and closing it, to match the open and close in decodeLibtiff's
// loop. The structures are set up once and used again by each iteration.
void decodeOurs(benchmark::State& state, const BenchPage* page) {
    std::vector<uint32_t> offsets = page->offsets, counts = page->counts;
    // The tables are passed on without a strip count, each closed by an additional 0 entry; a page
    // of one strip has two entries in each.
    offsets.push_back(0);
    counts.push_back(0);
    HostBitmap bitmap{};
    bitmap.width = int32_t(page->width);
    bitmap.height = int32_t(page->height);
    // Lines are rounded up to 32 bits: 1728 pixels take 216 bytes, 1730 take 220.
    bitmap.bytesPerLine = (bitmap.width + 31) / 32 * 4;
    // The flags follow from the file's tags. A page from writeLibtiff has photometric 0 and the
    // default fill order 1, so it gets faxTopDownRows alone.
    FaxPageInfo info{modeOf(*page), bitmap.width, bitmap.height, 1, 200, 200, 0,
                     faxTopDownRows | (page->photometric ? faxNotWhiteIsZero : 0) |
                         (page->fillOrder == 2 ? faxReversedBits : 0)};
    FaxStripInfo strips{bitmap.width, int32_t(page->rowsPerStrip), offsets.data(), counts.data()};
    LoadBlock request{};
    uint8_t sink = 0;
    for (auto _ : state) {
        const int32_t handle = krnOpen(page->path.c_str(), krnOpenForReading, krnModeRead);
        const int32_t result = faxLoad(&request, handle, &info, &strips, &bitmap, dropRows, 1,
                                       reinterpret_cast<uintptr_t>(&sink));
        // Closed before the result is tested, so a failing load does not leave a handle behind in
        // each iteration.
        krnClose(handle);
        if (result != 1) state.SkipWithError("faxLoad failed");
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page->pixels.bits.size()));
}

void decodeLibtiff(benchmark::State& state, const BenchPage* page) {
    quiet();
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(page->path.c_str(), "r");
        // The vector lives outside the loop, so it allocates in the first iteration only and is
        // reused after that. It has room for a full strip, which also covers a shorter last one.
        buffer.resize(size_t(TIFFStripSize(tif)));
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            TIFFReadEncodedStrip(tif, s, buffer.data(), tmsize_t(buffer.size()));
        }
        TIFFClose(tif);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page->pixels.bits.size()));
}

void encodeOurs(benchmark::State& state, const BenchPage* page) {
    const int32_t mode = modeOf(*page);
    for (auto _ : state) {
        // A new host for each save, so nothing is carried over between iterations; making it is
        // part of the time.
        SaveHost host;
        const SaveRun run = savePage(host, page->pixels, mode, false, 0, 0);
        if (run.result != 1) state.SkipWithError("faxSave failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page->pixels.bits.size()));
}

// Times all of writeLibtiff: creating the file, setting the fields, coding the strip and closing.
// The fixed name makes each iteration overwrite the same file, whichever page is coded.
void encodeLibtiff(benchmark::State& state, const BenchPage* page) {
    for (auto _ : state) {
        writeLibtiff(page->pixels, "encode", page->compression, page->t4Options);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page->pixels.bits.size()));
}

// Runs while static variables are initialised, so the benchmarks are registered before main
// starts. The pages are therefore written and decoded at start-up, outside any timing.
const bool registered = [] {
    for (const BenchPage& page : pages()) {
        benchmark::RegisterBenchmark(("Decode/" + page.name + "/Ours").c_str(), decodeOurs, &page);
        benchmark::RegisterBenchmark(("Decode/" + page.name + "/Libtiff").c_str(), decodeLibtiff, &page);
        // writeLibtiff stores photometric 0 in the default fill order whatever the page had, so
        // only pages that already are that way are coded again.
        if (page.fillOrder == 1 && page.photometric == 0) {
            benchmark::RegisterBenchmark(("Encode/" + page.name + "/Ours").c_str(), encodeOurs, &page);
            benchmark::RegisterBenchmark(("Encode/" + page.name + "/Libtiff").c_str(), encodeLibtiff, &page);
        }
    }
    return true;
}();

}  // namespace

// The names serve the library's own filter option: --benchmark_filter=Decode/letter_g4 runs the
// Ours and Libtiff lines of that page only.
BENCHMARK_MAIN();
