#pragma once

#include <QString>

// The tool tip that shows a note whole: rich text, so the toolkit wraps long lines, with every
// character of the note escaped, so nothing in a note is read as markup; line breaks and runs of
// spaces are kept. Lines wrap at the width of `tool_tip_line_length` average characters; a run
// with no place to break that is wider gets zero-width spaces, so it wraps instead of running off
// the screen.
QString note_tool_tip(const QString& note);

inline constexpr int tool_tip_line_length = 70;
