#include "tiff/out_of_line_values.h"

#include "checked_math.h"
#include "pxtif/kernel.h"

namespace pxtif {

int32_t seekToValues(int32_t handle, uint32_t offset, int64_t bytes, int32_t fileSize) {
    if (!pxcommon::spanInFile(offset, bytes, fileSize)) return 0;
    // Within the file means within the signed 32-bit range of the kernel's offsets.
    const auto at = static_cast<int32_t>(offset);
    return krnSeek(handle, at, krnSeekSet) == at ? 1 : 0;
}

int32_t readValuesAt(int32_t handle, uint32_t offset, void* buffer, int32_t bytes, int32_t fileSize) {
    if (!seekToValues(handle, offset, bytes, fileSize)) return 0;
    return krnRead(handle, buffer, bytes) == bytes ? 1 : 0;
}

}  // namespace pxtif
