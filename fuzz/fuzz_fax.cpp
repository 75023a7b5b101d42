// Fuzz target for the fax codec's decoder: the input is one strip of coded data behind a six-byte
// head that picks the mode, the options and the page size. Any crash, sanitizer report, leaked block
// or open handle is a find.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "pxtif/fax.h"
#include "pxtif/kernel.h"

namespace {

constexpr size_t headBytes = 6;
constexpr int32_t lead = 8;  // the strip starts here, so that its offset is never the table's 0 end

int32_t touchRows(HostBitmap* bitmap, uint8_t* rows, int32_t rowCount, uintptr_t userData) {
    // Read every byte handed over, so that a short row buffer shows.
    auto* sum = reinterpret_cast<uint32_t*>(userData);
    const int64_t bytes = rowCount == 1 ? (bitmap->width + 7) / 8 : int64_t{rowCount} * bitmap->bytesPerLine;
    for (int64_t i = 0; i < bytes; ++i) *sum += rows[i];
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::inputPath("fax", ".bin");
    if (size < headBytes) return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    const uint8_t zeros[lead] = {};
    std::fwrite(zeros, 1, lead, file);
    std::fwrite(data + headBytes, 1, size - headBytes, file);
    std::fclose(file);
    const KrnAccount before = krnTestAccount();

    FaxPageInfo page{};
    page.faxMode = faxModeGroup3OneD + data[0] % 3;
    page.width = 1 + (data[1] | (data[2] & 0x07) << 8);  // 1 to 2048
    page.height = 1 + (data[3] | (data[4] & 0x03) << 8);  // 1 to 1024
    page.one = 1;
    page.faxOptions = data[5] & (faxTopDownRows | faxNotWhiteIsZero | faxReversedBits);
    // Bits 4 to 7 of the options byte: the strip's rows (0: the page's height) and a narrower bitmap.
    const int32_t rowsPerStrip = (data[5] >> 4 & 3) == 0 ? 0 : page.height / (data[5] >> 4 & 3);
    const int32_t bitmapWidth = (data[5] & 0x40) ? page.width / 2 + 1 : page.width;

    const uint32_t offsets[] = {lead, 0};
    const uint32_t counts[] = {static_cast<uint32_t>(size - headBytes) + ((data[5] & 0x80) ? 64u : 0u), 0};
    const FaxStripInfo strips{page.width, rowsPerStrip, offsets, counts};
    HostBitmap bitmap{};
    bitmap.width = bitmapWidth;
    bitmap.height = page.height;
    bitmap.bitsPerPixel = 1;
    bitmap.bytesPerLine = (bitmapWidth + 31) / 32 * 4;
    page.width = bitmapWidth;

    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    if (handle < 0) return 0;
    uint32_t sum = 0;
    LoadBlock request{};
    request.bitmap = &bitmap;
    request.rowCallback = touchRows;
    request.userData = reinterpret_cast<uintptr_t>(&sum);
    faxLoad(&request, handle, &page, &strips, &bitmap, touchRows, 1, request.userData);
    krnClose(handle);

    fuzzsupport::checkAccount(before, "fuzz_fax");
    return 0;
}
