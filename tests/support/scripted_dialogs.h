#pragma once

#include "app/dialogs.h"

#include <QString>
#include <algorithm>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Called when the program shows a dialog the script did not expect. Each executable links one
// definition: tests add a GoogleTest failure (unexpected_dialog_fails_test.cpp), drivers and the
// benchmark print the dialog and exit with status 3 (unexpected_dialog_exits.cpp).
void report_unexpected_dialog(const std::string& description);

// The one test double for the notebook's dialogs. It answers questions and prompts from queues, one
// per kind, records every dialog it was asked to show, and reports a dialog that has no answer
// queued (or, with Notices::Unexpected, any warning or error) through report_unexpected_dialog.
class ScriptedDialogs final : public Dialogs {
public:
    // Whether warnings and errors are part of the script. Tests expect them and read `shown`;
    // drivers that must only ever do their action treat them as failures.
    enum class Notices { Expected, Unexpected };

    // Which of the four dialogs was shown: a kind spelt wrong in a test does not compile, so a check
    // that a kind was not shown cannot pass by comparing with a kind that does not exist.
    enum class Kind { Warning, Error, Question, Prompt };

    struct Shown {
        Kind kind;
        QString title;
        QString message;
        QString initial; // the prompt's initial text

        friend bool operator==(const Shown&, const Shown&) = default;
    };
    using ShownDialogs = std::vector<Shown>;

    explicit ScriptedDialogs(Notices notices = Notices::Expected) : notices_(notices) {}

    ShownDialogs shown;
    std::deque<bool> yes_no_answers;
    std::deque<std::optional<QString>> text_answers;
    // Runs once the prompt is open, before it is answered: what another copy of the notebook or
    // another program does while the user edits.
    std::function<void()> while_prompt_open;

    void warn(const QString& title, const QString& message) override { notice(Kind::Warning, title, message); }
    void show_error(const QString& title, const QString& message) override { notice(Kind::Error, title, message); }

    bool ask_yes_no(const QString& title, const QString& question) override {
        shown.push_back({Kind::Question, title, question, {}});
        if (yes_no_answers.empty()) {
            report_unexpected_dialog("unexpected question: " + describe(title, question));
            return false;
        }
        const bool answer = yes_no_answers.front();
        yes_no_answers.pop_front();
        return answer;
    }

    std::optional<QString> ask_text(const QString& title, const QString& prompt, const QString& initial) override {
        shown.push_back({Kind::Prompt, title, prompt, initial});
        if (while_prompt_open) {
            while_prompt_open();
        }
        if (text_answers.empty()) {
            report_unexpected_dialog("unexpected prompt: " + describe(title, prompt));
            return std::nullopt;
        }
        // Read as a flag and a string: GCC 12 warns, wrongly, that a copied optional<QString> may be
        // uninitialised in some translation units.
        const bool answered = text_answers.front().has_value();
        const QString text = text_answers.front().value_or(QString());
        text_answers.pop_front();
        return answered ? std::optional<QString>(text) : std::nullopt;
    }

    // The dialogs of the given kinds, in the order shown: the one way tests read what was shown.
    ShownDialogs shown_of(std::initializer_list<Kind> kinds) const {
        ShownDialogs found;
        for (const Shown& s : shown) {
            if (std::find(kinds.begin(), kinds.end(), s.kind) != kinds.end()) {
                found.push_back(s);
            }
        }
        return found;
    }

private:
    void notice(Kind kind, const QString& title, const QString& message) {
        shown.push_back({kind, title, message, {}});
        if (notices_ == Notices::Unexpected) {
            report_unexpected_dialog(std::string("unexpected ") + (kind == Kind::Warning ? "warning" : "error") + ": " +
                                     describe(title, message));
        }
    }
    static std::string describe(const QString& title, const QString& text) {
        return (title + ": " + text).toStdString();
    }

    Notices notices_;
};

// How a failed check prints a kind and a shown dialog.
inline std::ostream& operator<<(std::ostream& out, ScriptedDialogs::Kind kind) {
    switch (kind) {
    case ScriptedDialogs::Kind::Warning:
        return out << "warning";
    case ScriptedDialogs::Kind::Error:
        return out << "error";
    case ScriptedDialogs::Kind::Question:
        return out << "question";
    case ScriptedDialogs::Kind::Prompt:
        return out << "prompt";
    }
    return out << "?";
}

inline std::ostream& operator<<(std::ostream& out, const ScriptedDialogs::Shown& shown) {
    return out << shown.kind << " \"" << shown.title.toStdString() << ": " << shown.message.toStdString() << '"';
}
