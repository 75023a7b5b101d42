#include "save/page_start.h"

#include "kernel_guards.h"
#include "save/directory_writer.h"

namespace pxtif {

int32_t beginPage(const SaveBlock* request, const PageDescription& page, SaveTarget* target) {
    const int32_t opened = openTarget(request, target);
    if (opened < 0) return opened;
    pxcommon::KrnFile file(opened);
    // Saved pages are always stored top row first.
    const int32_t written = writeDirectory(request, opened, page.width, page.height, page.bitsPerPixel, page.palette,
                                           page.stripCount, page.stripByteCounts, page.rowsPerStrip,
                                           page.compression, 0, page.xResolution, page.yResolution,
                                           target->writeHeader, target->byteOrder);
    if (written != pxOk) return written;
    return file.release();
}

}  // namespace pxtif
