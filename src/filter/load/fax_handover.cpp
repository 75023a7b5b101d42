#include "filter/load/fax_handover.h"

// Fax pages are not read yet.
int32_t loadFaxPage(LoadBlock*, int32_t, const TiffDirectory*, bool) { return pxUnsupportedCompression; }
