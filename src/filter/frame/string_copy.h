// lstrcpyA: copies a zero-terminated string, terminator included, and returns the destination.
// On Windows it is the system's (kernel32); elsewhere string_copy_posix.cpp gives it.
#pragma once

#include "pxtif/platform.h"

PXTIF_EXTERN_C char* PXTIF_CALL lstrcpyA(char* destination, const char* source);
