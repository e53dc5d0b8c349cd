#pragma once

#include <QObject>
#include <functional>

// Calls back on a double click of the first mouse button anywhere on the watched widgets, including
// empty space, where the view's own doubleClicked signal stays silent.
class DoubleClickFilter final : public QObject {
    Q_OBJECT

public:
    DoubleClickFilter(std::function<void()> on_double_click, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> on_double_click_;
};
