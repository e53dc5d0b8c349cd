/*
 * Serves shared, read-only rows to a view as a flat table. replace_rows swaps the whole set, and
 * data looks up one cell at a time, turning its UTF-8 text into a QString on every request. The
 * row pointer is read without a null test, so even an empty list needs a NoteRows object.
 */
#include "note_list_model.h"

namespace {

QString to_qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

void NoteListModel::replace_rows(std::shared_ptr<const NoteRows> rows) {
    // The swap must sit between the two reset calls: they make the view drop indexes and selection
    // that refer to the old rows.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

int NoteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= rows_->size()) {
        return {};
    }
    switch (index.column()) {
    case IdColumn:
        return QString::number(rows_->id(row));
    case DateColumn:
        return to_qstring(rows_->date(row));
    case NoteColumn:
        return to_qstring(rows_->note(row));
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
