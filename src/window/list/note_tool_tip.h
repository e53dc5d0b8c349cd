#pragma once

#include <QString>
#include <cstddef>

// The tool tip that shows a note whole: rich text, so the toolkit wraps long lines, with every
// character of the note escaped, so nothing in a note is read as markup; line breaks and runs of
// spaces are kept. Lines wrap at the width of `tool_tip_line_length` average characters; a run
// with no place to break that is wider gets zero-width spaces, so it wraps instead of running off
// the screen.
QString note_tool_tip(const QString& note);

inline constexpr int tool_tip_line_length = 70;
// The most lines of a note's text a tool tip lays out (more only for a note the notebook could store
// itself, which it always shows whole): a tip taller than that covers the list it explains, and
// laying out a screenful of rich text takes longer than a glance at the pointer allows.
inline constexpr std::size_t tool_tip_most_lines = 24;
