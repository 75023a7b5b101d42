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

// beginBandHandover of src/common with the directory's rowsPerStrip and tileWidth.
int32_t beginBandHandover(BandHandover* handover, HostBitmap* bitmap, RowCallback rowCallback,
                          uintptr_t userData, const TiffDirectory& directory, int32_t tileRowBytes);

}  // namespace pxtif
