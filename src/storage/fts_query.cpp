#include "fts_query.h"

#include "text_rules.h"
#include "utf8_cursor.h"

#include <unicode/uchar.h>

namespace {

bool is_kept(char32_t c) {
    if (c == U'_' || c == U'-') {
        return true;
    }
    const auto category_mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (category_mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Appends the kept characters of one word, copied byte for byte from the input.
void append_kept(std::string& out, std::string_view word) {
    for (Utf8Cursor cursor(word); !cursor.at_end(); cursor.advance()) {
        if (cursor.valid() && is_kept(cursor.code_point())) {
            out.append(word.substr(cursor.offset(), cursor.next_offset() - cursor.offset()));
        }
    }
}

} // namespace

std::string safe_fts_query(std::string_view search_text) {
    std::string expression;
    std::string cleaned;
    for (const std::string_view word : text_rules::split_words(search_text)) {
        cleaned.clear();
        append_kept(cleaned, word);
        if (cleaned.empty()) {
            continue;
        }
        if (!expression.empty()) {
            expression += " AND ";
        }
        expression += '"';
        expression += cleaned;
        expression += "\"*";
    }
    return expression;
}
