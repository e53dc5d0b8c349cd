#pragma once

#include <QAccessibleWidget>

class QLabel;
class QObject;
class QString;

// What assistive technology reads of a label whose text the user can select with the mouse or the
// keyboard (the message of the toolkit's message boxes, in the toolkit's own style): the toolkit's
// account of a label (static text, its text for a name, read-only), plus a read-only text
// interface.
//
// The toolkit makes such a label's text an editable document, which reports each change of it as a
// text event of the label; its interface for a label has no text interface, and the accessibility
// bridge warns on the standard error stream for every such event ("Received text event for invalid
// interface", several each time a message box shows a new message, from Qt 6.8 on).
class SelectableLabelAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit SelectableLabelAccessible(QLabel* label);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selection_index, int* start_offset, int* end_offset) const override;
    int selectionCount() const override;
    void addSelection(int start_offset, int end_offset) override;
    void removeSelection(int selection_index) override;
    void setSelection(int selection_index, int start_offset, int end_offset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start_offset, int end_offset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start_index, int end_index) override;
    QString attributes(int offset, int* start_offset, int* end_offset) const override;

private:
    QLabel* label() const;
    // The text as read: the label's own, as plain text when the label shows rich text.
    QString plain_text() const;
};

// An accessibility factory (QAccessible::installFactory) that gives the interface above to every
// QLabel showing selectable text that labels no other widget; every other label keeps the
// toolkit's interface.
QAccessibleInterface* selectable_label_interface(const QString& class_name, QObject* object);
