#pragma once

#include <QObject>

// Makes a line edit that the keyboard brings the focus to select its whole text only after
// assistive technology has been told of the focus. Install it on the field itself; it owns nothing.
//
// QLineEdit::focusInEvent selects the whole text when Tab, Shift+Tab or a shortcut brings the
// focus, and QWidget::setFocus reports the focus only after that handler has run. A screen reader
// then hears the selection first, as a change in a control that does not have the focus
// («мол», «выделен»), and the field with its selection once more when the focus arrives. Selected
// after the focus is reported, the field is read once, with its selection, and the selection is no
// change to speak of.
class SelectionAfterFocus final : public QObject {
    Q_OBJECT

public:
    explicit SelectionAfterFocus(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
