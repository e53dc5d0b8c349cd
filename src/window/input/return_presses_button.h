#pragma once

#include <QObject>

// Makes Return and Enter press the push button that has the focus, as Space does, the way buttons
// behave on other desktops. The toolkit presses a focused button on Return only inside a dialog (or
// for an auto-default button, which it then draws as the default one). Install it on the button
// itself; it owns nothing.
class ReturnPressesButton final : public QObject {
    Q_OBJECT

public:
    explicit ReturnPressesButton(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
