#include "pxtif/fax.h"

int32_t faxLoad(LoadBlock*, int32_t, const FaxPageInfo*, const FaxStripInfo*, HostBitmap*, RowCallback, int32_t,
                uintptr_t) {
    return pxUnsupportedCompression;
}
