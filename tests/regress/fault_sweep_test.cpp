// The fault sweep: a page of every reader through fltInfo, fltLoad and fltComment, and every way of
// fltSave, fresh and appended. A run without faults counts the kernel calls of each kind; then each
// call in turn fails once, fails from then on, and (reads and writes) comes short. Every run must
// end in the clean run's result or a failure code, give back every block and handle, call the
// save's releaseCallback exactly once when prepareCallback ran, never report success with another
// description, text, bitmap or saved page than the clean run (a load's rows may differ only where
// a read or seek of image data failed: see runSweep), and never harm the pages an append found in
// the file.
//
// Each run starts on a thread without its stream context, whose DllMain thread attach (and, when
// that is refused, the first use) asks krnAllocEx again: allocEx is in the plan like every other
// call.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pxtif/filter.h"
#include "pxtif/testing/kernel_testing.h"
#include "support/test_host.h"
#include "support/page_inputs.h"
#include "support/test_host.h"

namespace {

using namespace pageinputs;

constexpr int kindCount = int(KrnCall::count);

struct Fault {
    KrnCall kind;
    int32_t nth;
    bool fromThenOn;
    int32_t shortTo;  // -1: the call fails; else the read or write moves at most this many bytes
};

std::string describe(const Fault& f) {
    static const char* names[] = {"alloc", "read", "write", "seek", "open", "allocEx"};
    return std::string(names[int(f.kind)]) + " #" + std::to_string(f.nth) + (f.fromThenOn ? " on" : " once") +
           (f.shortTo >= 0 ? " short to " + std::to_string(f.shortTo) : "");
}

// Every call index up to dense; past that a stride that reaches about dense more, and the last
// call, so that a page of many strips or a file of many pages keeps the sweep quick in every build:
// each of those calls takes the same way as its neighbours.
std::vector<int32_t> sweptIndices(int32_t count, int32_t dense) {
    std::vector<int32_t> indices;
    for (int32_t n = 1; n <= count && n <= dense; ++n) indices.push_back(n);
    if (count > dense) {
        const int32_t stride = std::max<int32_t>(1, (count - dense) / dense);
        for (int32_t n = dense + stride; n < count; n += stride) indices.push_back(n);
        indices.push_back(count);
    }
    return indices;
}

// Each swept call fails once and from then on; a read or write also comes short once (to nothing
// and to one byte) and from then on. onceOnly keeps a call failing once and coming short once.
std::vector<Fault> faultsFor(const int32_t (&calls)[kindCount], int32_t dense, bool onceOnly) {
    std::vector<Fault> faults;
    for (int k = 0; k < kindCount; ++k) {
        const KrnCall kind = KrnCall(k);
        const bool transfers = kind == KrnCall::read || kind == KrnCall::write;
        for (int32_t nth : sweptIndices(calls[k], dense)) {
            faults.push_back({kind, nth, false, -1});
            if (transfers) faults.push_back({kind, nth, false, 1});
            if (onceOnly) continue;
            faults.push_back({kind, nth, true, -1});
            if (transfers) {
                faults.push_back({kind, nth, false, 0});
                faults.push_back({kind, nth, true, 1});
            }
        }
    }
    return faults;
}

// What a run gave: its result, what it reported (rows, text, the description), and for loads the
// shape of what it handed over (bitmap, palette, the number and length of the rows).
struct Outcome {
    int32_t result = 0;
    Bytes reported;
    Bytes shape;
    int32_t prepares = 0;
    int32_t releases = 0;
};

struct Sweep {
    std::string name{};
    std::function<Outcome()> run{};
    std::set<int32_t> failureCodes{};
    bool imageDataFaultsTolerated = false;  // loads: see runSweep
    std::vector<Outcome> earlierPages{};    // the clean answers for the pages before the one asked for
    int32_t denseCalls = 64;                // see sweptIndices
    bool onceOnly = false;                  // see faultsFor
    // Checks after each run, with the plan cleared (old pages of an append).
    std::function<void(const Outcome&)> after{};
};

// Starts the run as a thread that has just attached: its context is released and DllMain's thread
// attach asks for a new one under the plan.
void attachUnderPlan(const Fault* fault) {
    DllMain(nullptr, DLL_THREAD_DETACH, nullptr);
    krnTestReset();
    if (fault != nullptr) {
        if (fault->shortTo >= 0)
            krnTestShortTransfer(fault->kind, fault->nth, fault->shortTo, fault->fromThenOn);
        else
            krnTestFailCall(fault->kind, fault->nth, fault->fromThenOn);
    }
    DllMain(nullptr, DLL_THREAD_ATTACH, nullptr);
}

std::string firstDifference(const Bytes& a, const Bytes& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return ": " + std::to_string(a.size()) + " bytes against " + std::to_string(b.size()) + ", first difference at " +
           std::to_string(i);
}

// Whether the run answers as the clean run did: the same result, bitmap and number of rows, and
// unless rowsMayDiffer the same rows, text or description.
bool answersAs(const Outcome& run, const Outcome& clean, bool rowsMayDiffer) {
    return run.result == clean.result && run.shape == clean.shape && (rowsMayDiffer || run.reported == clean.reported);
}

// The number of faulted runs. With accountOnly, a run need only give back what it obtained (the
// clean run may fail, and any result goes).
size_t runSweep(const Sweep& sweep, bool accountOnly = false) {
    SCOPED_TRACE(sweep.name);
    attachUnderPlan(nullptr);
    const KrnAccount start = krnTestAccount();
    const Outcome clean = sweep.run();
    int32_t calls[kindCount];
    for (int k = 0; k < kindCount; ++k) calls[k] = krnTestCallCount(KrnCall(k));
    krnTestReset();
    const std::vector<Fault> faults = faultsFor(calls, sweep.denseCalls, sweep.onceOnly);
    if (!accountOnly && clean.result < 1) {
        ADD_FAILURE() << "clean run: " << clean.result;
        return 0;
    }
    std::printf("  %s: calls alloc %d read %d write %d seek %d open %d allocEx %d; %zu runs\n", sweep.name.c_str(),
                calls[0], calls[1], calls[2], calls[3], calls[4], calls[5], faults.size());
    for (const Fault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        const KrnAccount before = krnTestAccount();
        attachUnderPlan(&fault);
        const Outcome run = sweep.run();
        krnTestReset();
        const KrnAccount after = krnTestAccount();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "blocks left allocated";
        EXPECT_EQ(after.openHandles, before.openHandles) << "a file left open";
        EXPECT_EQ(after.badCloses, before.badCloses) << "a handle closed twice";
        if (accountOnly) {
            if (::testing::Test::HasFailure()) return 0;
            continue;
        }
        if (run.result == clean.result) {
            // A read or seek of image data that fails or comes short is no error: the readers hand
            // over every row as far as the data reached, and the rest as the buffers held it
            // (what truncated files and the hosts that load them rely on). And a read or seek of
            // the chain that fails ends the chain where the walk stands, so that an earlier page
            // is described or loaded (fltInfo says which in describedPage). Any other fault that
            // still ends in success must change nothing.
            const bool readOrSeek = fault.kind == KrnCall::read || fault.kind == KrnCall::seek;
            const bool rowsMayDiffer = sweep.imageDataFaultsTolerated && readOrSeek;
            bool answered = answersAs(run, clean, rowsMayDiffer);
            for (const Outcome& earlier : sweep.earlierPages)
                answered = answered || (readOrSeek && answersAs(run, earlier, rowsMayDiffer));
            EXPECT_TRUE(answered) << "the clean run's result with other data: shape"
                                  << firstDifference(run.shape, clean.shape) << "; reported"
                                  << firstDifference(run.reported, clean.reported);
        } else {
            EXPECT_TRUE(sweep.failureCodes.count(run.result)) << "result " << run.result;
        }
        EXPECT_LE(run.prepares, 1);
        EXPECT_EQ(run.releases, run.prepares > 0 ? 1 : run.releases) << "releaseCallback after prepareCallback";
        EXPECT_LE(run.releases, 1) << "releaseCallback more than once";
        if (sweep.after) sweep.after(run);
        if (::testing::Test::HasFailure()) return 0;  // one fault's report, not a thousand
    }
    EXPECT_EQ(krnTestAccount().liveBlocks, start.liveBlocks);
    return faults.size();
}

// ---------------------------------------------------------------------------------------------------
// Loads, queries and comments

struct Input {
    const char* name;
    std::function<Bytes()> file;
    int32_t depths[2];  // the page's own depth, and another the filter gives
    int32_t page = 1;   // the page asked for
};

const std::set<int32_t> loadFailures{pxNoMemory, pxSeekFailed, pxShortRead, pxCannotOpen, pxBadHeader};

Bytes flatten(const testhost::Loaded& loaded) {
    Bytes out;
    for (const auto& row : loaded.image.rows) out.insert(out.end(), row.begin(), row.end());
    return out;
}

// The bitmap as the load set it up (its palette included) and the length of every row handed over.
Bytes shapeOf(const testhost::Loaded& loaded) {
    const auto* bitmap = reinterpret_cast<const uint8_t*>(&loaded.bitmap);
    Bytes out(bitmap, bitmap + sizeof loaded.bitmap);
    for (const auto& row : loaded.image.rows) {
        const auto length = uint32_t(row.size());
        out.insert(out.end(), {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16)});
    }
    return out;
}

