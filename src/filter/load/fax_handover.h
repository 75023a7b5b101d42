// Hand-over of Group 3 and Group 4 pages (compressions 3 and 4) to the fax codec library.
#pragma once

#include <cstdint>

#include "load/page_load.h"
#include "tiff/tiff_directory.h"
#include "pxtif/fax.h"
#include "pxtif/filter.h"

namespace pxtif {

// The fax library's page and strip records of a page whose bitmap is set up. stripLayout tells which
// band layout applies.
void fillFaxRecords(const TiffDirectory* directory, const HostBitmap* bitmap, bool stripLayout, FaxPageInfo* page,
                    FaxStripInfo* strips);

// Fills the records from the page record, calls faxLoad and returns its result unchanged. The file
// and the strip tables stay the caller's.
int32_t loadFaxPage(LoadBlock* request, const PageLoad& page);

}  // namespace pxtif
