#pragma once

#include <QAccessibleWidget>

class QLineEdit;

// What assistive technology reads of a one-line text field: the toolkit's own account of a
// QLineEdit, except that its text is one run of text attributes from the first character to the
// last, and that a description announced for the field (screen_reader_announcement.h) is its
// description from then on.
//
// The toolkit's interface for QLineEdit reports the attribute run at every offset as empty
// (offset to offset). A screen reader that reads a text run by run then reads the field one
// character short: «мол» is heard as «мо», a selected «мол» as «мо выделен».
class LineEditAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* field);

    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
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
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                             int* end_offset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                            int* end_offset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                         int* end_offset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start_index, int end_index) override;
    QString attributes(int offset, int* start_offset, int* end_offset) const override;

    void deleteText(int start_offset, int end_offset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start_offset, int end_offset, const QString& text) override;

private:
    QLineEdit* field() const;
    // The text as the field shows it: the text itself, or the echo of a password.
    QString shown_text() const;
};

// An accessibility factory (QAccessible::installFactory) that gives every plain QLineEdit the
// interface above, except the one inside a spin box, which the toolkit reads through the box.
QAccessibleInterface* line_edit_interface(const QString& class_name, QObject* object);
