#pragma once

#include "app/dialogs.h"

class QWidget;

// The toolkit's standard dialogs, modal over the given window.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    void warn(const QString& title, const QString& message) override;
    void show_error(const QString& title, const QString& message) override;
    bool ask_yes_no(const QString& title, const QString& question) override;
    std::optional<QString> ask_text(const QString& title, const QString& prompt, const QString& initial) override;

private:
    QWidget* parent_;
};
