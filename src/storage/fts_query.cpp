/*
 * Search text passes through split_words, then a per-character filter, and the surviving words are
 * quoted and joined into one expression.
 */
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

// The kept characters of one run, copied byte for byte from the input.
std::string kept_characters(std::string_view run) {
    std::string kept;
    for (Utf8Cursor cursor(run); !cursor.at_end(); cursor.advance()) {
        // Dropped characters leave no gap: the run don't becomes the single word dont, and
        // malformed bytes vanish too.
        if (cursor.valid() && is_kept(cursor.code_point())) {
            kept.append(run.substr(cursor.offset(), cursor.next_offset() - cursor.offset()));
        }
    }
    return kept;
}

} // namespace

std::vector<std::string> search_words(std::string_view search_text) {
    std::vector<std::string> words;
    for (const std::string_view run : text_rules::split_words(search_text)) {
        std::string word = kept_characters(run);
        if (!word.empty()) {
            words.push_back(std::move(word));
        }
    }
    return words;
}

std::string safe_fts_query(const std::vector<std::string>& words) {
    std::string expression;
    for (const std::string& word : words) {
        if (!expression.empty()) {
            expression += " AND ";
        }
        // Quoting makes FTS5 read AND or a hyphen inside a word as text, not syntax. Nothing is
        // escaped here, so words must hold no double quote, which is_kept ensures for those from
        // search_words.
        expression += '"';
        expression += word;
        expression += "\"*";
    }
    return expression;
}

std::string safe_fts_query(std::string_view search_text) {
    return safe_fts_query(search_words(search_text));
}
