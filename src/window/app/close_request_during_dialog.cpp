#include "app/close_request_during_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QtGui/private/qwindow_p.h>
#include <QtGui/qpa/qwindowsysteminterface_p.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t found = XCB_ATOM_NONE;
    if (reply != nullptr) {
        found = reply->atom;
    }
    std::free(reply);
    return found;
}

bool is_close_request(const xcb_client_message_event_t& message) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || message.format != 32) {
        return false;
    }
    static const xcb_atom_t protocols = atom(x11->connection(), "WM_PROTOCOLS");
    static const xcb_atom_t delete_window = atom(x11->connection(), "WM_DELETE_WINDOW");
    return protocols != XCB_ATOM_NONE && message.type == protocols && message.data.data32[0] == delete_window;
}

// Closes the open dialog, as Esc would, and then the window. Queued, outside the window system's
// dispatch: the dialog's own loop returns once the dialog is closed, and the window's close ends the
// program.
void close_dialog_then_window(QWidget& window) {
    QMetaObject::invokeMethod(
        &window,
        [window = QPointer<QWidget>(&window)] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                dialog->close();
            }
            if (window != nullptr) {
                window->close();
            }
        },
        Qt::QueuedConnection);
}

} // namespace

class CloseRequestDuringDialog::QueuedCloseEvents final : public QWindowSystemEventHandler {
public:
    explicit QueuedCloseEvents(QWidget& window) : window_(window) {
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
    }
    // The base class's destructor removes the handler.

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override {
        if (event->type == QWindowSystemInterfacePrivate::Close && is_dropped_close(*event)) {
            close_dialog_then_window(window_);
            return true;
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

private:
    // A close of this window that Qt would drop: the same test as processCloseEvent's. A close the
    // program makes with QWindow::close() is marked as in progress and passes; it is not ours.
    bool is_dropped_close(QWindowSystemInterfacePrivate::WindowSystemEvent& event) const {
        QWindow* target = static_cast<QWindowSystemInterfacePrivate::CloseEvent&>(event).window.data();
        if (target == nullptr || target != window_.windowHandle()) {
            return false;
        }
        const QWindowPrivate* state = QWindowPrivate::get(target);
        return state->blockedByModalWindow && !state->inClose;
    }

    QWidget& window_;
};

// Qt keeps one window system event handler and ignores a second one: a dialog opened over another
// leaves the close to the first dialog's handler, which closes the dialog on top and then the window.
CloseRequestDuringDialog::CloseRequestDuringDialog(QWidget& window)
    : window_(window), queued_closes_(std::make_unique<QueuedCloseEvents>(window)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseRequestDuringDialog::~CloseRequestDuringDialog() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CloseRequestDuringDialog::nativeEventFilter(const QByteArray& event_type, void* message, qintptr* /*result*/) {
    if (event_type != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto& client_message = *static_cast<const xcb_client_message_event_t*>(message);
    if (client_message.window != window_.winId() || !is_close_request(client_message)) {
        return false;
    }
    close_dialog_then_window(window_);
    return true;
}
