#pragma once

// The characters that end a line of a note, wherever the window counts lines or looks for them (a
// cell's limit, a row's height, the tool tip): the mandatory breaks of Unicode's line breaking rules
// (UAX #14: BK, CR, LF, NL). A CR followed by an LF is one break, as the text layout draws it.
constexpr bool breaks_line(char32_t c) {
    switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Whether `c` after `previous` starts a line of its own: every break does but the LF of a CR LF.
constexpr bool starts_new_break(char32_t previous, char32_t c) {
    return breaks_line(c) && !(previous == U'\r' && c == U'\n');
}
