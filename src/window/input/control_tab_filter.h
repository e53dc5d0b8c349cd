#pragma once

#include <QObject>

// Lets Ctrl+Tab and Ctrl+Shift+Tab move the focus out of a widget that types Tab as text, as
// multi-line fields do in other desktop toolkits; Qt's text fields otherwise trap the focus.
// Install it on the field itself; it owns nothing.
class ControlTabFilter final : public QObject {
    Q_OBJECT

public:
    explicit ControlTabFilter(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
