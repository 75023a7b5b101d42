/*
 * Builds the warning or refusal text for a page with short strips or tiles, from the counts
 * already gathered in its StoredPage.
 */
#include "incomplete_page.h"

namespace pxhost {

std::string incompleteDataText(const pxtif::StoredPage& page) {
    if (page.shortStrips == 0) return "";
    const std::string unit = page.tiled ? "tile" : "strip";
    std::string text = unit + " " + std::to_string(page.firstShortStrip) + " of " + std::to_string(page.stripCount);
    // A count of zero missing bytes means here that the whole strip is absent, not that it is
    // complete.
    text += page.bytesMissing > 0 ? " ends " + std::to_string(page.bytesMissing) + " bytes early" : " is missing";
    if (page.shortStrips > 1) {
        // The first short strip is already named, so 3 short strips read "and 2 more strips are",
        // and 2 read "and 1 more strip is".
        const int32_t more = page.shortStrips - 1;
        text += " and " + std::to_string(more) + " more " + unit + (more == 1 ? " is" : "s are") + " short or missing";
    }
    return text + "; rows " + std::to_string(page.firstRowShort) + " to " + std::to_string(page.lastRowShort) +
           " are blank or incomplete";
}

std::string incompletePageLine(const std::string& where, const pxtif::StoredPage& page, bool strict) {
    const std::string text = incompleteDataText(page);
    if (text.empty()) return "";
    return where + ": " + text + (strict ? " (refused with --strict)" : " (written all the same; --strict refuses it)");
}

}  // namespace pxhost
