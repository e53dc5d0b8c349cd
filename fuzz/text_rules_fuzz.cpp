// The text rules on any bytes: trimming is idempotent, never grows the text and only takes whitespace
// from its ends; the length of valid UTF-8 is its count of code points, and of any text at most its
// count of bytes; a malformed byte is never whitespace, so trimming and splitting keep it.
#include "fuzz_check.h"
#include "text_rules.h"
#include "utf8_cursor.h"
#include "utf8_reference.h"

#include <cstdint>
#include <string_view>

namespace {

std::size_t malformed_units(std::string_view text) {
    std::size_t count = 0;
    for (Utf8Cursor cursor(text); !cursor.at_end(); cursor.advance()) {
        count += cursor.valid() ? 0 : 1;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string trimmed = text_rules::trim(text);
    FUZZ_CHECK(text_rules::trim(trimmed) == trimmed);
    FUZZ_CHECK(trimmed.size() <= text.size());
    // The trimmed text stands somewhere in the text with only whitespace before and after it. The
    // same bytes may stand elsewhere too (a stray continuation byte inside a longer sequence).
    bool only_whitespace_around = false;
    for (std::size_t at = text.find(trimmed); at != std::string_view::npos && !only_whitespace_around;
         at = text.find(trimmed, at + 1)) {
        only_whitespace_around =
            text_rules::is_blank(text.substr(0, at)) && text_rules::is_blank(text.substr(at + trimmed.size()));
    }
    FUZZ_CHECK(only_whitespace_around);
    FUZZ_CHECK(text_rules::is_blank(text) == trimmed.empty());
    FUZZ_CHECK(malformed_units(trimmed) == malformed_units(text));

    const std::size_t length = text_rules::length(text);
    FUZZ_CHECK(length <= text.size());
    if (utf8_reference::is_valid(text)) {
        FUZZ_CHECK(length == utf8_reference::code_points(text));
    }
    FUZZ_CHECK((length == 0) == text.empty());

    std::size_t words_malformed = 0;
    std::size_t previous_end = 0;
    for (const std::string_view word : text_rules::split_words(text)) {
        FUZZ_CHECK(!word.empty());
        const auto begin = static_cast<std::size_t>(word.data() - text.data());
        FUZZ_CHECK(begin >= previous_end && begin + word.size() <= text.size());
        FUZZ_CHECK(text_rules::is_blank(text.substr(previous_end, begin - previous_end)));
        FUZZ_CHECK(text_rules::trim(word) == word);
        for (Utf8Cursor cursor(word); !cursor.at_end(); cursor.advance()) {
            FUZZ_CHECK(!cursor.valid() || !text_rules::is_whitespace(cursor.code_point()));
        }
        words_malformed += malformed_units(word);
        previous_end = begin + word.size();
    }
    FUZZ_CHECK(text_rules::is_blank(text.substr(previous_end)));
    FUZZ_CHECK(words_malformed == malformed_units(text));
    return 0;
}
