#pragma once

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

class QDBusServer;

// What assistive technology is told while the recorder lives, on Qt's offscreen platform, with no
// display and no accessibility bus: every QAccessibleEvent that the program and the toolkit post,
// and every text said to a screen reader, whichever way it goes (screen_reader_announcement.cpp).
//
// The offscreen platform has an accessibility layer that nothing switches on, and until it is on,
// QAccessible::updateAccessibility drops every event: the recorder switches it on (through Qt's
// platform interface, as Qt's own tests do) and takes every event in place of the platform's
// bridge. A signal the program sends itself on the bridge's connection to the accessibility bus
// (QtDBus's connection named "a11y") reaches the recorder through a private peer-to-peer
// connection of that name.
class ScreenReaderRecorder final : public QObject {
    Q_OBJECT

public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
    };

    // A text said about one accessible object, known by its QAccessible::Id.
    struct Heard {
        QAccessible::Id about;
        QString text;

        friend bool operator==(const Heard&, const Heard&) = default;
        // How a failed check prints it.
        friend void PrintTo(const Heard& heard, std::ostream* os) {
            *os << "«" << heard.text.toStdString() << "» about " << heard.about;
        }
    };

    ScreenReaderRecorder();
    ~ScreenReaderRecorder() override;
    ScreenReaderRecorder(const ScreenReaderRecorder&) = delete;
    ScreenReaderRecorder& operator=(const ScreenReaderRecorder&) = delete;

    // The events of one type, in the order they were posted.
    std::vector<Event> events_of(QAccessible::Event type) const;

    // What a screen reader says, in order: each announcement, and each description change that
    // carries a text (a screen reader says nothing of an empty one).
    std::vector<Heard> heard();

    // Every description change sent on the bridge's connection, empty ones too.
    const std::vector<Heard>& description_signals() const { return description_signals_; }

    void clear();

private slots:
    void property_changed(const QDBusMessage& message);

private:
    static void record(QAccessibleEvent* event);
    // Waits until every signal sent on the bridge's connection so far has arrived.
    void flush();

    std::vector<Event> events_;
    std::vector<Heard> said_;
    std::vector<Heard> description_signals_;
    std::unique_ptr<QDBusServer> server_;
    std::optional<QDBusConnection> peer_;
    int markers_sent_ = 0;
    int markers_received_ = 0;
};

// The id of what a screen reader has as the focus in `widget`: the widget, or a list's current cell.
QAccessible::Id accessible_id(QWidget* widget);
