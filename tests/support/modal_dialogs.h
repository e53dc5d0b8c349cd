#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Acts on the next modal dialog once it is up: polls for the active modal widget every few
// milliseconds (a single zero-delay timer may fire before the dialog exists). Returns a flag that
// turns true once `act` has run.
inline std::shared_ptr<bool> when_modal_dialog_opens(std::function<void(QWidget*)> act, int timeout_ms = 5000) {
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    constexpr int interval_ms = 10;
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), done, waited, timeout_ms] {
        *waited += interval_ms;
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog != nullptr && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
            *done = true;
        } else if (*waited > timeout_ms) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(interval_ms);
    return done;
}