Outcome loadOutcome(const std::string& name, int32_t page, int32_t bits) {
    const testhost::Loaded loaded = testhost::loadFile(name, page, bits);
    if (loaded.result != 1) return {loaded.result, {}, {}};
    return {loaded.result, flatten(loaded), shapeOf(loaded)};
}

Outcome infoOutcome(const std::string& name, int32_t page) {
    // The host opens the file under the same plan: when its open fails, fltInfo meets a handle that
    // is not open.
    ImageInfo info{};
    InfoBlock request{};
    request.info = &info;
    request.pageNumber = page;
    request.fileHandle = krnOpen(name.c_str(), krnOpenForReading, krnModeRead);
    const int32_t result = fltInfo(&request);
    krnClose(request.fileHandle);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    return {result, result == 1 ? Bytes(bytes, bytes + sizeof info) : Bytes{}, {}};
}

int32_t PXTIF_CALL tiffFormat(const char*, int32_t* formatCode) {
    *formatCode = tiffFormatCode;
    return 1;
}

Outcome commentOutcome(const std::string& name, int32_t page, bool withBuffer, int32_t kind = 0) {
    char text[64];
    std::memset(text, '#', sizeof text);
    CommentBlock request;
    std::memset(&request, 0, sizeof request);
    request.fileName = name.c_str();
    request.kind = kind;
    request.textBuffer = withBuffer ? text : nullptr;
    request.textBufferSize = withBuffer ? sizeof text : 0;
    request.formatQuery = tiffFormat;
    request.pageNumber = page;
    const int32_t result = fltComment(&request);
    return {result, withBuffer && result > 0 ? Bytes(text, text + sizeof text) : Bytes{}, {}};
}

