/*
 * Opens the target and writes the page's directory, with a guard that closes the file on failure
 * until release hands the handle over.
 */
#include "save/page_start.h"

#include "kernel_guards.h"

namespace pxtif {

int32_t beginPage(const SaveBlock* request, const PageDescription& page, SaveTarget* target) {
    const int32_t opened = openTarget(request, target);
    if (opened < 0) return opened;
    pxcommon::KrnFile file(opened);
    const int32_t written = writeDirectory(request, opened, page, target->writeHeader, target->byteOrder);
    if (written != pxOk) return written;
    return file.release();
}

}  // namespace pxtif
