/*
 * Copies a zero-terminated string, terminator included, and returns the destination's start.
 */
#include "filter/frame/string_copy.h"

char* PXTIF_CALL lstrcpyA(char* destination, const char* source) {
    char* out = destination;
    while ((*out++ = *source++) != '\0') {
    }
    return destination;
}