// A page of width x height at bits per sample and samples, its data given as strips, with texts.
TiffBuilder& page(TiffBuilder& b, uint32_t width, uint32_t height, uint32_t bits, uint32_t samples,
                  uint32_t compression, uint32_t photometric) {
    b.page().image(width, height, bits, samples).shorts(259, {compression}).shorts(262, {photometric});
    b.ascii(315, "Ada").ascii(270, "swept page");
    return b;
}

Bytes strippedPage(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples, uint32_t compression,
                   uint32_t photometric, uint32_t rowsPerStrip, const std::vector<Bytes>& strips, char order = 'I') {
    TiffBuilder b(order);
    page(b, width, height, bits, samples, compression, photometric).shorts(278, {rowsPerStrip}).strips(strips);
    return b.bytes();
}

Bytes tiledPage(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples, uint32_t compression,
                uint32_t photometric, uint32_t tileWidth, uint32_t tileLength, const std::vector<Bytes>& tiles) {
    TiffBuilder b;
    page(b, width, height, bits, samples, compression, photometric).shorts(322, {tileWidth}).shorts(323, {tileLength});
    b.strips(tiles);
    return b.bytes();
}

constexpr uint32_t W = 40;  // pixels; tiles of 16 leave a partial tile at the right
constexpr uint32_t H = 20;  // rows; strips of 8 leave a short last strip

Bytes lzw(const Rows& rows) { return codedStrip(rows, saveFormatLzw); }
Bytes group4(const Rows& rows) { return codedStrip(rows, saveFormatGroup4); }

// The planes of chunky rows of count samples of a byte, each as rows of its own.
std::vector<Rows> planesOf(const Rows& rows, size_t count = 3) {
    std::vector<Rows> planes(count, Rows(rows.size(), std::vector<uint8_t>(rows[0].size() / count)));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[0].size(); ++x) planes[x % count][y][x / count] = rows[y][x];
    return planes;
}

// The ReferenceBlackWhite of studio-range YCbCr, six rationals out of line.
Bytes studioRange(const TiffBuilder& b) {
    Bytes values;
    for (uint32_t v : {16u, 235u, 128u, 240u, 128u, 240u}) {
        for (const Bytes& part : {b.u32(v), b.u32(1)}) values.insert(values.end(), part.begin(), part.end());
    }
    return values;
}

Bytes faxPage(int32_t formatCode, uint32_t saveOptions) {
    return savedFile(bilevelRows(int32_t(W) * 2, int32_t(H), 3), int32_t(W) * 2, 1, formatCode, saveOptions,
                     "fax_input.tif");
}

