#pragma once

#include <QAbstractNativeEventFilter>

class QWidget;

// While one of the window's modal dialogs is open, the toolkit drops the window manager's request to
// close the window (WM_DELETE_WINDOW on X11): the window is blocked by the dialog, and the request
// is neither delivered nor kept for later. The user's close then did nothing, and the program went
// on running after the dialog was gone. For as long as an object of this class lives, such a
// request closes the open dialog, as Esc would, and then the window, which ends the program.
class CloseRequestDuringDialog final : public QAbstractNativeEventFilter {
public:
    explicit CloseRequestDuringDialog(QWidget& window);
    ~CloseRequestDuringDialog() override;
    CloseRequestDuringDialog(const CloseRequestDuringDialog&) = delete;
    CloseRequestDuringDialog& operator=(const CloseRequestDuringDialog&) = delete;

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    QWidget& window_;
};
