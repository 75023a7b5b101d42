/*
 * Settles how an image is stored and passes the choice to fltSave in one request. An explicit
 * depth or resolution in the settings comes first; otherwise the format and the image's own
 * colours and resolution decide. The request carries no rows: the filter fetches them through the
 * three callbacks, which find the SaveSource again through userData.
 */
#include "page_save.h"


#include "lossy_save.h"
#include "save_source.h"
#include "pxtif/fax.h"

namespace pxhost {

// An unknown name leaves *formatCode as it was.
bool saveFormatOf(const std::string& name, int32_t* formatCode) {
    if (name == "none") *formatCode = 1;
    else if (name == "lzw") *formatCode = saveFormatLzw;
    else if (name == "mh") *formatCode = saveFormatModifiedHuffman;
    else if (name == "g3") *formatCode = saveFormatGroup3OneD;
    else if (name == "g3-2d") *formatCode = saveFormatGroup3TwoD;
    else if (name == "g4") *formatCode = saveFormatGroup4;
    else return false;
    return true;
}

bool isBilevelFormat(int32_t formatCode) {
    return formatCode == saveFormatModifiedHuffman || isFaxFormat(formatCode);
}

bool isFaxFormat(int32_t formatCode) {
    return formatCode == saveFormatGroup3OneD || formatCode == saveFormatGroup3TwoD || formatCode == saveFormatGroup4;
}

bool isSaveDepth(int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24; }

// A black-and-white palette settles the depth without looking at the colours in use. Otherwise
// they are counted up to a limit of 256: 16 colours still fit 4 bits, 17 need 8, and an image over
// the limit needs 24.
int32_t exactDepth(const HostImage& image) {
    if (paletteIsBlackAndWhite(image)) return 1;
    const ColourSummary summary = summariseImage(image, 256);
    if (summary.blackAndWhite) return 1;
    if (summary.tooMany) return 24;
    return summary.colours.size() <= 16 ? 4 : 8;
}

int32_t saveDepthOf(const HostImage& image, const PageSaveSettings& settings) {
    if (settings.bits != 0) return settings.bits;
    return isBilevelFormat(settings.formatCode) ? 1 : exactDepth(image);
}

int32_t saveImagePage(const HostImage& image, const std::string& output, const PageSaveSettings& settings,
                      std::string* problem) {
    // Saved pages take any width and height; only Group 3 and Group 4 rows have a limit.
    if (isFaxFormat(settings.formatCode) && image.width > faxLargestWidth) {
        *problem = "rows of " + std::to_string(image.width) + " pixels are wider than Group 3 and Group 4 rows can be (" +
                   std::to_string(faxLargestWidth) + ")";
        // *problem is set only for this refusal; when fltSave itself fails, the result code is all
        // the caller gets.
        return 0;
    }
    const int32_t bits = saveDepthOf(image, settings);
    uint32_t xResolution = 72;
    uint32_t yResolution = 72;
    if (settings.dotsPerInch > 0) {
        xResolution = yResolution = settings.dotsPerInch;
    } else if (image.xResolution > 0 && image.yResolution > 0) {
        // Both directions must be known: an image with only one of them set is stored at 72 by 72.
        xResolution = image.xResolution;
        yResolution = image.yResolution;
    }
    // The request points at noComments and source, so both must stay alive until fltSave returns.
    CommentTable noComments{};
    SaveSource source;
    describeSource(source, image, xResolution, yResolution);
    SaveBlock request{};
    request.fileName = output.c_str();
    request.bitmap = &source.bitmap;
    request.bitsPerPixel = bits;
    request.formatCode = settings.formatCode;
    request.flags = settings.append ? saveFlagAppend : 0;
    request.userData = reinterpret_cast<uintptr_t>(&source);
    request.saveOptions = settings.saveOptions;
    request.pageNumber = 1;
    request.prepareCallback = prepareSaveRows;
    request.releaseCallback = releaseSaveRows;
    request.getRowCallback = getSaveRow;
    request.comments = settings.comments != nullptr ? settings.comments : &noComments;
    return fltSave(&request);
}

}  // namespace pxhost
