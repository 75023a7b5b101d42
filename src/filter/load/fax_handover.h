// Hand-over of Group 3 and Group 4 pages (compressions 3 and 4) to the fax codec library.
#pragma once

#include <cstdint>

#include "filter/tiff/tiff_directory.h"
#include "pxtif/filter.h"

// Fills the fax library's page and strip records from the directory and the bitmap (already set up),
// calls faxLoad and returns its result unchanged. stripLayout tells which band layout applies.
int32_t loadFaxPage(LoadBlock* request, int32_t fileHandle, const TiffDirectory* directory, bool stripLayout);