const Input inputs[] = {
    {"RgbStrips",
     [] { return strippedPage(W, H, 8, 3, 1, 2, 8, coded(patternRows(H, W * 3, 1), 8, plain)); },
     {24, 32}},
    {"RgbStripsBigEndian",
     [] { return strippedPage(W, H, 8, 3, 1, 2, 8, coded(patternRows(H, W * 3, 1), 8, plain), 'M'); },
     {24, 8}},
    {"GreyStrips", [] { return strippedPage(W, H, 8, 1, 1, 1, 8, coded(patternRows(H, W, 2), 8, plain)); }, {8, 24}},
    {"Palette",
     [] {
         TiffBuilder b;
         std::vector<uint32_t> map(768);
         for (size_t i = 0; i < map.size(); ++i) map[i] = uint32_t(i * 331 % 65536);
         page(b, W, H, 8, 1, 1, 3).shorts(320, map).shorts(278, {8}).strips(coded(patternRows(H, W, 3), 8, plain));
         return b.bytes();
     },
     {8, 24}},
    {"Palette4",
     [] {
         TiffBuilder b;
         std::vector<uint32_t> map(48);
         for (size_t i = 0; i < map.size(); ++i) map[i] = uint32_t(i * 4099 % 65536);
         page(b, W, H, 4, 1, 1, 3).shorts(320, map).shorts(278, {8}).strips(coded(patternRows(H, W / 2, 26), 8, plain));
         return b.bytes();
     },
     {4, 8}},
    {"Rgba",
     [] {
         TiffBuilder b;
         page(b, W, H, 8, 4, 1, 2).shorts(338, {2}).shorts(278, {8}).strips(coded(patternRows(H, W * 4, 27), 8, plain));
         return b.bytes();
     },
     {32, 24}},
    {"Bilevel", [] { return strippedPage(W, H, 1, 1, 1, 0, 8, coded(bilevelRows(W, H, 1), 8, plain)); }, {1, 8}},
    {"PlanarRgb",
     [] {
         TiffBuilder b;
         std::vector<Bytes> strips;
         for (const Rows& plane : planesOf(patternRows(H, W * 3, 4))) {
             for (Bytes& s : coded(plane, 8, plain)) strips.push_back(s);
         }
         page(b, W, H, 8, 3, 1, 2).shorts(284, {2}).shorts(278, {8}).strips(strips);
         return b.bytes();
     },
     {24, 32}},
    {"Cmyk", [] { return strippedPage(W, H, 8, 4, 1, 5, 8, coded(patternRows(H, W * 4, 5), 8, plain)); }, {32, 24}},
    {"Grey12",
     [] { return strippedPage(W, H, 12, 1, 1, 1, 8, coded(patternRows(H, W * 3 / 2, 6), 8, plain)); },
     {8, 24}},
    {"Rgb555", [] { return strippedPage(W, H, 5, 3, 1, 2, 8, coded(patternRows(H, W * 2, 7), 8, plain)); }, {16, 24}},
    {"GreyTiles",
     [] { return tiledPage(W, H, 8, 1, 1, 1, 16, 16, codedTiles(patternRows(H, W, 8), 16, 16, plain)); },
     {8, 24}},
    {"PackBitsStrips",
     [] { return strippedPage(W, H, 8, 1, 32773, 1, 8, coded(patternRows(H, W, 9), 8, packBits)); },
     {8, 24}},
    {"PackBitsRgbOneStrip",
     [] { return strippedPage(W, H, 8, 3, 32773, 2, H, {packBits(patternRows(H, W * 3, 10))}); },
     {24, 32}},
    {"PackBitsBilevel",
     [] { return strippedPage(W * 2, H, 1, 1, 32773, 0, 8, coded(bilevelRows(W * 2, H, 6), 8, packBits)); },
     {1, 8}},
    {"ModifiedHuffmanStrips", [] { return faxPage(saveFormatModifiedHuffman, 0); }, {1, 8}},
    {"ModifiedHuffmanFillOrder2",
     [] { return faxPage(saveFormatModifiedHuffman, saveOptionFillOrderReversed); },
     {1, 8}},
    {"ModifiedHuffmanOneStrip",
     [] {
         const Bytes strip = codedStrip(bilevelRows(int32_t(W) * 2, int32_t(H), 3), saveFormatModifiedHuffman);
         return strippedPage(W * 2, H, 1, 1, 2, 0, H, {strip});
     },
     {1, 8}},
    {"Group3OneD", [] { return faxPage(saveFormatGroup3OneD, 0); }, {1, 8}},
    {"Group3TwoD", [] { return faxPage(saveFormatGroup3TwoD, 0); }, {1, 8}},
    {"Group3TwoDFillOrder2", [] { return faxPage(saveFormatGroup3TwoD, saveOptionFillOrderReversed); }, {1, 8}},
    {"Group4", [] { return faxPage(saveFormatGroup4, 0); }, {1, 8}},
    {"Group4FillOrder2", [] { return faxPage(saveFormatGroup4, saveOptionFillOrderReversed); }, {1, 8}},
    {"Group4Strips",
     [] { return strippedPage(W * 2, H, 1, 1, 4, 0, 8, coded(bilevelRows(W * 2, H, 4), 8, group4)); },
     {1, 8}},
    {"Group4Tiles",
     [] {
         // Tiles of 32 x 16: the right column of tiles runs past the page.
         return tiledPage(W * 2, H, 1, 1, 4, 0, 32, 16, codedTiles(bilevelRows(W * 2, H, 5), 4, 16, group4));
     },
     {1, 8}},
    {"LzwOneStrip", [] { return strippedPage(W, H, 8, 1, 5, 1, H, {lzw(patternRows(H, W, 11))}); }, {8, 24}},
    {"LzwRgbStrips",
     [] { return strippedPage(W, H, 8, 3, 5, 2, 8, coded(patternRows(H, W * 3, 12), 8, lzw)); },
     {24, 32}},
    {"LzwPredictor",
     [] {
         TiffBuilder b;
         page(b, W, H, 8, 3, 5, 2).shorts(317, {2}).shorts(278, {8}).strips(coded(patternRows(H, W * 3, 13), 8, lzw));
         return b.bytes();
     },
     {24, 32}},
    {"LzwPredictorOneStrip",
     [] {
         TiffBuilder b;
         page(b, W, H, 8, 1, 5, 1).shorts(317, {2}).strips({lzw(patternRows(H, W, 14))});
         return b.bytes();
     },
     {8, 24}},
    {"LzwCmyk", [] { return strippedPage(W, H, 8, 4, 5, 5, 8, coded(patternRows(H, W * 4, 28), 8, lzw)); }, {32, 24}},
    {"LzwBilevel", [] { return strippedPage(W * 2, H, 1, 1, 5, 0, H, {lzw(bilevelRows(W * 2, H, 7))}); }, {1, 8}},
    {"LzwRgbTiles",
     [] { return tiledPage(W, H, 8, 3, 5, 2, 16, 16, codedTiles(patternRows(H, W * 3, 29), 48, 16, lzw)); },
     {24, 32}},
    {"LzwTiles",
     [] { return tiledPage(W, H, 8, 1, 5, 1, 16, 16, codedTiles(patternRows(H, W, 15), 16, 16, lzw)); },
     {8, 24}},
    // Strips larger than every read-ahead buffer, and more strips than one block holds the ends of,
    // so that faults meet the refills.
    {"GreyManyShortStrips",
     [] { return strippedPage(W, 80, 8, 1, 1, 1, 2, coded(patternRows(80, W, 17), 2, plain)); },
     {8, 24}},
    {"GreyLargeOneStrip",
     [] { return strippedPage(400, 200, 8, 1, 1, 1, 200, {plain(noiseRows(200, 400, 18))}); },
     {8, 24}},
    {"PackBitsLargeOneStrip",
     [] { return strippedPage(400, 200, 8, 1, 32773, 1, 200, {packBits(noiseRows(200, 400, 19))}); },
     {8, 24}},
    {"ModifiedHuffmanLargeOneStrip",
     [] {
         return strippedPage(800, 200, 1, 1, 2, 0, 200,
                             {codedStrip(noiseRows(200, 100, 20), saveFormatModifiedHuffman)});
     },
     {1, 8}},
    {"Group4LargeStrip",
     [] { return strippedPage(800, 300, 1, 1, 4, 0, 300, {group4(noiseRows(300, 100, 21))}); },
     {1, 8}},
    {"LzwLargeOneStrip",
     [] { return strippedPage(400, 400, 8, 1, 5, 1, 400, {lzw(noiseRows(400, 400, 22))}); },
     {8, 24}},
    {"LzwLargeStrips",
     [] { return strippedPage(400, 400, 8, 1, 5, 1, 200, coded(noiseRows(400, 400, 23), 200, lzw)); },
     {8, 24}},
    // The last page of a chain of three whose directories lie further apart than the walk reads
    // ahead, so that the walk reads and seeks at every step.
    {"ThirdOfThreePages",
     [] {
         TiffBuilder b('M');
         page(b, 200, 100, 8, 1, 1, 1).shorts(278, {50}).strips(coded(patternRows(100, 200, 24), 50, plain));
         page(b, 800, 200, 1, 1, 1, 0).ascii(315, "Bo").strips({plain(bilevelRows(800, 200, 3))});
         page(b, W, H, 8, 3, 5, 2).ascii(315, "Cy").shorts(278, {8}).strips(coded(patternRows(H, W * 3, 25), 8, lzw));
         return b.bytes();
     },
     {24, 32},
     3},
    // Samples shown another way than stored: reduced, widened, converted, turned around.
    {"Rgb16Strips",
     [] { return strippedPage(W, H, 16, 3, 1, 2, 8, coded(patternRows(H, W * 6, 30), 8, plain), 'M'); },
     {24, 32}},
    {"Cmyk16PackBits",
     [] { return strippedPage(W, H, 16, 4, 32773, 5, 8, coded(patternRows(H, W * 8, 31), 8, packBits)); },
     {32, 24}},
    {"GreyAlphaPlanarPackBits",
     [] {
         TiffBuilder b;
         std::vector<Bytes> strips;
         for (const Rows& plane : planesOf(patternRows(H, W * 2, 32), 2)) {
             for (Bytes& s : coded(plane, 8, packBits)) strips.push_back(s);
         }
         page(b, W, H, 8, 2, 32773, 1).shorts(284, {2}).shorts(338, {1}).shorts(278, {8}).strips(strips);
         return b.bytes();
     },
     {32, 24}},
    {"Grey2FillOrder2",
     [] {
         TiffBuilder b;
         page(b, W, H, 2, 1, 1, 0).shorts(266, {2}).shorts(278, {8}).strips(coded(patternRows(H, W / 4, 33), 8, plain));
         return b.bytes();
     },
     {4, 8}},
    {"YCbCrStudioRange",
     [] {
         TiffBuilder b;
         page(b, W, H, 8, 3, 1, 6).shorts(530, {1, 1}).shorts(278, {8});
         b.outOfLine(532, testsupport::tRational, 6, studioRange(b)).strips(coded(patternRows(H, W * 3, 34), 8, plain));
         return b.bytes();
     },
     {24, 32}},
    {"LzwPlanar",
     [] {
         TiffBuilder b;
         std::vector<Bytes> strips;
         for (const Rows& plane : planesOf(patternRows(H, W * 3, 16))) strips.push_back(lzw(plane));
         page(b, W, H, 8, 3, 5, 2).shorts(284, {2}).strips(strips);
         return b.bytes();
     },
     {24, 32}},
};

