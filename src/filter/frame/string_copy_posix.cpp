#include "frame/string_copy.h"

namespace pxtif {

char* PXTIF_CALL lstrcpyA(char* destination, const char* source) {
    char* out = destination;
    while ((*out++ = *source++) != '\0') {
    }
    return destination;
}

}  // namespace pxtif
