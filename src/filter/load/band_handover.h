// The filter's side of the band hand-over (band_delivery.h of src/common, which says how rows
// reach the host): the layout taken from the page's directory, under the load's memory bound.
#pragma once

#include <cstdint>

#include "band_delivery.h"
#include "tiff/tiff_directory.h"
#include "pxtif/filter.h"

namespace pxtif {

using pxcommon::BandHandover;
using pxcommon::bandRowsShown;
using pxcommon::handOverBand;
using pxcommon::handOverRow;
using pxcommon::handOverRows;
using pxcommon::ProducedRows;
using pxcommon::SlotRows;
using pxcommon::slotRowCount;

// Bytes of a decoded row that can reach shown of the host's pixels or line bytes in the tile
// layout: no stored pixel takes more than eight bytes, and 64 more are spared. A reader converts
// (or decodes while its data is gone) no further than this, so that a tile far wider than the
// bitmap costs the bitmap's width a row, not the tile's.
constexpr int64_t storedBytesReaching(int64_t shown) { return 8 * shown + 64; }

// beginBandHandover of src/common with the directory's rowsPerStrip and tileWidth.
int32_t beginBandHandover(BandHandover* handover, HostBitmap* bitmap, RowCallback rowCallback,
                          uintptr_t userData, const TiffDirectory& directory, int32_t tileRowBytes);

}  // namespace pxtif