class LoadSweep : public ::testing::TestWithParam<Input> {};

TEST_P(LoadSweep, EveryFaultOfEveryExportEndsCleanly) {
    const Input& input = GetParam();
    const Bytes bytes = input.file();
    ASSERT_FALSE(bytes.empty());
    const std::string name = std::string("memory:") + input.name + ".tif";
    krnTestMemoryFile(name.c_str(), bytes.data(), int32_t(bytes.size()));
    // Each export's failure codes as filter.h documents them for a kernel call that fails.
    const std::set<int32_t> commentFailures{pxNotFound, pxSeekFailed, pxShortRead, pxCannotOpen};
    std::vector<Sweep> sweeps{
        {.name = "fltInfo", .run = [&] { return infoOutcome(name, input.page); }, .failureCodes = {pxNotFound}},
        {.name = "fltComment length",
         .run = [&] { return commentOutcome(name, input.page, false); },
         .failureCodes = commentFailures},
        {.name = "fltComment text",
         .run = [&] { return commentOutcome(name, input.page, true); },
         .failureCodes = commentFailures},
    };
    for (int32_t bits : input.depths) {
        sweeps.push_back({.name = "fltLoad at " + std::to_string(bits),
                          .run = [&name, &input, bits] { return loadOutcome(name, input.page, bits); },
                          .failureCodes = loadFailures,
                          .imageDataFaultsTolerated = true});
    }
    for (int32_t earlier = 1; earlier < input.page; ++earlier) {
        sweeps[0].earlierPages.push_back(infoOutcome(name, earlier));
        for (size_t i = 0; i < 2; ++i)
            sweeps[3 + i].earlierPages.push_back(loadOutcome(name, earlier, input.depths[i]));
    }
    size_t runs = 0;
    for (const Sweep& sweep : sweeps) {
        runs += runSweep(sweep);
        if (HasFailure()) break;
    }
    krnTestDropMemoryFile(name.c_str());
    std::printf("%s: %zu runs under faults\n", input.name, runs);
}

