#include "input/return_presses_button.h"

#include <QAbstractButton>
#include <QKeyEvent>

ReturnPressesButton::ReturnPressesButton(QObject* parent) : QObject(parent) {}

bool ReturnPressesButton::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool return_key = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the keypad comes with the keypad modifier; any other modifier makes it another key.
    if (!return_key || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    // A key held down presses the button once, as Space does.
    if (!key->isAutoRepeat()) {
        button->click();
    }
    return true;
}
