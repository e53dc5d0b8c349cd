/*
 * Serves the notes to a view as a read-only table, turning UTF-8 into QString only when a cell
 * asks for it. A refill swaps in the shared rows and the search words between the two reset calls
 * and drops the marks found for the old rows. From then on data() answers by role with display
 * text, a tool tip or marked spans, the spans being worked out on first request and cached by row.
 * Cell text and marks are cut by the same limit, so span positions fit the text shown.
 */
#include "list/note_list_model.h"

#include "app/handler_boundary.h"
#include "app/utf8_text.h"
#include "list/note_tool_tip.h"
#include "match_marker.h"

#include <QApplication>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr std::size_t marks_cache_limit = 512;

// The UTF-16 position in the displayed text of each byte offset of a note's UTF-8 text.
int utf16_position(std::string_view utf8, std::size_t byte_offset) {
    // Converts the bytes before the offset and counts their UTF-16 units: in «мол», byte offset 4
    // gives 2. An offset past the end would make substr throw.
    return static_cast<int>(from_utf8(utf8.substr(0, byte_offset)).size());
}

} // namespace

NoteListModel::NoteListModel(QObject* parent)
    : QAbstractTableModel(parent), screen_(screen_text(QApplication::font(), QToolTip::font())) {}

NoteListModel::~NoteListModel() = default;

void NoteListModel::replace_rows(std::shared_ptr<const NoteRows> rows, std::vector<std::string> search_words) {
    beginResetModel();
    // Measured anew on each refill, so a changed application or tool tip font takes effect with
    // the next refill, not before.
    screen_ = screen_text(QApplication::font(), QToolTip::font());
    rows_ = std::move(rows);
    search_words_ = std::move(search_words);
    // The keys are bare row numbers, which stand for other notes once the rows change.
    marks_cache_.clear();
    endResetModel();
}

NoteListModel::Spans NoteListModel::marked_spans(std::size_t row) const {
    if (search_words_.empty()) {
        return {};
    }
    if (const auto cached = marks_cache_.find(row); cached != marks_cache_.end()) {
        return cached->second;
    }
    Spans spans;
    // Painting runs inside the event loop: a failure costs the marks of this row, never the paint.
    run_guarded("mark_matches", [&] {
        if (!marker_) {
            marker_ = std::make_unique<MatchMarker>();
        }
        // Only what the cell can show is marked; the rest of a huge note is never drawn.
        const std::string_view whole = rows_->note(row);
        const std::string_view note = whole.substr(0, screen_prefix_bytes(whole, cell_limit(screen_)));
        for (const MarkedRange& range : marker_->marked_ranges(search_words_, note)) {
            const int start = utf16_position(note, range.begin);
            // The length is a difference of two positions: bytes 2 to 6 of «мол» become start 1,
            // length 2.
            spans.push_back({start, utf16_position(note, range.end) - start});
        }
    });
    // A full cache is emptied whole, so no order of use has to be kept; rows still on screen are
    // marked afresh when next painted.
    if (marks_cache_.size() >= marks_cache_limit) {
        marks_cache_.clear();
    }
    // An empty result is stored too, so a row without matches is not searched again on every
    // repaint.
    marks_cache_.emplace(row, spans);
    return spans;
}

QString NoteListModel::shown_text(std::string_view utf8) const {
    return screen_prefix(utf8, cell_limit(screen_)).text;
}

QString NoteListModel::tool_tip_text(std::string_view utf8) const {
    if (within_note_limit(utf8)) {
        return from_utf8(utf8);
    }
    return screen_prefix(utf8, tool_tip_limit(tool_tip_most_lines, static_cast<std::size_t>(tool_tip_line_length)))
        .text;
}

QModelIndex NoteListModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows_->size() ||
        column >= ColumnCount) {
        return {};
    }
    return createIndex(row, column);
}

// An invalid index has a null model, so the first test turns it away before its row of -1 is cast
// to an unsigned number.
Qt::ItemFlags NoteListModel::flags(const QModelIndex& index) const {
    // What the base classes give a cell of this table: selectable, enabled, never a parent.
    if (index.model() != this || static_cast<std::size_t>(index.row()) >= rows_->size() ||
        index.column() >= ColumnCount) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int NoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

int NoteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    // An index kept from before a refill may point past the end of a shorter result.
    if (row >= rows_->size()) {
        return {};
    }
    if (role == MarkedSpansRole || role == Qt::ToolTipRole) {
        if (index.column() != NoteColumn) {
            return {};
        }
        return role == MarkedSpansRole ? QVariant::fromValue(marked_spans(row))
                                       : QVariant(note_tool_tip(tool_tip_text(rows_->note(row))));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case IdColumn:
        return QString::number(rows_->id(row));
    case DateColumn:
        return shown_text(rows_->date(row));
    case NoteColumn:
        return shown_text(rows_->note(row));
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