INSTANTIATE_TEST_SUITE_P(Inputs, LoadSweep, ::testing::ValuesIn(inputs),
                         [](const ::testing::TestParamInfo<Input>& info) { return std::string(info.param.name); });

// The first page of every file of the corpus, written by other software, loaded under every fault:
// the files that load are held to the rules above; the damaged ones need only give back every
// block and handle, whatever they answer.
class CorpusSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusSweep, EveryFaultOfALoadEndsCleanly) {
    if (testsupport::corpusDirectory().empty()) GTEST_SKIP() << "corpus not found";
    const std::string name = "memory:corpus.tif";
    for (const std::string& path : testsupport::corpusFiles(GetParam())) {
        SCOPED_TRACE(path);
        const Bytes bytes = testsupport::readFileBytes(path);
        krnTestMemoryFile(name.c_str(), bytes.data(), int32_t(bytes.size()));
        const auto load = [&name] { return loadOutcome(name, 1, 24); };
        attachUnderPlan(nullptr);
        const bool loads = load().result == 1;
        krnTestReset();
        // Pages of hundreds of strips or plane rows, decoded whole in every run: a few calls of each
        // kind at the start (directory, tables, buffers) and a few spread over the image data, each
        // failing or coming short once; the pages of the table above meet every fault.
        const Sweep sweep{.name = "fltLoad",
                          .run = load,
                          .failureCodes = loadFailures,
                          .imageDataFaultsTolerated = true,
                          .denseCalls = 4,
                          .onceOnly = true};
        const size_t runs = runSweep(sweep, !loads);
        krnTestDropMemoryFile(name.c_str());
        std::printf("%s: %zu runs under faults\n", path.c_str(), runs);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, CorpusSweep, ::testing::Values("real", "malformed"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The module's own attach: without memory for the attaching thread's context it is refused, and the
// loader's detach that follows a refusal leaves nothing behind; the next attach works as before.
TEST(ModuleEntrySweep, AProcessAttachWithoutMemoryIsRefusedCleanly) {
    for (const bool fromThenOn : {false, true}) {
        SCOPED_TRACE(fromThenOn ? "allocEx fails from then on" : "allocEx fails once");
        const KrnAccount before = krnTestAccount();
        DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
        krnTestReset();
        krnTestFailCall(KrnCall::allocEx, 1, fromThenOn);
        EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), 0);
        DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
        krnTestReset();
        EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), 1);
        const KrnAccount after = krnTestAccount();
        EXPECT_EQ(after.liveThreadContexts, before.liveThreadContexts);
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        const Bytes bytes = inputs[0].file();
        krnTestMemoryFile("memory:attach.tif", bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(loadOutcome("memory:attach.tif", 1, 24).result, 1);
        krnTestDropMemoryFile("memory:attach.tif");
    }
}

