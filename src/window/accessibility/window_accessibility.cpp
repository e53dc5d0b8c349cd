#include "accessibility/window_accessibility.h"

#include "accessibility/line_edit_accessible.h"
#include "accessibility/selectable_label_accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHeaderView>
#include <QWidget>

namespace {

// The header of an item view, the widget that draws the column captions. The view's accessible
// interface (a table or tree) has the header's sections for children, as column headers, not the
// header widget, which the toolkit gives an interface of its own as a plain widget. From Qt 6.8 on
// the toolkit's AT-SPI bridge sends "model-changed" from that widget each time the list is filled
// anew (the header is an item view on the same model); a screen reader then asks the widget for its
// index in its parent, and the view's interface, asked for the index of a child it does not have,
// warns on the standard error stream each time. So the header widget names the view's own parent
// as its parent, whose interface answers "none" without a word; it stays an unnamed client area
// inside the window, and the view stays the parent of the column headers.
class ItemViewHeaderAccessible : public QAccessibleWidget {
public:
    ItemViewHeaderAccessible(QHeaderView* header, QAbstractItemView* view)
        : QAccessibleWidget(header, QAccessible::Client), view_(view) {}

    QAccessibleInterface* parent() const override {
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(view_);
        return view != nullptr ? view->parent() : QAccessibleWidget::parent();
    }

private:
    QAbstractItemView* view_;
};

QAccessibleInterface* item_view_header_interface(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String("QHeaderView")) {
        return nullptr;
    }
    auto* header = qobject_cast<QHeaderView*>(object);
    auto* view = header != nullptr ? qobject_cast<QAbstractItemView*>(header->parentWidget()) : nullptr;
    if (view == nullptr) {
        return nullptr;
    }
    return new ItemViewHeaderAccessible(header, view);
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
    QAccessible::installFactory(item_view_header_interface);
    QAccessible::installFactory(line_edit_interface);
    QAccessible::installFactory(selectable_label_interface);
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
