#pragma once

#include "list/screen_prefix.h"
#include "note_row.h"
#include "note_rows.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class MatchMarker;

// The note list's rows: a table over NoteRows, replaced whole on every refill. Texts are converted
// for display only when the view asks for a cell, so a refill costs one move of the rows. The rows
// are shared, not copied, with whoever else keeps them (the known full list).
class NoteListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { IdColumn = 0, DateColumn = 1, NoteColumn = 2, ColumnCount = 3 };
    // The note column's marked stretches: a QList<QPair<int, int>> of {start, length} in the
    // displayed text, found when a cell asks for them, that is, when it is painted.
    static constexpr int MarkedSpansRole = Qt::UserRole + 1;
    using Spans = QList<QPair<int, int>>;

    explicit NoteListModel(QObject* parent = nullptr);
    ~NoteListModel() override;

    // `search_words` are those of the search the rows came from; none for every note, with no marks.
    void replace_rows(std::shared_ptr<const NoteRows> rows, std::vector<std::string> search_words = {});
    NoteRow row_at(int row) const { return rows_->at(static_cast<std::size_t>(row)).copy(); }

    // The view lays out every row on each refill, asking each its index and flags: answered here
    // from the rows' count, without the base class's calls back into rowCount and columnCount.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Spans marked_spans(std::size_t row) const;
    // A text of the file as a cell and its tool tip show it: no more of it than a screen can show.
    QString shown_text(std::string_view utf8) const;
    // The same for a note's tool tip, whose lines wrap: a note the notebook could have stored itself
    // whole, of a longer text no more than tool_tip_most_lines lines.
    QString tool_tip_text(std::string_view utf8) const;

    std::shared_ptr<const NoteRows> rows_ = std::make_shared<const NoteRows>();
    std::vector<std::string> search_words_;
    ScreenText screen_{};
    mutable std::unique_ptr<MatchMarker> marker_;
    // Marks of the rows painted so far in this result; a few hundred at most are kept.
    mutable std::unordered_map<std::size_t, Spans> marks_cache_;
};
