#include "filter/lzw/lzw_page_loader.h"

// LZW pages are not read yet.
int32_t lzwLoadPage(int32_t, HostBitmap*, RowCallback, TiffDirectory*, int32_t, int32_t, uintptr_t) {
    return pxUnsupportedCompression;
}
