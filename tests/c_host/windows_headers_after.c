/* The public headers before <windows.h>: nothing of theirs may clash with the system's. */
#include "pxtif/fax.h"
#include "pxtif/filter.h"
#include "pxtif/kernel.h"

#include <windows.h>

int windowsHeadersAfter(void) { return DLL_THREAD_DETACH + (int)sizeof(PxRgbQuad) + (int)sizeof(SaveBlock); }
