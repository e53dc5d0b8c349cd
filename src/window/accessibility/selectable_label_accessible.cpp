/*
 * Lets assistive technology read a selectable QLabel as text and set its selection. Offsets count
 * characters of the plain text, which is worked out anew from the label at each call, so no stored
 * copy can go stale. There is no cursor to move and no character position to report, so the
 * methods for those give fixed answers or do nothing. selectable_label_interface() decides which
 * labels are read this way and leaves the others to the toolkit.
 */
#include "accessibility/selectable_label_accessible.h"

#include <QLabel>
#include <QPicture>
#include <QPixmap>
#include <QTextDocument>

SelectableLabelAccessible::SelectableLabelAccessible(QLabel* label)
    : QAccessibleWidget(label, QAccessible::StaticText) {}

QLabel* SelectableLabelAccessible::label() const {
    return static_cast<QLabel*>(widget());
}

QString SelectableLabelAccessible::plain_text() const {
    QString text = label()->text();
    // Offsets must count what is seen, not the markup: a bold «мол» is three characters, whatever
    // tags surround it. With AutoText the label guesses the format from the text, so the same
    // guess is made here.
    if (label()->textFormat() == Qt::RichText || (label()->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }
    return text;
}

QString SelectableLabelAccessible::text(QAccessible::Text type) const {
    // As the toolkit names a label: its accessible name if it has one, else what it shows.
    if (type == QAccessible::Name && label()->accessibleName().isEmpty()) {
        return plain_text();
    }
    return QAccessibleWidget::text(type);
}

QAccessible::State SelectableLabelAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.selectableText = true;
    return state;
}

void* SelectableLabelAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void SelectableLabelAccessible::selection(int selection_index, int* start_offset, int* end_offset) const {
    *start_offset = 0;
    *end_offset = 0;
    // Leaving early matters: selectionStart() is -1 without a selection, and the caller is to get
    // 0 to 0.
    if (selection_index != 0 || !label()->hasSelectedText()) {
        return;
    }
    *start_offset = label()->selectionStart();
    *end_offset = *start_offset + static_cast<int>(label()->selectedText().size());
}

int SelectableLabelAccessible::selectionCount() const {
    return label()->hasSelectedText() ? 1 : 0;
}

void SelectableLabelAccessible::addSelection(int start_offset, int end_offset) {
    setSelection(0, start_offset, end_offset);
}

void SelectableLabelAccessible::removeSelection(int selection_index) {
    if (selection_index == 0) {
        // A selection of no length clears the one there is; QLabel has no separate call for that.
        label()->setSelection(0, 0);
    }
}

void SelectableLabelAccessible::setSelection(int selection_index, int start_offset, int end_offset) {
    // A reversed range is ignored, since its length would be negative.
    if (selection_index == 0 && start_offset <= end_offset) {
        label()->setSelection(start_offset, end_offset - start_offset);
    }
}

// A label has no cursor of its own: reading starts at its first character.
int SelectableLabelAccessible::cursorPosition() const {
    return 0;
}

void SelectableLabelAccessible::setCursorPosition(int /*position*/) {}

QString SelectableLabelAccessible::text(int start_offset, int end_offset) const {
    if (start_offset > end_offset) {
        return {};
    }
    return plain_text().mid(start_offset, end_offset - start_offset);
}

int SelectableLabelAccessible::characterCount() const {
    return static_cast<int>(plain_text().size());
}

// The toolkit does not tell where a label's characters are drawn; "unknown" is the interface's
// answer for that.
QRect SelectableLabelAccessible::characterRect(int /*offset*/) const {
    return {};
}

int SelectableLabelAccessible::offsetAtPoint(const QPoint& /*point*/) const {
    // -1 says that no character is known at the point.
    return -1;
}

void SelectableLabelAccessible::scrollToSubstring(int /*start_index*/, int /*end_index*/) {}

QString SelectableLabelAccessible::attributes(int offset, int* start_offset, int* end_offset) const {
    // One font and one colour: every character is in the same, single run.
    const int count = characterCount();
    if (offset == -1) {
        offset = count;
    }
    // The end offset counts as inside the run, so an empty label gives 0 to 0 for offset 0 and not
    // -1.
    if (offset < 0 || offset > count) {
        *start_offset = -1;
        *end_offset = -1;
        return {};
    }
    *start_offset = 0;
    *end_offset = count;
    return {};
}

QAccessibleInterface* selectable_label_interface(const QString& class_name, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (class_name != QLatin1String("QLabel") || label == nullptr) {
        return nullptr;
    }
    const bool selectable =
        (label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) != 0;
    // A label that shows a pixmap, a picture or a movie has no text to offer.
    const bool shows_text = label->pixmap().isNull() && label->picture().isNull() && label->movie() == nullptr;
    // A label with a buddy names another control, so it stays with the toolkit's own interface.
    if (!selectable || !shows_text || label->buddy() != nullptr) {
        return nullptr;
    }
    return new SelectableLabelAccessible(label);
}
