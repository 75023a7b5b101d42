/*
 * Fetches a text tag by calling fltComment twice with one request, first without a buffer to learn
 * the length and then with a buffer of that size.
 */
#include "page_comment.h"

#include <cstring>
#include <vector>

#include "format_query.h"
#include "pxtif/filter.h"

namespace pxhost {

int32_t readPageCommentBytes(const std::string& path, int32_t kind, int32_t page, std::string* bytes) {
    CommentBlock request{};
    request.fileName = path.c_str();
    request.kind = kind;
    request.pageNumber = page;
    request.formatQuery = queryFileFormat;
    const int32_t length = fltComment(&request);
    // Zero or a negative result goes straight back, and *bytes keeps its old content.
    if (length <= 0) return length;
    std::vector<char> buffer(static_cast<size_t>(length));
    request.textBuffer = buffer.data();
    request.textBufferSize = static_cast<uint32_t>(length);
    const int32_t again = fltComment(&request);
    if (again < 0) return again;
    bytes->assign(buffer.data(), buffer.size());
    return length;
}

int32_t readPageComment(const std::string& path, int32_t kind, int32_t page, std::string* text) {
    // The returned length is the stored one, so it can be larger than the size of *text after the
    // cut.
    const int32_t length = readPageCommentBytes(path, kind, page, text);
    // The stored text counts its terminating zero.
    if (length > 0) text->resize(strnlen(text->data(), text->size()));
    return length;
}

}  // namespace pxhost
