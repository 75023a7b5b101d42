// The start of every saved page: the target file opened (a new file, or an existing one with the
// new page linked behind its last page) and the page's directory written.
#pragma once

#include <cstdint>

#include "save/directory_writer.h"
#include "save/page_chain.h"
#include "pxtif/filter.h"

namespace pxtif {

// The open handle, positioned where the first strip's data goes, or a negative result of
// openTarget or writeDirectory (the file is then closed).
int32_t beginPage(const SaveBlock* request, const PageDescription& page, SaveTarget* target);

}  // namespace pxtif
