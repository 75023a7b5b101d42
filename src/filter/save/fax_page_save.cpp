// Group 3 and Group 4 fax pages are coded by the fax library; until its coder is in place they are
// refused.
#include "filter/save/save_ways.h"

int32_t saveFaxPage(SaveBlock* /*request*/) { return pxUnsupportedCompression; }
