// The ten comment kinds by name or number, as `pxtif comment` and `pxtif save --comment` take them.
#pragma once

#include <cstdint>
#include <string>

// 0 to 9, or -1 when the text names no kind.
int32_t parseCommentKind(const std::string& text);
const char* commentKindName(int32_t kind);
// The ten kinds, one a line: number, name and the TIFF tag it stands for.
std::string commentKindsText();
