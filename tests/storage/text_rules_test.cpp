/*
 * Checks the text rules for whitespace, trimming, blankness, word splitting and length, at the
 * level of code points rather than bytes. Whitespace is tested one code point at a time against
 * two fixed lists, trimming through a parameterized suite, and length through a local table whose
 * rows carry their own labels.
 */
#include "text_rules.h"
#include "utf8_encode.h"

#include <gtest/gtest.h>

namespace {

const std::vector<char32_t> whitespace_set = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,
                                              0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002,
                                              0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                              0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

// Close relatives that are not whitespace here: zero-width space, Mongolian vowel separator, BOM,
// word joiner, escape, a letter.
const std::vector<char32_t> not_whitespace = {0x200B, 0x180E, 0xFEFF, 0x2060, 0x1B, 0x08, 0x7F, U'a', U'я'};

TEST(TextRules, WhitespaceIsExactlyTheNotebookSet) {
    for (char32_t c : whitespace_set) {
        // The cast makes the failure message show a hex number: C++20 deletes streaming a char32_t
        // to a narrow stream.
        EXPECT_TRUE(text_rules::is_whitespace(c)) << std::hex << static_cast<unsigned>(c);
        // And every one of them is trimmed from both ends and splits words.
        const std::string padded = utf8_encode(c) + "x" + utf8_encode(c) + "y" + utf8_encode(c);
        EXPECT_EQ(text_rules::trim(padded), "x" + utf8_encode(c) + "y") << std::hex << static_cast<unsigned>(c);
        // The words are views, so the padded string is a named local that outlives the comparison.
        EXPECT_EQ(text_rules::split_words(padded), (std::vector<std::string_view>{"x", "y"}));
    }
    for (char32_t c : not_whitespace) {
        EXPECT_FALSE(text_rules::is_whitespace(c)) << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(text_rules::trim(utf8_encode(c)), utf8_encode(c));
    }
}

struct TrimCase {
    std::string input;
    std::string trimmed;

    // GoogleTest finds this by argument-dependent lookup; the quotes keep an empty or all-blank
    // input visible in a failure.
    friend void PrintTo(const TrimCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }
};

class Trim : public testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesOnlyOuterWhitespace) {
    EXPECT_EQ(text_rules::trim(GetParam().input), GetParam().trimmed);
    // Ties the two functions together: a text is blank exactly when trimming leaves nothing, so "
    // \t\n\r " is blank and a lone zero-width space beside a letter is not.
    EXPECT_EQ(text_rules::is_blank(GetParam().input), GetParam().trimmed.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Trim,
                         testing::Values(TrimCase{"", ""}, TrimCase{" \t\n\r ", ""},
                                         TrimCase{"\u00A0\u3000молоко\u2028", "молоко"},
                                         TrimCase{"  купить\n\nмолоко \n", "купить\n\nмолоко"},
                                         TrimCase{"a  b", "a  b"}, TrimCase{"\u200Bx\u200B", "\u200Bx\u200B"}));

// Appends whole pieces, so a multi-byte character is never split; zero times gives an empty
// string.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

struct LengthCase {
    const char* what;
    std::string text;
    std::size_t code_points;
};

TEST(TextRules, LengthCountsCodePointsNotBytes) {
    // The repeated rows separate the two counts: 255 two-byte letters take 510 bytes and 255 emoji
    // take 1020, yet both must give 255.
    const LengthCase cases[] = {
        {"two-byte letters", repeated("ж", 255), 255},
        {"four-byte emoji", repeated("😀", 255), 255},
        {"three-byte ideographs", "日本語", 3},
        {"a letter and its combining accent", "e\u0301", 2},
        {"ASCII", "abc", 3},
        {"nothing", "", 0},
        // A broken sequence is still counted, never skipped or read past the end.
        {"a sequence cut short at the end", "a\xD0", 2},
        {"bytes that start no sequence", "\xFF\xFE", 2},
    };
    for (const LengthCase& c : cases) {
        EXPECT_EQ(text_rules::length(c.text), c.code_points) << c.what;
    }
}

} // namespace
