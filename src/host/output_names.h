// Checks on the names a command writes to, made before anything is written.
#pragma once

#include <string>

// True for a name ending in .tif or .tiff, in any letter case.
bool hasTiffExtension(const std::string& path);
// The name's last part without its folder and extension: "scans/a.b.tif" gives "a.b".
std::string baseNameOf(const std::string& path);
