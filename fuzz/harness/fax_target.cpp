// The fax codec target: faxLoad of a page whose mode, options, size and strip or tile layout the
// first eight bytes choose, coded by the rest of the input cut into its strips or tiles.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "load_host.h"
#include "pxtif/fax.h"
#include "pxtif/kernel.h"
#include "targets.h"

namespace fuzzharness {
namespace {

constexpr int32_t lead = 8;  // the data starts here, so that no offset is the table's 0 end
constexpr size_t mostPieces = 64;

}  // namespace

int runFax(const uint8_t* data, size_t size) {
    OptionBytes options(data, size);
    const uint32_t modeByte = options.byte();
    const uint32_t widthWord = options.word();
    const uint32_t heightWord = options.word();
    const uint32_t layout = options.byte();
    const uint32_t tileByte = options.byte();
    const uint32_t extra = options.byte();

    FaxPageInfo page{};
    page.faxMode = faxModeGroup3OneD + static_cast<int32_t>(modeByte % 3);
    page.faxOptions = (modeByte >> 2) & (faxTopDownRows | faxNotWhiteIsZero | faxReversedBits);
    // Mostly narrow pages; the top bit opens the codec's whole width.
    page.width = (modeByte & 0x80) ? std::max<int32_t>(1, static_cast<int32_t>(widthWord))
                                   : 1 + static_cast<int32_t>(widthWord & 0x7FF);
    // Mostly short pages; the top bit of the height allows 1024 rows.
    page.height = 1 + static_cast<int32_t>(heightWord & ((heightWord & 0x8000) ? 0x3FF : 0x3F));
    if (page.width > 8192) page.height = std::min(page.height, 64);
    page.one = 1;

    // Strips (or tiles) of rowsPerStrip rows; tiles are narrower than the page.
    const bool tiled = (layout & 0x80) != 0;
    // At most 64 tiles across, so that a page costs the fuzzer no more than a few rows of tile calls each.
    const int32_t narrowest = (page.width + 63) / 64;
    const int32_t rowWidth =
        tiled ? std::max(narrowest, 1 + static_cast<int32_t>(tileByte) * ((layout & 0x40) ? 16 : 1)) : page.width;
    const int32_t bands = 1 + static_cast<int32_t>(layout & 7);
    const int32_t rowsPerStrip = (layout & 8) ? 0 : (page.height + bands - 1) / bands;
    const int64_t across = tiled ? (int64_t{page.width} + rowWidth - 1) / rowWidth : 1;
    const size_t pieces = static_cast<size_t>(std::min<int64_t>(across * bands, mostPieces));

    std::vector<uint8_t> file(lead, 0);
    file.insert(file.end(), options.rest(), options.rest() + options.restSize());
    const std::string name = memoryName("fax", "strips.bin");
    krnTestMemoryFile(name.c_str(), file.data(), static_cast<int32_t>(file.size()));

    const size_t coded = options.restSize();
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> counts;
    for (size_t i = 0; i < pieces; ++i) {
        offsets.push_back(static_cast<uint32_t>(lead + i * coded / pieces));
        counts.push_back(static_cast<uint32_t>((i + 1) * coded / pieces - i * coded / pieces) +
                         ((extra & 1) ? 64u : 0u));  // a count past the end of the file
    }
    offsets.push_back(0);
    counts.push_back(0);
    const FaxStripInfo strips{rowWidth, rowsPerStrip, offsets.data(), counts.data()};

    HostBitmap bitmap{};
    const int32_t bitmapWidth = (extra & 2) ? page.width / 2 + 1 : page.width;
    krnInitBitmap(&bitmap, bitmapWidth, page.height, 1);
    page.width = bitmapWidth;

    AccountedRun run("fuzz_fax", faultFromTail(data, size));
    const int32_t handle = krnOpen(name.c_str(), krnOpenForReading, krnModeRead);
    if (handle < 0) return 0;
    LoadHost host;
    host.stopAfterRows = (extra & 4) ? static_cast<int32_t>(extra >> 3) + 1 : 0;
    LoadBlock request{};
    request.bitmap = &bitmap;
    request.rowCallback = hostTakesRows;
    request.userData = reinterpret_cast<uintptr_t>(&host);
    faxLoad(&request, handle, &page, &strips, &bitmap, hostTakesRows, 1, request.userData);
    krnClose(handle);
    return 0;
}

}  // namespace fuzzharness
