/*
 * Trims, measures and splits UTF-8 text by walking it with Utf8Cursor, one code point at a time,
 * against one fixed set of whitespace. Cuts are made at the cursor's byte offsets, so they do not
 * land inside a multi-byte character. Malformed bytes count as content, not as space.
 */
#include "text_rules.h"

#include "utf8_cursor.h"

namespace text_rules {

bool is_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

bool is_whitespace_at(const Utf8Cursor& cursor) {
    return cursor.valid() && is_whitespace(cursor.code_point());
}

} // namespace

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen_content = false;
    for (Utf8Cursor cursor(text); !cursor.at_end(); cursor.advance()) {
        if (is_whitespace_at(cursor)) {
            continue;
        }
        if (!seen_content) {
            begin = cursor.offset();
            seen_content = true;
        }
        // The end moves on with each non-space character and so rests after the last one: " a b "
        // gives begin 1 and end 4, hence "a b". Blank text leaves both at 0 and yields an empty
        // string.
        end = cursor.next_offset();
    }
    return std::string(text.substr(begin, end - begin));
}

bool is_blank(std::string_view text) {
    for (Utf8Cursor cursor(text); !cursor.at_end(); cursor.advance()) {
        if (!is_whitespace_at(cursor)) {
            return false;
        }
    }
    return true;
}

std::size_t length(std::string_view text) {
    std::size_t count = 0;
    for (Utf8Cursor cursor(text); !cursor.at_end(); cursor.advance()) {
        ++count;
    }
    return count;
}

// The words are views into `text`, so its buffer must outlive them.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t word_begin = 0;
    bool in_word = false;
    Utf8Cursor cursor(text);
    for (; !cursor.at_end(); cursor.advance()) {
        const bool space = is_whitespace_at(cursor);
        if (!space && !in_word) {
            word_begin = cursor.offset();
            in_word = true;
        } else if (space && in_word) {
            words.push_back(text.substr(word_begin, cursor.offset() - word_begin));
            in_word = false;
        }
    }
    // A word that runs to the end of the text meets no space to close it.
    if (in_word) {
        words.push_back(text.substr(word_begin));
    }
    return words;
}

} // namespace text_rules
