/* The public headers after <windows.h>: nothing of theirs may clash with the system's. */
#include <windows.h>

#include "pxtif/fax.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

int windowsHeadersFirst(void) { return DLL_PROCESS_ATTACH + (int)sizeof(PxBitmapInfoHeader) + (int)sizeof(HostBitmap); }
