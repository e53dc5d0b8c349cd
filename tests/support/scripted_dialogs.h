#pragma once

#include "dialogs.h"

#include <deque>
#include <gtest/gtest.h>
#include <vector>

// Answers the notebook's dialogs from a script and records every dialog it was asked to show.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString kind; // "warn", "error", "yes_no" or "text"
        QString title;
        QString message;
        QString initial; // the prompt's initial text
    };

    std::vector<Shown> shown;
    std::deque<bool> yes_no_answers;
    std::deque<std::optional<QString>> text_answers;

    void warn(const QString& title, const QString& message) override { shown.push_back({"warn", title, message, {}}); }
    void show_error(const QString& title, const QString& message) override {
        shown.push_back({"error", title, message, {}});
    }
    bool ask_yes_no(const QString& title, const QString& question) override {
        shown.push_back({"yes_no", title, question, {}});
        if (yes_no_answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question.toStdString();
            return false;
        }
        const bool answer = yes_no_answers.front();
        yes_no_answers.pop_front();
        return answer;
    }
    std::optional<QString> ask_text(const QString& title, const QString& prompt, const QString& initial) override {
        shown.push_back({"text", title, prompt, initial});
        if (text_answers.empty()) {
            ADD_FAILURE() << "unexpected prompt: " << prompt.toStdString();
            return std::nullopt;
        }
        // Read as a flag and a string: GCC 12 warns, wrongly, that a copied optional<QString> may be
        // uninitialised in some translation units.
        const bool answered = text_answers.front().has_value();
        const QString text = text_answers.front().value_or(QString());
        text_answers.pop_front();
        return answered ? std::optional<QString>(text) : std::nullopt;
    }
};
