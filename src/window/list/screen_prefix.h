#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

class QFont;

// What a text shown cut ends with, in a cell, its tool tip or a line the cell is too narrow for.
inline constexpr QChar ellipsis(0x2026);

// How much text the largest screen holds: lines, and characters on one line.
struct ScreenText {
    std::size_t lines;
    std::size_t line_length;
};

// The largest screen's text in the smaller of `first` and `second` (the list's font and the tool
// tip's, say): every character counted as narrow as the font's average, every line as low as its
// line spacing.
ScreenText screen_text(const QFont& first, const QFont& second);

// How much of a text is laid out at most: characters in all, characters on one line, and line breaks
// (one fewer than lines).
// Where lines wrap, a line full to its length goes on in the next, which counts as a break; where
// they do not, the text ends there.
struct TextLimit {
    std::size_t characters;
    std::size_t line_length;
    std::size_t lines;
    bool wraps = false;
};

// For a cell, whose lines do not wrap: what the screen holds, and never less than a note of the
// notebook's own length limit, whatever its line breaks.
TextLimit cell_limit(const ScreenText& screen);
// For a tool tip, whose lines wrap at `line_length` characters: at most `most_lines` lines.
TextLimit tool_tip_limit(std::size_t most_lines, std::size_t line_length);
// Whether `utf8` is no longer than a note the notebook stores itself, which a tool tip shows whole.
bool within_note_limit(std::string_view utf8);

// The start of a text that a screen can show, for display.
struct ScreenPrefix {
    QString text;      // with "…" after it when the text goes on
    std::size_t bytes; // of the UTF-8 text it shows
    bool cut;          // whether the text goes on past it
};

// The start of `utf8` within `limit`: it ends where the text, one line of it or its line breaks
// outgrow the limit. A note another program stored can be a megabyte long; laying out all of it
// for a cell or a tool tip would stop the window for seconds, and none of the rest could be seen.
ScreenPrefix screen_prefix(std::string_view utf8, const TextLimit& limit);
// Only its length in bytes, for a caller that needs no text to show.
std::size_t screen_prefix_bytes(std::string_view utf8, const TextLimit& limit);
