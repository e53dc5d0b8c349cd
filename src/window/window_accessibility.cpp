#include "window_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface* plain_window_interface(const QString& class_name, QObject* object) {
    // Only a bare QWidget that is a window; every other class keeps Qt's own interface.
    if (class_name != QLatin1String("QWidget") || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow()) {
        return nullptr;
    }
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void announce_plain_windows_as_windows() {
    QAccessible::installFactory(plain_window_interface);
}
