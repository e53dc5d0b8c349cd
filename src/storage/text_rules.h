#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text rules every part of the program shares. Text is UTF-8; lengths are in code points.
namespace text_rules {

// The longest note a user may add or save, in code points.
inline constexpr std::size_t max_note_length = 255;

// Exactly the whitespace set the notebook uses everywhere; deliberately not isspace() or QChar::isSpace().
bool is_whitespace(char32_t code_point);

// Removes whitespace from both ends; inner whitespace, line breaks included, stays.
std::string trim(std::string_view text);

bool is_blank(std::string_view text);

// Number of code points; each malformed byte sequence counts as one.
std::size_t length(std::string_view text);

// The runs of non-whitespace characters, in order.
std::vector<std::string_view> split_words(std::string_view text);

} // namespace text_rules
