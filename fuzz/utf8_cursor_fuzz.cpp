// The UTF-8 reader on any bytes: it steps forward through every byte, reports a well-formed sequence
// as its code point and anything else as one malformed unit, and agrees with the reference decoder.
#include "fuzz_check.h"
#include "utf8_cursor.h"
#include "utf8_encode.h"
#include "utf8_reference.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t expected_offset = 0;
    bool saw_malformed = false;
    for (Utf8Cursor cursor(text); !cursor.at_end(); cursor.advance()) {
        FUZZ_CHECK(cursor.offset() == expected_offset);
        FUZZ_CHECK(cursor.next_offset() > cursor.offset() && cursor.next_offset() <= text.size());
        const std::string_view unit = text.substr(cursor.offset(), cursor.next_offset() - cursor.offset());
        const std::size_t reference = utf8_reference::sequence_length(text, cursor.offset());
        if (cursor.valid()) {
            FUZZ_CHECK(reference == unit.size());
            FUZZ_CHECK(cursor.code_point() <= 0x10FFFF);
            FUZZ_CHECK(cursor.code_point() < 0xD800 || cursor.code_point() > 0xDFFF);
            FUZZ_CHECK(utf8_encode(cursor.code_point()) == unit);
        } else {
            saw_malformed = true;
            FUZZ_CHECK(reference == 0);
            // A malformed unit is at most the start of a sequence that broke off: never a whole one.
            FUZZ_CHECK(unit.size() <= 3);
            FUZZ_CHECK(cursor.code_point() == U'\uFFFD');
        }
        expected_offset = cursor.next_offset();
    }
    FUZZ_CHECK(expected_offset == text.size());
    FUZZ_CHECK(saw_malformed == !utf8_reference::is_valid(text));
    return 0;
}
