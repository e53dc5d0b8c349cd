#include "window_accessibility.h"

#include "line_edit_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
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

void install_accessibility_interfaces() {
    QAccessible::installFactory(plain_window_interface);
    QAccessible::installFactory(line_edit_interface);
}

void announce_shown_tool_tip() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::ToolTip && window->isVisible()) {
            // Reported as shown, the bridge tells a screen reader the tool tip's "showing" state.
            QAccessibleEvent shown(window, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&shown);
        }
    }
}
