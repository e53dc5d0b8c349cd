#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QLineEdit;

// A text whose every write is announced, even a write of the text it already holds. Bound to a line
// edit, it follows each change the field makes and shows each value the program sets.
class ObservableText {
public:
    void add_observer(std::function<void()> observer);
    void bind(QLineEdit* field);

    const QString& get() const { return value_; }
    void set(const QString& value);

private:
    void notify();

    QString value_;
    QLineEdit* field_ = nullptr;
    bool updating_field_ = false;
    std::vector<std::function<void()>> observers_;
    // The context of the field's connection to this object: declared last, it is destroyed first, and
    // the field, which outlives this object, can no longer reach it.
    QObject connections_;
};
