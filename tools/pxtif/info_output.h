// How `pxtif info` shows a file: plain labelled lines, or one JSON object per file whose page
// objects carry the filter's ImageInfo names.
#pragma once

#include <cstdint>
#include <string>

#include "pxtif/filter.h"
#include "stored_page.h"

void printFileHeadingText(const std::string& file, int32_t pageCount);
// `stored` is the page as the load sees it (its Orientation, whether its data is whole); its
// width is 0 when it could not be described.
void printPageText(int32_t page, const ImageInfo& info, const pxtif::StoredPage& stored);

// The JSON object is written in pieces, so that each page is printed as soon as it is described.
void beginFileJson(const std::string& file, int32_t pageCount);
void printPageJson(bool first, int32_t page, const ImageInfo& info, const pxtif::StoredPage& stored);
void endFileJson();

// A JSON string literal of any bytes: quotes, backslashes and control bytes escaped.
std::string jsonString(const std::string& text);
