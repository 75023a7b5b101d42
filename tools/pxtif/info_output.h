// How `pxtif info` shows a file: plain labelled lines, or one JSON object per file whose page
// objects carry the filter's ImageInfo names.
#pragma once

#include <cstdint>
#include <string>

#include "pxtif/filter.h"

void printFileHeadingText(const std::string& file, int32_t pageCount);
void printPageText(int32_t page, const ImageInfo& info);

// The JSON object is written in pieces, so that each page is printed as soon as it is described.
void beginFileJson(const std::string& file, int32_t pageCount);
void printPageJson(bool first, int32_t page, const ImageInfo& info);
void endFileJson();

// A JSON string literal of any bytes: quotes, backslashes and control bytes escaped.
std::string jsonString(const std::string& text);
