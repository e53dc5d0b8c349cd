/*
 * Applies one rule to the entered text, giving back either the text to store or a refusal, with or
 * without a warning.
 */
#include "app/note_text_rules.h"

#include "text_rules.h"

QString empty_note_message() {
    return QStringLiteral("Заметка не может быть пустой!");
}

QString too_long_note_message() {
    return QStringLiteral("Заметка не может превышать %1 символов!").arg(text_rules::max_note_length);
}

CheckedNote check_note_text(const NoteTextRule& rule, std::string_view entered) {
    std::string text = rule.trims ? text_rules::trim(entered) : std::string(entered);
    if (text_rules::is_blank(text)) {
        return {std::nullopt, rule.warns_when_blank ? std::optional<QString>(empty_note_message()) : std::nullopt};
    }
    // Exactly max_note_length still passes; surrounding whitespace counts towards it only where
    // the rule does not trim.
    if (text_rules::length(text) > text_rules::max_note_length) {
        return {std::nullopt, too_long_note_message()};
    }
    return {std::move(text), std::nullopt};
}
