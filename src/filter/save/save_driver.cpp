// fltSave: writes one host image as a TIFF page, a new file or a page appended to an existing one.
#include "filter/save/save_ways.h"

namespace {

bool savedDepth(int32_t bitsPerPixel) {
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
           bitsPerPixel == 24;
}

}  // namespace

int32_t PXTIF_CALL fltSave(SaveBlock* request) {
    if (!savedDepth(request->bitsPerPixel)) return pxUnsupportedDepth;
    switch (request->formatCode) {
        case saveFormatModifiedHuffman:
        case saveFormatGroup3OneD:
        case saveFormatGroup3TwoD:
        case saveFormatGroup4:
            if (request->bitsPerPixel != 1) return pxUnsupportedDepth;
            return request->formatCode == saveFormatModifiedHuffman ? saveModifiedHuffmanPage(request)
                                                                    : saveFaxPage(request);
        default: return saveRowPage(request);
    }
}
