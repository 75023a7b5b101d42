// For a build without libpng (the Windows cross build has none): PNG files are refused with a
// message that says so, and PNM and BMP serve instead.
#include "host/image_reader.h"
#include "host/image_writer.h"

namespace pxhost {

namespace {
const char* const noPng = "this build of pxtif reads and writes no PNG; use PNM or BMP";
}

int32_t readPng(const std::string& /*path*/, HostImage* /*image*/, std::string* problem) {
    *problem = noPng;
    return 0;
}

int32_t writePng(const PageBitmap& /*page*/, const std::string& /*path*/, std::string* problem) {
    *problem = noPng;
    return 0;
}

}  // namespace pxhost
