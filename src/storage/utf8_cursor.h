#pragma once

#include <cstddef>
#include <string_view>

// Walks UTF-8 text one code point at a time. A malformed sequence is stepped over as one unit and
// reported as not valid, so callers never stop early or loop on bad input.
class Utf8Cursor {
public:
    explicit Utf8Cursor(std::string_view text) : text_(text) { decode(); }

    bool at_end() const { return offset_ >= text_.size(); }
    void advance() {
        offset_ = next_;
        decode();
    }

    std::size_t offset() const { return offset_; }
    std::size_t next_offset() const { return next_; }
    bool valid() const { return valid_; }
    char32_t code_point() const { return code_point_; }

private:
    void decode();

    std::string_view text_;
    std::size_t offset_ = 0;
    std::size_t next_ = 0;
    char32_t code_point_ = 0;
    bool valid_ = false;
};
