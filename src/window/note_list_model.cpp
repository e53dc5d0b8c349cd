#include "note_list_model.h"

void NoteListModel::replace_rows(std::vector<NoteRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int NoteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    const NoteRow& row = row_at(index.row());
    switch (index.column()) {
    case IdColumn:
        return QString::number(row.id);
    case DateColumn:
        return QString::fromStdString(row.date);
    case NoteColumn:
        return QString::fromStdString(row.note);
    default:
        return {};
    }
}

QVariant NoteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case IdColumn:
        return QStringLiteral("ID");
    case DateColumn:
        return QStringLiteral("Дата");
    case NoteColumn:
        return QStringLiteral("Заметка");
    default:
        return {};
    }
}
