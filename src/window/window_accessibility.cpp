#include "window_accessibility.h"

#include "line_edit_accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

namespace {

// The viewport of an item view: the widget its rows are drawn on. The view's accessible interface
// (a table or tree) has the rows and headers for children, not the viewport, and from Qt 6.8 on the
// toolkit's AT-SPI bridge sends a list's "model-changed" from the viewport. A screen reader then
// asks the viewport for its index in its parent, and the view's interface, asked for the index of
// a child it does not have, warns on the standard error stream each time. So the viewport names
// the view's own parent as its parent, whose interface answers "none" without a word; it stays an
// unnamed client area inside the window, and the view stays the parent of the rows.
class ItemViewportAccessible : public QAccessibleWidget {
public:
    ItemViewportAccessible(QWidget* viewport, QAbstractItemView* view)
        : QAccessibleWidget(viewport, QAccessible::Client), view_(view) {}

    QAccessibleInterface* parent() const override {
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(view_);
        return view != nullptr ? view->parent() : QAccessibleWidget::parent();
    }

private:
    QAbstractItemView* view_;
};

QAccessibleInterface* item_viewport_interface(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String("QWidget") || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
    if (view == nullptr || view->viewport() != widget) {
        return nullptr;
    }
    return new ItemViewportAccessible(widget, view);
}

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
    QAccessible::installFactory(item_viewport_interface);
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
