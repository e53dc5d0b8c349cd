#include "app/qt_dialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

void QtDialogs::warn(const QString& title, const QString& message) {
    QMessageBox::warning(parent_, title, message);
}

void QtDialogs::show_error(const QString& title, const QString& message) {
    QMessageBox::critical(parent_, title, message);
}

bool QtDialogs::ask_yes_no(const QString& title, const QString& question) {
    return QMessageBox::question(parent_, title, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::ask_text(const QString& title, const QString& prompt, const QString& initial) {
    bool confirmed = false;
    QString text = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, initial, &confirmed);
    if (!confirmed) {
        return std::nullopt;
    }
    return text;
}
