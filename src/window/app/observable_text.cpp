/*
 * Keeps a string and a line edit in step, and calls the observers once per write, whichever side
 * it came from.
 */
#include "app/observable_text.h"

#include <QLineEdit>

void ObservableText::add_observer(std::function<void()> observer) {
    observers_.push_back(std::move(observer));
}

void ObservableText::bind(QLineEdit* field) {
    field_ = field;
    // Filled before the connection exists, so this first write calls no observer.
    field_->setText(value_);
    QObject::connect(field_, &QLineEdit::textChanged, &connections_, [this](const QString& text) {
        // The field announces our own writes too; those are announced once, by set().
        if (updating_field_) {
            return;
        }
        value_ = text;
        notify();
    });
}

void ObservableText::set(const QString& value) {
    value_ = value;
    // Writing an equal text would still move the user's cursor to the end.
    if (field_ != nullptr && field_->text() != value) {
        updating_field_ = true;
        field_->setText(value);
        updating_field_ = false;
    }
    notify();
}

void ObservableText::notify() {
    for (const auto& observer : observers_) {
        observer();
    }
}
