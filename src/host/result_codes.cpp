/*
 * Maps a result code to a fixed phrase through one switch. The phrases are string literals, so
 * callers may keep the pointer and must not free it.
 */
#include "result_codes.h"

namespace pxhost {

// Gives a phrase for any value and does not return null, so a report can print it directly.
const char* resultMeaning(int32_t result) {
    switch (result) {
        case 1: return "success";
        // 0 stands for two different failures, so the phrase names both.
        case 0: return "the header or the first directory is unreadable, or the page's compression has no name";
        case -1: return "no memory";
        case -4: return "a seek or position query failed";
        case -5: return "a write came short";
        case -7: return "a read came short";
        case -8: return "no file name given";
        case -9: return "the header or the first directory cannot be read";
        case -10: return "the file cannot be opened for reading";
        case -13: return "the comment kind is not 0 to 9";
        case -14: return "the file cannot be created, or reopened for writing";
        case -15: return "the page's compression is not supported";
        case -28: return "the image has a width or height that no page can be formed from";
        case -27: return "the bits per pixel are not supported, or do not suit the requested format";
        case -29: return "the page's samples are signed integers or floating point, which the filter does not load";
        case -30: return "the page's samples per pixel (an alpha or other extra sample) have no form the filter hands over";
        case -31: return "the page's colour space is not supported";
        case -77: return "an LZW code stands for a string longer than the decoder's stack";
        // Codes without a case end here, so a new filter code needs its own case or it is reported
        // as a callback's error.
        default: return "an error reported by a host callback or the fax library";
    }
}

}  // namespace pxhost
