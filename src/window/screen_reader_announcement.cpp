#include "screen_reader_announcement.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariant>
#include <QWidget>

// Why the event is sent here and not by QWidget::setAccessibleDescription: for a description
// change, Qt 6.4's AT-SPI bridge (AtSpiAdaptor::notify, QAccessible::DescriptionChanged) sends a
// reference to the object as the event's data where AT-SPI carries the new text. A screen reader
// that speaks the data of such an event (Orca's onDescriptionChanged) then has nothing it can say.
// So the one signal the bridge would have sent is sent here, with the text, and the widget's
// description is left alone, so that the bridge sends nothing of its own.
//
// The screen reader matches an event to the focused object by the sender and the object path, so
// the signal must come from the bridge's own connection to the accessibility bus (QtDBus knows it
// by the name the bridge gave it, "a11y") and name the object as the bridge does: its path ends in
// the interface's QAccessible::uniqueId. The arguments are laid out as the bridge lays out its own
// events: kind, two numbers, the data, and a reference to the application's root object.
namespace {

const char* const announced_property = "notebook_announced_description";
const QString bridge_connection = QStringLiteral("a11y");
const QString object_path_prefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString root_path = QStringLiteral("/org/a11y/atspi/accessible/root");

void send_description_change(QAccessibleInterface& accessible, const QString& text) {
    QDBusConnection bus(bridge_connection);
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage change =
        QDBusMessage::createSignal(object_path_prefix + QString::number(QAccessible::uniqueId(&accessible)),
                                   QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(root_path);
    application.endStructure();
    change << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(application);
    bus.send(change);
}

} // namespace

void announce_as_description(QWidget& widget, const QString& text) {
    widget.setProperty(announced_property, text);
    if (!QAccessible::isActive()) {
        return;
    }
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget)) {
        send_description_change(*accessible, text);
    }
}

std::optional<QString> announced_description(const QWidget& widget) {
    const QVariant announced = widget.property(announced_property);
    if (!announced.isValid()) {
        return std::nullopt;
    }
    return announced.toString();
}
