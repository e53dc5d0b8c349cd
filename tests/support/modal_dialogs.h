#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// The state of one watch for a modal dialog.
struct ModalWatch {
    bool acted = false;    // the dialog came up and the action ran
    bool finished = false; // acted, or gave up after its timeout

    // Processes events until the watch has acted or given up.
    void wait() const {
        while (!finished) {
            QTest::qWait(10);
        }
    }
};

// Acts on the next modal dialog once it is up: polls for the active modal widget every few
// milliseconds (a single zero-delay timer may fire before the dialog exists), for at most
// `timeout_ms` of real time.
inline std::shared_ptr<ModalWatch> when_modal_dialog_opens(std::function<void(QWidget*)> act, int timeout_ms = 5000) {
    auto watch = std::make_shared<ModalWatch>();
    auto* timer = new QTimer;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), watch, waited, timeout_ms] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog != nullptr && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
            watch->acted = true;
            watch->finished = true;
        } else if (waited.elapsed() > timeout_ms) {
            timer->stop();
            timer->deleteLater();
            watch->finished = true;
        }
    });
    timer->start(10);
    return watch;
}
