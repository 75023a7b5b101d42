// Converting one input (TIFF, PNG or PNM) into TIFF pages, as `pxtif convert` does for each of its
// inputs: what the input is and which of its pages to take, each page read as an image, and the
// compression and depth it is stored with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host_image.h"

namespace pxhost {

// The compression and depth asked for; 0 for either lets each page choose (Group 4 for black and
// white, LZW for the others, at the smallest exact depth).
struct ConversionSettings {
    int32_t formatCode = 0;
    int32_t bits = 0;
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

// Reads page p of the input as an image: through fltLoad for TIFF, with the image readers
// otherwise. False with *problem set when it cannot.
bool readInputPage(const std::string& input, bool tiff, int32_t p, HostImage& image, std::string* problem);

// Stores the image as a page of target (a new file, or appended); false with *problem set.
bool saveConvertedPage(const HostImage& image, const std::string& target, bool append,
                       const ConversionSettings& settings, std::string* problem);

// Converts the planned pages of the input into a file of their own, written under a temporary name
// beside output and renamed when every page is in, so that a failure leaves no part of it behind.
// pageDone is called after each page. "" on success, otherwise the failure's line.
std::string convertInputToFile(const std::string& input, const ConversionPlan& plan, const std::string& output,
                               const ConversionSettings& settings, const std::function<void()>& pageDone);

}  // namespace pxhost
