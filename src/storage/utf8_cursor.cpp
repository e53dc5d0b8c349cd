/*
 * Decodes the code point at the cursor with ICU's U8_NEXT, which moves the index past it, or past
 * a malformed sequence, whose code comes back negative.
 */
#include "utf8_cursor.h"

#include <unicode/utf8.h>

void Utf8Cursor::decode() {
    if (at_end()) {
        // At the end next_ equals offset_, so a further advance() stays put.
        next_ = offset_;
        valid_ = false;
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
    const auto length = static_cast<int32_t>(text_.size());
    auto index = static_cast<int32_t>(offset_);
    UChar32 c = 0;
    U8_NEXT(bytes, index, length, c);
    next_ = static_cast<std::size_t>(index);
    valid_ = c >= 0;
    code_point_ = valid_ ? static_cast<char32_t>(c) : U'\uFFFD';
}
