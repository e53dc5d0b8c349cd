#include "input/selection_after_focus.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

SelectionAfterFocus::SelectionAfterFocus(QObject* parent) : QObject(parent) {}

bool SelectionAfterFocus::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field == nullptr || event->type() != QEvent::FocusIn) {
        return false;
    }
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason) {
        return false;
    }
    // The field gets the focus as if it came some other way, which selects nothing, and selects its
    // text once the focus has been reported, as it would have done for the keyboard.
    QFocusEvent without_selection(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(field, &without_selection);
    QMetaObject::invokeMethod(
        field,
        [field = QPointer<QLineEdit>(field)] {
            if (field != nullptr && field->hasFocus() && !field->hasSelectedText()) {
                field->selectAll();
            }
        },
        Qt::QueuedConnection);
    return true;
}
