// fltSave: writes one host image as a TIFF page. Saving comes with the save work; until then no
// page is written and the request is refused.
#include "pxtif/filter.h"

int32_t fltSave(SaveBlock* /*request*/) { return pxUnsupportedDepth; }
