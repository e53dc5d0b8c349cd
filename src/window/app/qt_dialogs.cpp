#include "app/qt_dialogs.h"

#include "app/close_request_during_dialog.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>

int QtDialogs::run(QDialog& dialog) {
    // The window manager's close of the window, which the toolkit drops while the dialog blocks it,
    // ends the dialog and then the program.
    const CloseRequestDuringDialog close_request(*parent_->window());
    return dialog.exec();
}

QMessageBox::StandardButton QtDialogs::show_box(QPointer<QMessageBox>& box, QMessageBox::Icon icon,
                                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton first,
                                                const QString& title, const QString& text) {
    if (box == nullptr) {
        box = new QMessageBox(icon, QString(), QString(), buttons, parent_);
    }
    box->setWindowTitle(title);
    box->setText(text);
    // A new box gives the focus to its first button; a kept one would keep it wherever the user
    // left it the time before. The default button takes the focus.
    box->setDefaultButton(first);
    run(*box);
    return box->standardButton(box->clickedButton());
}

void QtDialogs::warn(const QString& title, const QString& message) {
    show_box(warning_, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, title, message);
}

void QtDialogs::show_error(const QString& title, const QString& message) {
    show_box(error_, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, title, message);
}

bool QtDialogs::ask_yes_no(const QString& title, const QString& question) {
    return show_box(question_, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, title,
                    question) == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::ask_text(const QString& title, const QString& prompt, const QString& initial) {
    if (prompt_ == nullptr) {
        prompt_ = new QInputDialog(parent_);
        prompt_->setInputMode(QInputDialog::TextInput);
        prompt_->setTextEchoMode(QLineEdit::Normal);
    }
    prompt_->setWindowTitle(title);
    prompt_->setLabelText(prompt);
    prompt_->setTextValue(initial);
    if (run(*prompt_) != QDialog::Accepted) {
        return std::nullopt;
    }
    return prompt_->textValue();
}
