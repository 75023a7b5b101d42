#include "comment_kinds.h"

namespace {

// In the order of the filter's kinds 0 to 9: Artist, Copyright, DateTime, ImageDescription,
// HostComputer, Make, Model, DocumentName, PageName, Software.
constexpr const char* kindNames[10] = {"artist", "copyright", "datetime", "description", "host",
                                       "make",   "model",     "document", "pagename",    "software"};

// The TIFF tag each kind stands for.
constexpr const char* kindTags[10] = {"Artist (315)",       "Copyright (33432)", "DateTime (306)", "ImageDescription (270)",
                                      "HostComputer (316)", "Make (271)",        "Model (272)",    "DocumentName (269)",
                                      "PageName (285)",     "Software (305)"};

}  // namespace

int32_t parseCommentKind(const std::string& text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
    for (int32_t kind = 0; kind < 10; ++kind) {
        if (text == kindNames[kind]) return kind;
    }
    return -1;
}

const char* commentKindName(int32_t kind) { return kind >= 0 && kind < 10 ? kindNames[kind] : "?"; }

std::string commentKindsText() {
    std::string text;
    for (int32_t kind = 0; kind < 10; ++kind) {
        std::string name = kindNames[kind];
        name.resize(12, ' ');
        text += "  " + std::to_string(kind) + " " + name + kindTags[kind] + "\n";
    }
    return text;
}
