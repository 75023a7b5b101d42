/*
 * Copies libpng's error text, cut to 127 characters, into the PngMessage set as error pointer,
 * then jumps to the caller's setjmp.
 */
#include "png_messages.h"

#include <cstdio>

namespace pxhost {

void keepPngError(png_structp png, png_const_charp message) {
    auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
    if (kept != nullptr) std::snprintf(kept->text, sizeof kept->text, "%s", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

void dropPngWarning(png_structp, png_const_charp) {}

}  // namespace pxhost
