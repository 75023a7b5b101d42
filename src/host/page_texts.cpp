#include "page_texts.h"

#include <vector>

#include "format_query.h"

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
        CommentBlock request{};
        request.fileName = path.c_str();
        request.kind = kind;
        request.pageNumber = page;
        request.formatQuery = queryFileFormat;
        const int32_t length = fltComment(&request);
        if (length < 0) return length;
        if (length == 0) continue;
        std::vector<char> text(static_cast<size_t>(length));
        request.textBuffer = text.data();
        request.textBufferSize = static_cast<uint32_t>(length);
        const int32_t again = fltComment(&request);
        if (again < 0) return again;
        setPageText(texts, kind, std::string(text.begin(), text.end()));
    }
    return 1;
}

}  // namespace pxhost
