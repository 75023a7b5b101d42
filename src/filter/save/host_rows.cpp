/*
 * Wraps the host's callbacks around one HostRows object, which carries what prepareCallback stores
 * through the passed addresses on to the row requests and the final release.
 */
#include "save/host_rows.h"

namespace pxtif {

HostRows::~HostRows() {
    if (!prepared || request->releaseCallback == nullptr) return;
    request->releaseCallback(request->bitmap, &workBitmap, &request->flags, &rowBuffer, &releaseToken);
}

int32_t prepareHostRows(HostRows* rows, int32_t bitsPerPixel) {
    SaveBlock* request = rows->request;
    // Set before the call, so the destructor also releases when prepareCallback reports failure; a
    // null releaseCallback is skipped there.
    rows->prepared = true;
    return request->prepareCallback(request->bitmap, &rows->workBitmap, bitsPerPixel, &request->flags,
                                    &rows->rowBuffer, 1, request->userData, request->userData2,
                                    &rows->releaseToken);
}

int32_t fetchHostRow(HostRows* rows, uint8_t* buffer, int32_t rowIndex) {
    SaveBlock* request = rows->request;
    return request->getRowCallback(request->bitmap, rows->workBitmap, buffer, rowIndex, 1, request->flags,
                                   request->userData, request->userData2);
}

}  // namespace pxtif
