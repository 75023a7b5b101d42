// fltLoad: decodes one page into the host's bitmap. The readers come with the loading work; until
// then every page is refused as a compression the filter cannot read.
#include "pxtif/filter.h"

int32_t fltLoad(LoadBlock* /*request*/) { return pxUnsupportedCompression; }
