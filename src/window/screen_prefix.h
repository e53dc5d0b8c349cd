#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

class QFont;

// How much text a screen can show at most: characters in all, characters on one line, and lines.
struct ScreenCapacity {
    std::size_t characters;
    std::size_t line_length;
    std::size_t lines;
};

// What the largest screen shows of text in the smaller of `first` and `second` (the list's font
// and the tool tip's, say), in lines that do not wrap, as a cell's: every character counted as
// narrow as the font's average, every line as low as its line spacing; and never less than a note
// of the notebook's own length limit, in characters, line length or lines.
ScreenCapacity screen_capacity(const QFont& first, const QFont& second);

// The same screen's lines wrapped at `line_length` characters, as a tool tip wraps them: a line
// without a break fills the screen, line after line, and so does the whole text.
ScreenCapacity wrapped_capacity(const ScreenCapacity& screen, std::size_t line_length);

// The start of a text that a screen can show, for display.
struct ScreenPrefix {
    QString text;      // with "…" after it when the text goes on
    std::size_t bytes; // of the UTF-8 text it shows
    bool cut;          // whether the text goes on past it
};

// The start of `utf8` within `capacity`: it ends where the text, one line of it or its line breaks
// outgrow what the screen can show. A note another program stored can be a megabyte long; laying out all of it
// for a cell or a tool tip would stop the window for seconds, and none of the rest could be seen.
ScreenPrefix screen_prefix(std::string_view utf8, const ScreenCapacity& capacity);
