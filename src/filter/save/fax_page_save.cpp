// Group 3 and Group 4 fax pages: the directory names one strip holding the whole page, the fax
// library codes the rows into it (fetching them through the request's callbacks itself), and the
// strip's byte count is rewritten once it is known.
#include "kernel_guards.h"
#include "frame/stream_context.h"
#include "save/page_start.h"
#include "save/save_palette.h"
#include "save/save_ways.h"
#include "save/strip_table_patch.h"
#include "pxtif/fax.h"

namespace pxtif {

namespace {

struct FaxWay {
    int32_t faxMode;
    int32_t compression;
    uint32_t t4Options;
};

FaxWay faxWayFor(int32_t formatCode) {
    switch (formatCode) {
        case saveFormatGroup3TwoD: return {faxModeGroup3TwoD, 3, 1};
        case saveFormatGroup4: return {faxModeGroup4, 4, 0};
        default: return {faxModeGroup3OneD, 3, 0};
    }
}

}  // namespace

int32_t saveFaxPage(SaveBlock* request) {
    HostBitmap* source = request->bitmap;
    // The fax codec refuses wider rows only once the directory is written; refused here, the file
    // is never touched.
    if (source->width <= 0 || source->width > faxLargestWidth || source->height <= 0) return pxBadDimensions;
    const FaxWay way = faxWayFor(request->formatCode);
    ThreadStreamContext* context = currentStreamContext();
    if (context == nullptr) return pxNoMemory;
    context->pendingT4Options = way.t4Options;
    RgbPalette palette;
    whiteFirstPalette(&palette);

    // One strip holding the whole page; its byte count is known once the fax library has coded it.
    uint32_t byteCount = 0;
    SaveTarget target{};
    const PageDescription page{source->width, source->height, 1, palette.bytes, 1, &byteCount, source->height,
                               way.compression, source->xResolution, source->yResolution, way.t4Options};
    const int32_t opened = beginPage(request, page, &target);
    if (opened < 0) return opened;
    pxcommon::KrnFile file(opened);
    const int32_t handle = file.handle();

    const int32_t coded = faxSave(request, handle, source, 1, way.faxMode, request->flags, request->userData,
                                  request->userData2, &byteCount, request->saveOptions & saveOptionFillOrderReversed,
                                  0, 0);
    if (coded != 1) return coded;
    return patchStripTables(handle, &byteCount, 1, target.directoryPosition);
}

}  // namespace pxtif
