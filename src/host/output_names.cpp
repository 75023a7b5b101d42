/*
 * Takes file names apart at their last slash and last dot, purely as text and without touching the
 * disk.
 */
#include "output_names.h"

#include <cctype>

namespace {

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "scans.tif/page" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

bool hasTiffExtension(const std::string& path) {
    const std::string extension = lowerExtension(path);
    return extension == "tif" || extension == "tiff";
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A leading dot is kept, so ".tif" stays ".tif" and does not become an empty name.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}
