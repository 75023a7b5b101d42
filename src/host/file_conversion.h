// Converting one input (TIFF, PNG, PNM or BMP) into TIFF pages, as `pxtif convert` does for each of
// its inputs: what the input is and which of its pages to take, each page read as an image with its
// texts and resolution, and the compression and depth it is stored with.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "host_image.h"
#include "page_texts.h"

namespace pxhost {

// The compression and depth asked for; 0 for either lets each page choose (Group 4 for black and
// white, LZW for the others, at the smallest exact depth).
struct ConversionSettings {
    int32_t formatCode = 0;
    int32_t bits = 0;
    bool strip = false;   // leave out each page's texts and resolution
    bool strict = false;  // a page whose data ends before its rows do fails its input
    // Takes a warning line (a page written with rows missing, what an input's pages lost); none
    // when null.
    std::function<void(const std::string&)> warn;
};

// A page read for conversion: the image and, for a TIFF page, its texts.
struct ConvertedPage {
    HostImage image;
    PageTexts texts;
};

// One input, as a look at it before converting finds it.
struct ConversionPlan {
    bool tiff = false;
    int32_t firstPage = 1;
    int32_t lastPage = 0;
    std::string failure;  // set when the input cannot be converted at all
};

// Plans pages firstPage to lastPage (0: to the last page) of the input.
ConversionPlan planConversion(const std::string& input, int32_t firstPage, int32_t lastPage);

// Reads page p of the input: through fltLoad for TIFF, with its texts unless settings.strip; with
// the image readers otherwise. False with *problem set when it cannot. A page whose data ends early
// is a failure when settings.strict and a warning otherwise.
bool readInputPage(const std::string& input, bool tiff, int32_t p, const ConversionSettings& settings,
                   ConvertedPage& page, std::string* problem);

// Stores the page in target (a new file, or appended); false with *problem set. What the save
// loses of the image is added to *losses, each loss once.
bool saveConvertedPage(ConvertedPage& page, const std::string& target, bool append, const ConversionSettings& settings,
                       std::set<std::string>* losses, std::string* problem);

// Warns once for an input whose pages lost something: "INPUT: LOSS; LOSS".
void warnOfLosses(const std::string& input, const std::set<std::string>& losses, const ConversionSettings& settings);

// Converts the planned pages of the input into a file of their own, written under a temporary name
// beside output and renamed when every page is in, so that a failure leaves no part of it behind.
// pageDone is called after each page. "" on success, otherwise the failure's line.
std::string convertInputToFile(const std::string& input, const ConversionPlan& plan, const std::string& output,
                               const ConversionSettings& settings, const std::function<void()>& pageDone);

}  // namespace pxhost
