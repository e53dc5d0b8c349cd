#pragma once

#include "app/dialogs.h"

#include <QMessageBox>
#include <QPointer>

class QDialog;
class QInputDialog;
class QWidget;

// The toolkit's standard dialogs, modal over the given window.
//
// Each kind of dialog is made the first time it is needed and then kept, hidden, for the window's
// life. A dialog deleted as soon as it closes leaves a screen reader holding a window that no
// longer exists: the events of its closing reach the reader after it is gone, the reader keeps it
// as the active window and asks after it on every key press, and the toolkit's accessibility
// bridge answers each of those questions with a warning on the standard error stream (thousands
// in one session with Orca 48). A kept dialog answers as a hidden window.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    void warn(const QString& title, const QString& message) override;
    void show_error(const QString& title, const QString& message) override;
    bool ask_yes_no(const QString& title, const QString& question) override;
    std::optional<QString> ask_text(const QString& title, const QString& prompt, const QString& initial) override;

private:
    // Runs a dialog modally over the window; returns its result.
    int run(QDialog& dialog);
    // Shows the kept message box of this icon and buttons with the title and text, the focus on
    // `first`, as the toolkit's static functions open a new one; returns the button pressed.
    QMessageBox::StandardButton show_box(QPointer<QMessageBox>& box, QMessageBox::Icon icon,
                                         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton first,
                                         const QString& title, const QString& text);

    QWidget* parent_;
    QPointer<QMessageBox> warning_;
    QPointer<QMessageBox> error_;
    QPointer<QMessageBox> question_;
    QPointer<QInputDialog> prompt_;
};