// ---------------------------------------------------------------------------------------------------
// Saves

// The test host's callbacks, made safe for a row buffer that the kernel could not give.
int32_t PXTIF_CALL sweptPrepare(HostBitmap* source, HostBitmap** work, int32_t bits, uint32_t* flags,
                                uint8_t** rowBuffer, int32_t one, uintptr_t userData, uintptr_t userData2,
                                uintptr_t* token) {
    const int32_t result = testhost::prepareRows(source, work, bits, flags, rowBuffer, one, userData, userData2, token);
    return *rowBuffer == nullptr ? pxNoMemory : result;
}

struct SaveWay {
    const char* name;
    int32_t bits;
    int32_t formatCode;
    uint32_t saveOptions;
    int32_t width = 37;
    int32_t height = 19;
    char appendTo = 'I';  // the file an append finds: one fltSave wrote ('I'), or a big-endian one ('M')
};

const SaveWay saveWays[] = {
    {"Uncompressed24", 24, 0, 0},
    {"Uncompressed16", 16, 0, 0, 37, 19, 'M'},
    {"Uncompressed8", 8, 0, 0, 37, 19, 'M'},
    {"Uncompressed4", 4, 0, 0},
    {"Uncompressed1", 1, 0, 0, 37, 19, 'M'},
    {"Lzw24", 24, saveFormatLzw, 0},
    {"Lzw8", 8, saveFormatLzw, 0, 37, 19, 'M'},
    {"Lzw4", 4, saveFormatLzw, 0},
    {"Lzw1", 1, saveFormatLzw, 0, 37, 19, 'M'},
    {"ModifiedHuffman", 1, saveFormatModifiedHuffman, 0, 37, 19, 'M'},
    {"Group3OneD", 1, saveFormatGroup3OneD, 0},
    {"Group3TwoD", 1, saveFormatGroup3TwoD, saveOptionFillOrderReversed, 37, 19, 'M'},
    {"Group4", 1, saveFormatGroup4, 0},
    // Pages of random pixels whose coded data passes through every output buffer several times.
    {"Uncompressed24Large", 24, 0, 0, 300, 200},
    {"Lzw24Large", 24, saveFormatLzw, 0, 160, 120},
    {"ModifiedHuffmanLarge", 1, saveFormatModifiedHuffman, 0, 1700, 100},
    {"Group4Large", 1, saveFormatGroup4, 0, 1700, 100},
};

const std::set<int32_t> saveFailures{pxNoMemory, pxSeekFailed, pxShortWrite, pxShortRead, pxCannotCreate};

// The rows of a page as the filter loads it, with its result.
Bytes pageRows(const std::string& path, int32_t pageNumber, int32_t bits) {
    const testhost::Loaded loaded = testhost::loadFile(path, pageNumber, bits);
    Bytes out = flatten(loaded);
    const Bytes shape = shapeOf(loaded);
    out.insert(out.end(), shape.begin(), shape.end());
    out.push_back(uint8_t(loaded.result));
    return out;
}

