#pragma once

#include "note_row.h"
#include "note_rows.h"

#include <QAbstractTableModel>
#include <memory>

// The note list's rows: a table over NoteRows, replaced whole on every refill. Texts are converted
// for display only when the view asks for a cell, so a refill costs one move of the rows. The rows
// are shared, not copied, with whoever else keeps them (the known full list).
class NoteListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { IdColumn = 0, DateColumn = 1, NoteColumn = 2, ColumnCount = 3 };

    using QAbstractTableModel::QAbstractTableModel;

    void replace_rows(std::shared_ptr<const NoteRows> rows);
    NoteRow row_at(int row) const { return rows_->at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const NoteRows> rows_ = std::make_shared<const NoteRows>();
};
