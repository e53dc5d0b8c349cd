#pragma once

#include <QTreeView>

// The note list: a tree view of rows that stays where the user put it sideways, and that tells a
// screen reader which row the cursor is on when the list gets the focus, a row that the keyboard
// also selects when nothing else is.
class NoteListView final : public QTreeView {
    Q_OBJECT

public:
    explicit NoteListView(QWidget* parent = nullptr);

    // Scrolls up or down until the row of `index` is in view; never sideways.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void select_current_row_if_none(Qt::FocusReason reason);
    void announce_current_row();
};
