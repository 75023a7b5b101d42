/*
 * Collects a page's texts one kind at a time; the table points into the strings beside it, so a
 * string changed other than through setPageText leaves its table entry stale.
 */
#include "page_texts.h"

#include "page_comment.h"

namespace pxhost {

void setPageText(PageTexts& texts, int32_t kind, const std::string& bytes) {
    std::string& text = texts.texts[static_cast<size_t>(kind)];
    text = bytes;
    texts.table.text[kind] = text.c_str();
    texts.table.length[kind] = static_cast<uint32_t>(text.size());
}

int32_t readPageTexts(const std::string& path, int32_t page, PageTexts& texts) {
    texts = PageTexts{};
    for (int32_t kind = 0; kind < commentKindCount; ++kind) {
        std::string bytes;
        const int32_t length = readPageCommentBytes(path, kind, page, &bytes);
        // A failure midway leaves the kinds already read in texts.
        if (length < 0) return length;
        if (length > 0) setPageText(texts, kind, bytes);
    }
    return 1;
}

}  // namespace pxhost
