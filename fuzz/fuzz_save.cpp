// Fuzz target for appending: every input is taken as an existing file, a small page is appended
// behind its last directory, and the result is described once more. Walking, linking and patching a
// hostile file must end cleanly; any crash, sanitizer report, leaked block or open handle is a find.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

namespace {

constexpr int32_t width = 9;
constexpr int32_t height = 3;

struct Host {
    HostBitmap source{};
    HostBitmap work{};
    uint8_t* rowBuffer = nullptr;
};

int32_t prepare(HostBitmap*, HostBitmap** workBitmap, int32_t bits, uint32_t*, uint8_t** rowBuffer, int32_t,
                uintptr_t userData, uintptr_t, uintptr_t* releaseToken) {
    auto* host = reinterpret_cast<Host*>(userData);
    host->work = host->source;
    host->work.bitsPerPixel = bits;
    host->work.bytesPerLine = (width * bits + 31) / 32 * 4;
    // The row buffer comes from the kernel: a Modified Huffman save hands it back with krnFree.
    host->rowBuffer = static_cast<uint8_t*>(krnAlloc(host->work.bytesPerLine));
    if (host->rowBuffer == nullptr) return -1;
    *workBitmap = &host->work;
    *rowBuffer = host->rowBuffer;
    *releaseToken = userData;
    return 1;
}

int32_t getRow(HostBitmap*, HostBitmap* workBitmap, uint8_t* rowBuffer, int32_t rowIndex, int32_t, uint32_t,
               uintptr_t, uintptr_t) {
    std::memset(rowBuffer, 0x35 * (rowIndex + 1), static_cast<size_t>(workBitmap->bytesPerLine));
    return 1;
}

int32_t release(HostBitmap*, HostBitmap** workBitmap, uint32_t*, uint8_t** rowBuffer, uintptr_t*) {
    krnFree(*rowBuffer);
    *rowBuffer = nullptr;
    *workBitmap = nullptr;
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::inputPath("save", ".tif");
    if (size < 1) return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    const KrnAccount before = krnTestAccount();

    // The first byte picks the way of writing: uncompressed, LZW, Modified Huffman, the three fax codings.
    static constexpr int32_t formats[] = {1, 17, 25, 27, 28, 29};
    const int32_t format = formats[data[0] % 6];
    Host host;
    host.source.width = width;
    host.source.height = height;
    host.source.bitsPerPixel = format == 1 || format == 17 ? 8 : 1;
    host.source.bytesPerLine = (width * host.source.bitsPerPixel + 31) / 32 * 4;
    for (int32_t i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(host.source.bitsPerPixel == 1 ? (i == 0 ? 0 : 255) : i);
        host.source.palette[i] = PxRgbQuad{level, level, level, 0};
    }
    SaveBlock request{};
    request.fileName = path.c_str();
    request.bitmap = &host.source;
    request.bitsPerPixel = host.source.bitsPerPixel;
    request.formatCode = format;
    request.flags = saveFlagAppend;
    request.userData = reinterpret_cast<uintptr_t>(&host);
    request.pageNumber = 2;
    request.prepareCallback = prepare;
    request.releaseCallback = release;
    request.getRowCallback = getRow;
    fltSave(&request);

    const int32_t handle = krnOpen(path.c_str(), krnOpenForReading, krnModeRead);
    if (handle >= 0) {
        ImageInfo info{};
        InfoBlock query{};
        query.fileHandle = handle;
        query.info = &info;
        query.pageNumber = INT32_MAX;
        fltInfo(&query);
        krnClose(handle);
    }

    fuzzsupport::checkAccount(before, "fuzz_save");
    return 0;
}