class SaveSweep : public ::testing::TestWithParam<std::tuple<SaveWay, bool>> {};

TEST_P(SaveSweep, EveryFaultEndsCleanlyAndKeepsTheFilesPages) {
    const SaveWay way = std::get<0>(GetParam());
    const bool append = std::get<1>(GetParam());
    const std::string path = testhost::savePath(std::string("swept_") + way.name + (append ? "_append.tif" : ".tif"));

    // The file an append finds: a grey page and a bilevel one, either saved by the filter (the
    // second with Group 4) or built big-endian, with strip tables out of line.
    Bytes existing;
    Bytes oldPages[2];
    if (append) {
        const std::string base = testhost::savePath("swept_base.tif");
        if (way.appendTo == 'M') {
            TiffBuilder b('M');
            b.page().image(12, 9, 8).shorts(278, {4}).strips(coded(patternRows(9, 12, 1), 4, plain));
            b.page().image(24, 7, 1).shorts(262, {0}).ascii(315, "Bo").shorts(278, {2}).strips(
                coded(bilevelRows(24, 7, 2), 2, plain));
            testsupport::writeTempFile("swept_base.tif", b.bytes());
        } else {
            testsupport::writeTempFile("swept_base.tif", savedFile(patternRows(9, 12, 1), 12, 8, 0));
            testhost::RowSource host;
            testhost::fillHostImage(&host, 24, 7, 1, 2);
            ASSERT_EQ(testhost::saveImage(&host, base, 1, saveFormatGroup4, 2).result, 1);
        }
        existing = testsupport::readFileBytes(base);
        oldPages[0] = pageRows(base, 1, 8);
        oldPages[1] = pageRows(base, 2, 1);
        ASSERT_EQ(oldPages[0].back(), 1);
        ASSERT_EQ(oldPages[1].back(), 1);
    }

    testhost::RowSource host;
    testhost::fillHostImage(&host, way.width, way.height, way.bits, 3);
    CommentTable comments{};
    comments.text[0] = "Ada";
    comments.length[0] = 3;
    comments.text[3] = "a page of the sweep";
    comments.length[3] = 19;
    const int32_t newPage = append ? 3 : 1;

    Sweep sweep;
    sweep.name = way.name;
    sweep.failureCodes = saveFailures;
    sweep.run = [&] {
        // The file as the run finds it, written past the kernel so that the plan does not see it.
        if (append)
            testsupport::writeTempFile(path.substr(path.rfind('/') + 1), existing);
        else
            std::remove(path.c_str());
        host.prepareCalls = host.releaseCalls = 0;
        host.requestedRows.clear();
        SaveBlock request = testhost::saveRequest(&host, path, way.bits, way.formatCode);
        request.prepareCallback = sweptPrepare;
        request.saveOptions = way.saveOptions;
        request.comments = &comments;
        if (append) request.flags = saveFlagAppend;
        Outcome outcome;
        outcome.result = fltSave(&request);
        outcome.prepares = host.prepareCalls;
        outcome.releases = host.releaseCalls;
        return outcome;
    };
    // The new page as it loads, with its two texts.
    const auto savedPage = [&] {
        Bytes page = pageRows(path, newPage, way.bits);
        for (const int32_t kind : {0, 3}) {
            const Outcome text = commentOutcome(path, newPage, true, kind);
            page.insert(page.end(), text.reported.begin(), text.reported.end());
        }
        return page;
    };
    // The plan is cleared in runSweep before this: read what the run left.
    Bytes cleanPage;
    sweep.after = [&](const Outcome& run) {
        if (run.result == 1) {
            EXPECT_TRUE(savedPage() == cleanPage) << "saved 1 with other rows or texts";
        }
        if (append) {
            EXPECT_TRUE(pageRows(path, 1, 8) == oldPages[0]) << "the file's first page changed";
            EXPECT_TRUE(pageRows(path, 2, 1) == oldPages[1]) << "the file's second page changed";
        }
    };
    // The page a faultless save writes, for the runs that answer 1 to be compared with.
    attachUnderPlan(nullptr);
    ASSERT_EQ(sweep.run().result, 1);
    krnTestReset();
    ASSERT_EQ(pageRows(path, newPage, way.bits).back(), 1);
    ASSERT_EQ(commentOutcome(path, newPage, false, 3).result, 19);
    cleanPage = savedPage();
    const size_t runs = runSweep(sweep);
    std::remove(path.c_str());
    std::printf("%s%s: %zu runs under faults\n", way.name, append ? " appended" : "", runs);
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveSweep, ::testing::Combine(::testing::ValuesIn(saveWays), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<SaveWay, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Appended" : "Fresh");
                         });

}  // namespace
