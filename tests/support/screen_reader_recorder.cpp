#include "screen_reader_recorder.h"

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

const QString bridge_connection = QStringLiteral("a11y");
const QString object_path_prefix = QStringLiteral("/org/a11y/atspi/accessible/");

ScreenReaderRecorder* current = nullptr;

QPlatformAccessibility* platform_accessibility() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration != nullptr ? integration->accessibility() : nullptr;
}

} // namespace

ScreenReaderRecorder::ScreenReaderRecorder() {
    QPlatformAccessibility* platform = platform_accessibility();
    if (platform == nullptr || current != nullptr) {
        throw std::logic_error("no accessibility layer to record from, or a recorder already records");
    }
    current = this;
    platform->setActive(true);
    QAccessible::installUpdateHandler(&ScreenReaderRecorder::record);

    server_ = std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=") + QDir::tempPath());
    connect(server_.get(), &QDBusServer::newConnection, this, [this](const QDBusConnection& peer) {
        peer_ = peer;
        peer_->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                       QStringLiteral("PropertyChange"), this, SLOT(property_changed(QDBusMessage)));
    });
    QDBusConnection::connectToPeer(server_->address(), bridge_connection);
    QElapsedTimer waited;
    waited.start();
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
    current->events_.push_back({event->type(), event->object()});
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement) {
        current->said_.push_back({QAccessible::uniqueId(event->accessibleInterface()),
                                  static_cast<QAccessibleAnnouncementEvent*>(event)->message()});
    }
#endif
}

void ScreenReaderRecorder::property_changed(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 4 || arguments.at(0).toString() != QStringLiteral("accessible-description") ||
        !message.path().startsWith(object_path_prefix)) {
        return;
    }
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

std::vector<ScreenReaderRecorder::Heard> ScreenReaderRecorder::heard() {
    // Signals on the peer connection arrive through the event loop: let any that are on the way in.
    QTest::qWait(20);
    return said_;
}

void ScreenReaderRecorder::clear() {
    QTest::qWait(20);
    events_.clear();
    said_.clear();
    description_signals_.clear();
}

QAccessible::Id accessible_id(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    while (accessible != nullptr) {
        QAccessibleInterface* child = accessible->focusChild();
        if (child == nullptr || child == accessible) {
            break;
        }
        accessible = child;
    }
    return accessible != nullptr ? QAccessible::uniqueId(accessible) : 0;
}
