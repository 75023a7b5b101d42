// Words for a page whose data ends before its rows do. The filter loads such a page all the same,
// the rows past the data blank; the host says so, or refuses the page when asked to be strict.
#pragma once

#include <string>

#include "stored_page.h"

namespace pxhost {

// "strip 7 of 8 ends 4096 bytes early; rows 1537 to 1792 are blank or incomplete", or "" when every
// strip of the page is whole (or the page could not be described).
std::string incompleteDataText(const pxtif::StoredPage& page);

// A loaded page whose data ends before its rows do: "" when it is whole, otherwise the line that
// names it (WHERE: strip 7 of 8 ends ...), as a warning or, when strict, as the refusal.
std::string incompletePageLine(const std::string& where, const pxtif::StoredPage& page, bool strict);

}  // namespace pxhost
