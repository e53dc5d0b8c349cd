/*
 * Captures accessibility output by two routes that meet in one list of spoken texts. Events arrive
 * through a process-wide update handler, which files them at once in the current recorder; D-Bus
 * signals travel over a private socket and arrive only when the event loop runs. Reading or
 * clearing the spoken texts therefore first sends a numbered marker down the same connection and
 * waits for it. The constructor opens both routes and the destructor closes them, so one recorder
 * at a time can be active.
 */
#include "screen_reader_recorder.h"

#include "accessibility/atspi_bridge.h"

#include <QDBusServer>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <stdexcept>

namespace {

// The bridge's own names, from the code the recorder checks (atspi_bridge.h says what only a real
// screen reader can tell about them).
const QString& bridge_connection = atspi_bridge::connection_name;
const QString& object_path_prefix = atspi_bridge::object_path_prefix;
const QString& event_interface = atspi_bridge::event_interface;
const QString marker_kind = QStringLiteral("notebook-test-marker");

// The update handler is a plain function without a context argument, so record() finds its
// recorder here. A non-null value also bars a second recorder.
ScreenReaderRecorder* current = nullptr;

QPlatformAccessibility* platform_accessibility() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration != nullptr ? integration->accessibility() : nullptr;
}

} // namespace

ScreenReaderRecorder::ScreenReaderRecorder() {
    QPlatformAccessibility* platform = platform_accessibility();
    // Checked before anything is changed, so a refused second recorder leaves the first one
    // recording.
    if (platform == nullptr || current != nullptr) {
        throw std::logic_error("no accessibility layer to record from, or a recorder already records");
    }
    current = this;
    platform->setActive(true);
    QAccessible::installUpdateHandler(&ScreenReaderRecorder::record);

    server_ = std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=") + QDir::tempPath());
    // Runs from the event loop once the client end connects. The empty service and path match
    // signals from any object, since each accessible object sends under its own path.
    connect(server_.get(), &QDBusServer::newConnection, this, [this](const QDBusConnection& peer) {
        peer_ = peer;
        peer_->connect(QString(), QString(), event_interface, QStringLiteral("PropertyChange"), this,
                       SLOT(property_changed(QDBusMessage)));
    });
    // Registers the client end under the bridge's name, so code that looks up that name sends into
    // this socket.
    QDBusConnection::connectToPeer(server_->address(), bridge_connection);
    QElapsedTimer waited;
    waited.start();
    // qWait runs the event loop, without which newConnection would not be delivered; peer_ being
    // set ends the wait.
    while (!peer_ && waited.elapsed() < 10'000) {
        QTest::qWait(5);
    }
    if (!peer_ || !QDBusConnection(bridge_connection).isConnected()) {
        throw std::runtime_error("the private connection to stand in for the accessibility bus did not open");
    }
}

ScreenReaderRecorder::~ScreenReaderRecorder() {
    QDBusConnection::disconnectFromPeer(bridge_connection);
    QAccessible::installUpdateHandler(nullptr);
    if (QPlatformAccessibility* platform = platform_accessibility()) {
        platform->setActive(false);
    }
    current = nullptr;
}

void ScreenReaderRecorder::record(QAccessibleEvent* event) {
    if (current == nullptr) {
        return;
    }
    // The object is held by a QPointer, so an event whose object is later destroyed reads as null
    // instead of dangling.
    current->events_.push_back({event->type(), event->object()});
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt has this event type only from 6.8 on, hence the version check around it.
    if (event->type() == QAccessible::Announcement) {
        current->said_.push_back({QAccessible::uniqueId(event->accessibleInterface()),
                                  static_cast<QAccessibleAnnouncementEvent*>(event)->message()});
    }
#endif
}

void ScreenReaderRecorder::property_changed(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // Markers are taken out first, so they never count as description changes.
    if (arguments.size() >= 2 && arguments.at(0).toString() == marker_kind) {
        markers_received_ = arguments.at(1).toInt();
        return;
    }
    if (arguments.size() < 4 || arguments.at(0).toString() != QStringLiteral("accessible-description") ||
        !message.path().startsWith(object_path_prefix)) {
        return;
    }
    // The rest of the path after the prefix is the object's id in decimal: a path ending in 42
    // after the prefix gives 42. The new text is the fourth argument, wrapped in a D-Bus variant.
    const Heard change{message.path().mid(object_path_prefix.size()).toUInt(),
                       arguments.at(3).value<QDBusVariant>().variant().toString()};
    description_signals_.push_back(change);
    if (!change.text.isEmpty()) {
        said_.push_back(change);
    }
}

std::vector<ScreenReaderRecorder::Event> ScreenReaderRecorder::events_of(QAccessible::Event type) const {
    std::vector<Event> found;
    for (const Event& event : events_) {
        if (event.type == type) {
            found.push_back(event);
        }
    }
    return found;
}

void ScreenReaderRecorder::flush() {
    // Signals on one connection arrive in the order they were sent: once a marker sent after them
    // has come, so has every signal the program sent before it.
    const int marker = ++markers_sent_;
    // Uses the interface and signal name the recorder subscribes to, so the marker takes the same
    // way as the real signals.
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/"), event_interface, QStringLiteral("PropertyChange"));
    signal << marker_kind << marker << 0 << QVariant::fromValue(QDBusVariant(QString()));
    QDBusConnection(bridge_connection).send(signal);
    QElapsedTimer waited;
    waited.start();
    // Numbers only grow, so a late marker 2 does not end the wait for marker 3.
    while (markers_received_ < marker && waited.elapsed() < 30'000) {
        QTest::qWait(5);
    }
    if (markers_received_ < marker) {
        throw std::runtime_error("a signal on the private connection never arrived");
    }
}

// Returns a copy and keeps the list, so a later call repeats these texts unless clear() came
// between.
std::vector<ScreenReaderRecorder::Heard> ScreenReaderRecorder::heard() {
    flush();
    return said_;
}

void ScreenReaderRecorder::clear() {
    // Without this, a signal sent before the call could arrive afterwards and look new.
    flush();
    events_.clear();
    said_.clear();
    description_signals_.clear();
}

// Gives 0 when focused_part finds no accessible interface.
QAccessible::Id accessible_id(QWidget* widget) {
    QAccessibleInterface* accessible = focused_part(*widget);
    return accessible != nullptr ? QAccessible::uniqueId(accessible) : 0;
}
