/*
 * Runs a table of texts and limits through screen_prefix and checks the shortened text, the cut
 * flag and the byte count against one expected string. Each row becomes its own named test.
 */
#include "list/screen_prefix.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct PrefixCase {
    const char* name;
    std::string text;
    // The third value counts line breaks, not lines: with 2, "1\n2\v3" keeps three lines and the
    // cut falls before the third break.
    TextLimit limit;
    // Includes the closing "…" when a cut is expected; the cut flag is checked against it, so a
    // text that fits must not itself end in "…".
    QString shown;

    friend void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }
};

class ScreenPrefixOf : public testing::TestWithParam<PrefixCase> {};

// Characters are counted as code points, malformed bytes as one each, and line breaks of every
// kind; a cut never splits a character, and "…" says the text goes on.
TEST_P(ScreenPrefixOf, KeepsWhatFitsAndMarksTheRest) {
    const PrefixCase& c = GetParam();
    const ScreenPrefix prefix = screen_prefix(c.text, c.limit);
    EXPECT_EQ(prefix.text, c.shown);
    EXPECT_EQ(prefix.cut, c.shown.endsWith(QChar(0x2026)));
    // The byte count refers to the source and leaves out the mark: "молоко!" cut after six letters
    // gives 12 bytes.
    EXPECT_EQ(QString::fromUtf8(c.text.substr(0, prefix.bytes)) + (prefix.cut ? QString(QChar(0x2026)) : QString()),
              c.shown);
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores. The malformed literal is split because "b" would otherwise extend the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScreenPrefixOf,
    testing::Values(PrefixCase{"fits", "молоко", {6, 100, 1}, "молоко"},
                    PrefixCase{"one_character_too_many", "молоко!", {6, 100, 1}, "молоко…"},
                    PrefixCase{"four_byte_characters", "😀😀😀", {2, 100, 1}, "😀😀…"},
                    PrefixCase{"malformed_bytes_count_as_characters",
                               "a\xff\xfe"
                               "b",
                               {3, 100, 1},
                               QString("a") + QChar(0xFFFD) + QChar(0xFFFD) + QChar(0x2026)},
                    PrefixCase{"lines", "1\n2\v3\u20284", {100, 100, 2}, "1\n2\v3…"},
                    // A Windows line end is one break, as the layout draws it.
                    PrefixCase{"windows_line_ends", "1\r\n2\r\n3\r4", {100, 100, 2}, "1\r\n2\r\n3…"},
                    PrefixCase{"lines_wrapped", "абвгдеж\nз", {100, 3, 1, true}, "абвгде…"},
                    PrefixCase{"lines_wrapped_that_fit", "абвгде\nж", {100, 3, 2, true}, "абвгде\nж"},
                    PrefixCase{"lines_that_fit", "1\n2", {100, 100, 2}, "1\n2"},
                    PrefixCase{"a_line_too_long", "абвгд\nе", {100, 3, 5}, "абв…"},
                    PrefixCase{"lines_as_long_as_fit", "абв\nгде\nж", {100, 3, 5}, "абв\nгде\nж"},
                    PrefixCase{"empty", "", {0, 0, 0}, ""}),
    [](const testing::TestParamInfo<PrefixCase>& param_info) { return std::string(param_info.param.name); });

} // namespace
