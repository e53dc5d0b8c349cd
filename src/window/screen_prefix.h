#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

class QFont;

// How much text a screen can show at most: characters and lines.
struct ScreenCapacity {
    std::size_t characters;
    std::size_t lines;
};

// What the largest screen shows of text in the smaller of `first` and `second` (the list's font
// and the tool tip's, say), counted generously: every character as narrow as the font's average,
// every line as short as its line spacing.
ScreenCapacity screen_capacity(const QFont& first, const QFont& second);

// The start of a text that a screen can show, for display.
struct ScreenPrefix {
    QString text;      // with "…" after it when the text goes on
    std::size_t bytes; // of the UTF-8 text it shows
    bool cut;          // whether the text goes on past it
};

// The start of `utf8` within `capacity`: no more characters, and no more line breaks, than a
// screen can show. A note another program stored can be a megabyte long; laying out all of it
// for a cell or a tool tip would stop the window for seconds, and none of the rest could be seen.
ScreenPrefix screen_prefix(std::string_view utf8, const ScreenCapacity& capacity);
