/*
 * Turns Ctrl+Tab and Ctrl+Shift+Tab pressed in a widget into plain Tab and Shift+Tab sent to its
 * window.
 */
#include "input/control_tab_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

ControlTabFilter::ControlTabFilter(QObject* parent) : QObject(parent) {}

bool ControlTabFilter::eventFilter(QObject* watched, QEvent* event) {
    // The widget test also makes the cast to QWidget below valid.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || !key->modifiers().testFlag(Qt::ControlModifier)) {
        return false;
    }
    // Hand the window a plain Tab or Shift+Tab: it moves the focus along the usual chain.
    const bool backwards = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
    QKeyEvent plain(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
    // Delivered before the call returns, so a stack event will do; without Control, it passes this
    // filter if it meets it again.
    QCoreApplication::sendEvent(static_cast<QWidget*>(watched)->window(), &plain);
    return true;
}
