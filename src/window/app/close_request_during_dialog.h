#pragma once

#include <QAbstractNativeEventFilter>
#include <memory>

class QWidget;

// While one of the window's modal dialogs is open, the toolkit drops the window system's request to
// close the window: the window is blocked by the dialog, and the request is neither delivered nor
// kept for later. The user's close then did nothing, and the program went on running after the
// dialog was gone. For as long as an object of this class lives, such a request closes the open
// dialog, as Esc would, and then the window, which ends the program.
//
// The request reaches the program in one of two ways, and each is taken before the toolkit drops it:
// - X11's WM_DELETE_WINDOW, from the native events, before the toolkit's X11 platform turns it
//   into a close event;
// - a close event the platform queues itself, as the toolkit's Wayland platform does for the
//   compositor's xdg_toplevel close in Qt 6.8. QGuiApplicationPrivate::processCloseEvent drops it
//   for a blocked window before any event filter sees it, and Wayland's events reach no native
//   event filter, so it is taken from the window system's event queue through Qt's private
//   QWindowSystemEventHandler, the one place where such an event is seen before it is dropped.
//   Qt 6.4's Wayland platform called QWindow::close() instead, which Qt lets through to the
//   blocked window and which ended the program already; such a close, like any the program makes
//   itself, is left to the toolkit.
class CloseRequestDuringDialog final : public QAbstractNativeEventFilter {
public:
    explicit CloseRequestDuringDialog(QWidget& window);
    ~CloseRequestDuringDialog() override;
    CloseRequestDuringDialog(const CloseRequestDuringDialog&) = delete;
    CloseRequestDuringDialog& operator=(const CloseRequestDuringDialog&) = delete;

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    class QueuedCloseEvents;

    QWidget& window_;
    std::unique_ptr<QueuedCloseEvents> queued_closes_;
};
