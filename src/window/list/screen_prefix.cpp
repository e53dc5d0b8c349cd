/*
 * Works out how much of a text is worth laying out and cuts it there. Font metrics and the screen
 * size give a ScreenText; cell_limit builds a TextLimit from that, tool_tip_limit from a set
 * number of lines; screen_prefix_bytes then walks the UTF-8 text until one of the limit's counts
 * is full. screen_prefix converts only that part, so the cost follows the limit and not the length
 * of the text.
 */
#include "list/screen_prefix.h"

#include "app/utf8_text.h"
#include "list/line_breaks.h"
#include "text_rules.h"
#include "utf8_cursor.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

// A note this program stores is never cut, whatever the screen: a screen reader reads the cell's
// whole text, and the tool tip shows the whole note.
constexpr auto whole_note = text_rules::max_note_length;
// Used when the platform reports no screen at all.
constexpr QSize fallback_screen(3840, 2160);

QSize largest_screen() {
    QSize largest;
    // Width and height grow separately: a 1920x1080 screen beside a 1080x1920 one gives 1920x1920.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize size = screen->size();
        largest = largest.isValid() ? largest.expandedTo(size) : size;
    }
    return largest.isValid() && !largest.isEmpty() ? largest : fallback_screen;
}

} // namespace

ScreenText screen_text(const QFont& first, const QFont& second) {
    const QFontMetricsF a(first);
    const QFontMetricsF b(second);
    // At least 1, so that a font reporting no width or line height cannot cause a division by
    // zero.
    const qreal narrowest = std::max<qreal>(1, std::min(a.averageCharWidth(), b.averageCharWidth()));
    const qreal lowest = std::max<qreal>(1, std::min(a.lineSpacing(), b.lineSpacing()));
    const QSize screen = largest_screen();
    return {static_cast<std::size_t>(std::ceil(screen.height() / lowest)),
            static_cast<std::size_t>(std::ceil(screen.width() / narrowest))};
}

TextLimit cell_limit(const ScreenText& screen) {
    const std::size_t lines = std::max(screen.lines, whole_note);
    const std::size_t line_length = std::max(screen.line_length, whole_note);
    return {lines * line_length, line_length, lines};
}

// 24 lines of 70 give 1680 characters and 23 breaks; `most_lines` must be at least 1, as the
// subtraction is unsigned.
TextLimit tool_tip_limit(std::size_t most_lines, std::size_t line_length) {
    return {most_lines * line_length, line_length, most_lines - 1, true};
}

bool within_note_limit(std::string_view utf8) {
    std::size_t characters = 0;
    for (Utf8Cursor cursor(utf8); !cursor.at_end(); cursor.advance()) {
        if (++characters > whole_note) {
            return false;
        }
    }
    return true;
}

std::size_t screen_prefix_bytes(std::string_view utf8, const TextLimit& limit) {
    std::size_t characters = 0;
    std::size_t on_this_line = 0;
    std::size_t line_breaks = 0;
    char32_t previous = 0;
    Utf8Cursor cursor(utf8);
    for (; !cursor.at_end(); cursor.advance()) {
        const char32_t c = cursor.valid() ? cursor.code_point() : 0xFFFD;
        const bool line_break = starts_new_break(previous, c);
        // A line full to its length: the text ends there in a cell, and goes on in the next line
        // where lines wrap.
        const bool wraps_here = !breaks_line(c) && on_this_line == limit.line_length;
        // Checked before `c` is counted, so on a break the cursor still stands at the start of `c`
        // and the cut falls between characters.
        if (characters == limit.characters || ((line_break || wraps_here) && line_breaks == limit.lines) ||
            (wraps_here && !limit.wraps)) {
            break;
        }
        ++characters;
        if (line_break || wraps_here) {
            ++line_breaks;
            // A wrapped character is itself the first on the new line: at length 3, the "d" of
            // "abcdef" leaves the count at 1.
            on_this_line = line_break ? 0 : 1;
        } else if (!breaks_line(c)) {
            ++on_this_line;
        }
        previous = c;
    }
    return cursor.at_end() ? utf8.size() : cursor.offset();
}

ScreenPrefix screen_prefix(std::string_view utf8, const TextLimit& limit) {
    const std::size_t bytes = screen_prefix_bytes(utf8, limit);
    ScreenPrefix prefix{from_utf8(utf8.substr(0, bytes)), bytes, bytes < utf8.size()};
    if (prefix.cut) {
        prefix.text += ellipsis;
    }
    return prefix;
}
