/*
 * Builds a band layout from the page's directory and passes it to the shared hand-over, whose
 * result comes back unchanged.
 */
#include "load/band_handover.h"

#include "load/load_limits.h"

namespace pxtif {

int32_t beginBandHandover(BandHandover* handover, HostBitmap* bitmap, RowCallback rowCallback,
                          uintptr_t userData, const TiffDirectory& directory, int32_t tileRowBytes) {
    pxcommon::BandLayout layout;
    layout.rowsPerStrip = directory.rowsPerStrip;
    layout.tileWidth = directory.tileWidth;
    layout.tileRowBytes = tileRowBytes;
    // A band is held to the same bound as a load's other working blocks.
    layout.largestBand = maxLoadBlockBytes;
    return pxcommon::beginBandHandover(handover, bitmap, rowCallback, userData, layout);
}

}  // namespace pxtif
