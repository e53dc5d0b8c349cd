#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

// What adding and editing do with the text the user gives them, one row per action. Both refuse
// a note longer than text_rules::max_note_length code points; they differ in whether the text is
// trimmed before it is measured and stored, and in whether blank text earns a warning.
struct NoteTextRule {
    const char* action;
    bool trims;            // stored and measured without surrounding whitespace; otherwise as entered
    bool warns_when_blank; // blank text: a warning, or silently nothing
};

inline constexpr NoteTextRule add_note_rule{"add", true, true};
inline constexpr NoteTextRule edit_note_rule{"edit", false, false};
inline constexpr std::array<NoteTextRule, 2> note_text_rules{add_note_rule, edit_note_rule};

// The warnings the rules give, as the user reads them.
QString empty_note_message();
QString too_long_note_message();

// The outcome of one rule on one text: the text to store, or nothing; and the warning to show, if any.
struct CheckedNote {
    std::optional<std::string> text;
    std::optional<QString> warning;
};

CheckedNote check_note_text(const NoteTextRule& rule, std::string_view entered);
