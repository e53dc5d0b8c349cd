/*
 * Presents a QLineEdit to assistive technology as editable text. Readings and changes go straight
 * to the field, and no copy of its text, cursor or selection is kept here. What is read is the
 * displayed text, so a password is heard as its echo, while edits work on the real text. The
 * toolkit asks line_edit_interface() for an interface, then reaches the text methods through
 * interface_cast().
 */
#include "accessibility/line_edit_accessible.h"

#include "accessibility/screen_reader_announcement.h"

#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

LineEditAccessible::LineEditAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {
    // The base class finds the objects this field controls through the receivers of these signals.
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* LineEditAccessible::field() const {
    return static_cast<QLineEdit*>(widget());
}

QString LineEditAccessible::shown_text() const {
    return field()->displayText();
}

QString LineEditAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) {
        return shown_text();
    }
    if (type == QAccessible::Description) {
        if (const std::optional<QString> announced = announced_description(*field())) {
            return *announced;
        }
    }
    return QAccessibleWidget::text(type);
}

void LineEditAccessible::setText(QAccessible::Text type, const QString& text) {
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
        return;
    }
    // validate() may rewrite its argument, so it gets a copy, and the corrected copy is what the
    // field receives. Text that is merely Intermediate is refused and the field stays as it was.
    QString accepted = text;
    int position = 0;
    if (field()->validator() != nullptr &&
        field()->validator()->validate(accepted, position) != QValidator::Acceptable) {
        return;
    }
    field()->setText(accepted);
}

QAccessible::State LineEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (field()->isReadOnly()) {
        state.readOnly = true;
    } else {
        state.editable = true;
    }
    // Any echo mode but Normal counts, NoEcho included.
    state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The caller gets a void pointer, so the cast to the exact base must happen first: with
        // several bases, each one's part sits at its own address in the object.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void LineEditAccessible::selection(int selection_index, int* start_offset, int* end_offset) const {
    *start_offset = 0;
    *end_offset = 0;
    // The field has at most one selection, number 0; for anything else the range stays 0 to 0.
    if (selection_index != 0 || !field()->hasSelectedText()) {
        return;
    }
    *start_offset = field()->selectionStart();
    *end_offset = field()->selectionEnd();
}

int LineEditAccessible::selectionCount() const {
    return field()->hasSelectedText() ? 1 : 0;
}

void LineEditAccessible::addSelection(int start_offset, int end_offset) {
    setSelection(0, start_offset, end_offset);
}

void LineEditAccessible::removeSelection(int selection_index) {
    if (selection_index == 0) {
        field()->deselect();
    }
}

void LineEditAccessible::setSelection(int selection_index, int start_offset, int end_offset) {
    if (selection_index == 0) {
        // The field takes a start and a length: offsets 2 and 5 become start 2, length 3.
        field()->setSelection(start_offset, end_offset - start_offset);
    }
}

int LineEditAccessible::cursorPosition() const {
    return field()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position) {
    field()->setCursorPosition(position);
}

QString LineEditAccessible::text(int start_offset, int end_offset) const {
    if (start_offset > end_offset) {
        return {};
    }
    return shown_text().mid(start_offset, end_offset - start_offset);
}

// The toolkit's text interface reads an offset of -2 as "at the cursor"; the base class does not.
QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                             int* end_offset) const {
    return QAccessibleTextInterface::textBeforeOffset(offset == -2 ? cursorPosition() : offset, boundary, start_offset,
                                                      end_offset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                            int* end_offset) const {
    return QAccessibleTextInterface::textAfterOffset(offset == -2 ? cursorPosition() : offset, boundary, start_offset,
                                                     end_offset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                         int* end_offset) const {
    return QAccessibleTextInterface::textAtOffset(offset == -2 ? cursorPosition() : offset, boundary, start_offset,
                                                  end_offset);
}

int LineEditAccessible::characterCount() const {
    return static_cast<int>(shown_text().size());
}

QRect LineEditAccessible::characterRect(int offset) const {
    const QString shown = shown_text();
    if (offset < 0 || offset >= shown.size()) {
        return {};
    }
    // Only the cursor's place is public: a character's place follows from the widths of the text
    // between the two.
    const QFontMetrics metrics(field()->font());
    const QRect cursor = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // With the cursor at 3 and offset 1, the cursor's x plus the width of the first character
    // minus that of the first three lands two characters to the left. Measuring from the cursor
    // also takes in any scrolling of the field.
    const int x = cursor.left() + metrics.horizontalAdvance(shown.left(offset)) -
                  metrics.horizontalAdvance(shown.left(field()->cursorPosition()));
    const QRect character(x, cursor.top(), metrics.horizontalAdvance(shown.mid(offset, 1)), cursor.height());
    // The interface deals in screen coordinates, the cursor rectangle in the field's own.
    return character.translated(field()->mapToGlobal(QPoint(0, 0)));
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const {
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int start_index, int end_index) {
    // Each move scrolls the field to the cursor. The start goes last so that it is in view even
    // when the range is wider than the field, and the cursor is left there.
    field()->setCursorPosition(end_index);
    field()->setCursorPosition(start_index);
}

QString LineEditAccessible::attributes(int offset, int* start_offset, int* end_offset) const {
    // The field has one font and one colour: every character is in the same, single run. Offsets
    // -2 (the cursor) and -1 (the end) are read as the toolkit's rich-text interface reads them.
    const int count = characterCount();
    if (offset == -2) {
        offset = cursorPosition();
    } else if (offset == -1) {
        offset = count;
    }
    // The offset just past the last character is accepted: for «мол», 0 to 3 all give the run 0 to
    // 3, while 4 gives -1 and -1.
    if (offset < 0 || offset > count) {
        *start_offset = -1;
        *end_offset = -1;
        return {};
    }
    *start_offset = 0;
    *end_offset = count;
    return {};
}

void LineEditAccessible::deleteText(int start_offset, int end_offset) {
    // The cut is made in the real text; taking shown_text() here would write a password's echo
    // back as its value.
    field()->setText(field()->text().remove(start_offset, end_offset - start_offset));
}

void LineEditAccessible::insertText(int offset, const QString& text) {
    field()->setText(field()->text().insert(offset, text));
}

void LineEditAccessible::replaceText(int start_offset, int end_offset, const QString& text) {
    field()->setText(field()->text().replace(start_offset, end_offset - start_offset, text));
}

QAccessibleInterface* line_edit_interface(const QString& class_name, QObject* object) {
    auto* field = qobject_cast<QLineEdit*>(object);
    // The toolkit asks with the class names up the inheritance chain, so a subclass of QLineEdit
    // can arrive here under this name too. A null answer lets it go on looking for another
    // interface.
    if (class_name != QLatin1String("QLineEdit") || field == nullptr ||
        qobject_cast<QAbstractSpinBox*>(field->parent()) != nullptr) {
        return nullptr;
    }
    // The toolkit, which calls this as a factory, takes ownership of the new interface.
    return new LineEditAccessible(field);
}
