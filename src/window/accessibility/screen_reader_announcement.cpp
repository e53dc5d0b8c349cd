#include "accessibility/screen_reader_announcement.h"

#include "accessibility/atspi_bridge.h"

#include <QAccessible>
#include <QVariant>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#endif

// The way the text goes is chosen by what the toolkit sends, by its version.
//
// From Qt 6.8 on: a QAccessibleAnnouncementEvent, which the toolkit's AT-SPI bridge sends as an
// announcement (object:announcement) carrying the text. A screen reader says each one, the same
// text twice in a row too, which a description change does not give: Orca 48 keeps quiet about a
// description equal to the one it last heard, so a count equal to the last one went unsaid. The
// toolkit sends the text itself, and the program sends nothing of its own.
//
// Before Qt 6.8 there is no announcement event, and the way left is a change of the focused object's
// description, whose new text a screen reader says (Orca's onDescriptionChanged speaks the event's
// data). For a description change, though, Qt 6.4's bridge (AtSpiAdaptor::notify,
// QAccessible::DescriptionChanged) sends a reference to the object as the event's data where AT-SPI
// carries the new text, and a screen reader then has nothing it can say. So the program sends that
// one signal itself, with the text, and leaves the widget's description alone, so that the bridge
// sends nothing of its own.
//
// The screen reader matches that signal to the focused object by the sender and the object path, so
// it must come from the bridge's own connection to the accessibility bus (QtDBus knows it by the
// name the bridge gave it, "a11y") and name the object as the bridge does: its path ends in the
// interface's QAccessible::uniqueId. The arguments are laid out as the bridge lays out its own
// events: kind, two numbers, the data, and a reference to the application's root object. What the
// program assumes of the bridge is in atspi_bridge.h.

QAccessibleInterface* focused_part(QWidget& widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    while (accessible != nullptr) {
        QAccessibleInterface* child = accessible->focusChild();
        if (child == nullptr || child == accessible) {
            break;
        }
        accessible = child;
    }
    return accessible;
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)

namespace {

const char* const announced_property = "notebook_announced_description";

void send_description_change(QDBusConnection& bus, QAccessibleInterface& accessible, const QString& text) {
    QDBusMessage change = QDBusMessage::createSignal(atspi_bridge::object_path_prefix +
                                                         QString::number(QAccessible::uniqueId(&accessible)),
                                                     atspi_bridge::event_interface, QStringLiteral("PropertyChange"));
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(atspi_bridge::root_path);
    application.endStructure();
    change << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(application);
    bus.send(change);
}

} // namespace

#endif

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void announce(QWidget& widget, const QString& text) {
    if (!QAccessible::isActive()) {
        return;
    }
    if (QAccessibleInterface* accessible = focused_part(widget)) {
        QAccessibleAnnouncementEvent announcement(accessible, text);
        QAccessible::updateAccessibility(&announcement);
    }
}

std::optional<QString> announced_description(const QWidget& /*widget*/) {
    return std::nullopt;
}

#else

void announce(QWidget& widget, const QString& text) {
    widget.setProperty(announced_property, text);
    if (!QAccessible::isActive()) {
        return;
    }
    QDBusConnection bus(atspi_bridge::connection_name);
    QAccessibleInterface* accessible = focused_part(widget);
    if (!bus.isConnected() || accessible == nullptr) {
        return;
    }
    send_description_change(bus, *accessible, text);
    // A screen reader keeps the text as the object's description, and would read it again, out of
    // date, whenever it comes back to the object. Where the object has no description of its own (a
    // button, a row), an empty one follows at once, which it does not say. A line edit reports the
    // announced text as its description (line_edit_accessible.h): its description is the text.
    if (accessible->text(QAccessible::Description).isEmpty()) {
        send_description_change(bus, *accessible, QString());
    }
}

std::optional<QString> announced_description(const QWidget& widget) {
    const QVariant announced = widget.property(announced_property);
    if (!announced.isValid()) {
        return std::nullopt;
    }
    return announced.toString();
}

#endif
