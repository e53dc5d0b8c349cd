#include "list/note_list_view.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHeaderView>

NoteListView::NoteListView(QWidget* parent) : QTreeView(parent) {}

void NoteListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // QTreeView::scrollTo also scrolls sideways until the whole cell of the index's column is in
    // view: a click on a note, or any move of the cursor after it, pushed the id and the date out
    // of the window. It decides from the header's offset, so for the call the first column is
    // handed over with the header at offset 0, where that column counts as in view, and only the
    // vertical part acts. The rows are laid out first, so that nothing in the call moves the
    // horizontal scroll bar, and the header goes back to where the scroll bar still is.
    if (!index.isValid()) {
        return;
    }
    executeDelayedItemsLayout();
    const int sideways = header()->offset();
    header()->setOffset(0);
    QTreeView::scrollTo(index.siblingAtColumn(0), hint);
    header()->setOffset(sideways);
}

QModelIndex NoteListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // In a tree without branches QTreeView::moveCursor turns Left and Right into steps of the
    // horizontal scroll bar. The rows are read whole, so they do nothing here; the scroll bar
    // itself still scrolls.
    if (action == MoveLeft || action == MoveRight) {
        return currentIndex();
    }
    return QTreeView::moveCursor(action, modifiers);
}

void NoteListView::focusInEvent(QFocusEvent* event) {
    // QAbstractItemView::focusInEvent makes the first row current, without selecting it, when the
    // keyboard brings the focus and no row is current. Assistive technology hears of that row
    // before it hears of the focus: QWidget::setFocus reports the list itself after this handler
    // returns, and a screen reader then says the list's name and no row. The current row is
    // reported again once that has happened.
    QTreeView::focusInEvent(event);
    select_current_row_if_none(event->reason());
    QMetaObject::invokeMethod(this, &NoteListView::announce_current_row, Qt::QueuedConnection);
}

void NoteListView::select_current_row_if_none(Qt::FocusReason reason) {
    // The row a screen reader reads on entering the list is the current one; «Редактировать» and
    // «Удалить» act on the selected one. Entered from the keyboard with nothing selected, the
    // current row is selected too, so that the two are the same, as the arrow keys keep them. A
    // click selects what it clicks; the focus coming back after a dialog, or given by the program,
    // leaves the selection as it is (after a refill, empty).
    const bool from_keyboard =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    const QModelIndex current = currentIndex();
    if (!from_keyboard || !current.isValid() || selectionModel()->hasSelection()) {
        return;
    }
    selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void NoteListView::announce_current_row() {
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !hasFocus() || !current.isValid()) {
        return;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* table = list != nullptr ? list->tableInterface() : nullptr;
    QAccessibleInterface* cell = table != nullptr ? table->cellAt(current.row(), current.column()) : nullptr;
    if (cell == nullptr) {
        return;
    }
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}
