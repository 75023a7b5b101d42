// What the readers that decode one row at a time share: their start (the band hand-over and a
// zeroed row buffer).
#pragma once

#include <cstdint>

#include "kernel_guards.h"
#include "load/band_handover.h"
#include "load/page_load.h"

namespace pxtif {

// Begins the hand-over and obtains the row buffer (rowBufferSize bytes, zeroed so that rows the data
// does not fill show zeros, never what the heap held). pxOk, or the hand-over's result or pxNoMemory.
int32_t beginRowReader(const PageLoad& page, BandHandover* handover, pxcommon::KrnBlock* rowBuffer, int32_t* rowSize);

}  // namespace pxtif
