#pragma once

#include "dialogs.h"

#include <QString>
#include <optional>

// Answers the program's questions as a decided user would: yes to every question, `next_text` to
// the edit prompt. Warnings and errors are recorded, since in a measured action they mean the
// action stopped early.
class AnsweringDialogs final : public Dialogs {
public:
    QString next_text;
    std::optional<QString> unexpected;

    void warn(const QString& title, const QString& message) override { unexpected = title + ": " + message; }
    void show_error(const QString& title, const QString& message) override { unexpected = title + ": " + message; }
    bool ask_yes_no(const QString& /*title*/, const QString& /*question*/) override { return true; }
    std::optional<QString> ask_text(const QString& /*title*/, const QString& /*prompt*/,
                                    const QString& /*initial*/) override {
        return next_text;
    }
};
