/*
 * Runs a callback when the left button is double-clicked on a watched object, then lets the event
 * through so the object still handles it.
 */
#include "input/double_click_filter.h"

#include <QMouseEvent>

DoubleClickFilter::DoubleClickFilter(std::function<void()> on_double_click, QObject* parent)
    : QObject(parent), on_double_click_(std::move(on_double_click)) {}

bool DoubleClickFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        on_double_click_();
    }
    return QObject::eventFilter(watched, event);
}
