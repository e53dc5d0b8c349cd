#pragma once

#include <QString>
#include <optional>

// The modal dialogs the notebook asks through. The program uses the real Qt dialogs; tests answer
// through their own implementation without a modal loop.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void warn(const QString& title, const QString& message) = 0;
    virtual void show_error(const QString& title, const QString& message) = 0;
    // True only when the user answers yes.
    virtual bool ask_yes_no(const QString& title, const QString& question) = 0;
    // The confirmed text, or nothing when the user cancels.
    virtual std::optional<QString> ask_text(const QString& title, const QString& prompt, const QString& initial) = 0;
};
