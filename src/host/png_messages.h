// libpng's error and warning handlers for the host: an error is kept as text for the host's own
// one-line report (instead of libpng printing it) and ends the call by longjmp; warnings are dropped.
#pragma once

#include <png.h>

namespace pxhost {

struct PngMessage {
    char text[128] = {};
};

void keepPngError(png_structp png, png_const_charp message);
void dropPngWarning(png_structp png, png_const_charp message);

}  // namespace pxhost
