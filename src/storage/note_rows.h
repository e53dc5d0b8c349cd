#pragma once

#include "note_row.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ranges>
#include <string_view>
#include <utility>
#include <vector>

// One row of NoteRows as views into its packed texts; the views live as long as those rows.
struct NoteRowView {
    std::int64_t id = 0;
    std::string_view date;
    std::string_view note;

    // The row as values of its own, for a caller that keeps it past the rows it came from.
    NoteRow copy() const { return {id, std::string(date), std::string(note)}; }

    friend bool operator==(const NoteRowView&, const NoteRowView&) = default;
    friend bool operator==(const NoteRowView& view, const NoteRow& row) {
        return view.id == row.id && view.date == row.date && view.note == row.note;
    }
};

// The rows one reading statement returned, kept compactly: small entries and the texts packed into
// large blocks. A million notes then cost a few hundred allocations instead of two per row.
//
// Dropped rows hand their blocks to the next rows read on the same thread. A refill builds the new
// rows while the old ones are still shown, so the memory for two lists is needed anyway; reusing it
// spares the pages the system would otherwise hand out afresh, and clear, on every refill, which
// costs more than copying the texts. The blocks kept this way never outgrow the largest list
// dropped. Move-only; the texts never move once appended.
//
// Rows may also point at texts another list holds (append_shared): the texts' storage is shared
// and lives as long as any list whose rows point into it.
class NoteRows {
public:
    // A random-access iterator over the rows' views, as over a std::span.
    class iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag; // each row is a view made on access
        using value_type = NoteRowView;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        iterator(const NoteRows* rows, std::size_t row) : rows_(rows), row_(row) {}

        NoteRowView operator*() const { return (*rows_)[row_]; }
        NoteRowView operator[](difference_type offset) const { return *(*this + offset); }
        iterator& operator++() { return *this += 1; }
        iterator operator++(int) { return std::exchange(*this, *this + 1); }
        iterator& operator--() { return *this -= 1; }
        iterator operator--(int) { return std::exchange(*this, *this - 1); }
        iterator& operator+=(difference_type offset) {
            row_ = static_cast<std::size_t>(static_cast<difference_type>(row_) + offset);
            return *this;
        }
        iterator& operator-=(difference_type offset) { return *this += -offset; }
        friend iterator operator+(iterator at, difference_type offset) { return at += offset; }
        friend iterator operator+(difference_type offset, iterator at) { return at += offset; }
        friend iterator operator-(iterator at, difference_type offset) { return at -= offset; }
        friend difference_type operator-(const iterator& left, const iterator& right) {
            return static_cast<difference_type>(left.row_) - static_cast<difference_type>(right.row_);
        }
        friend bool operator==(const iterator& left, const iterator& right) { return left.row_ == right.row_; }
        friend auto operator<=>(const iterator& left, const iterator& right) { return left.row_ <=> right.row_; }

    private:
        const NoteRows* rows_ = nullptr;
        std::size_t row_ = 0;
    };

    NoteRows() = default;
    NoteRows(NoteRows&& other) noexcept;
    NoteRows& operator=(NoteRows&& other) noexcept;
    NoteRows(const NoteRows&) = delete;
    NoteRows& operator=(const NoteRows&) = delete;
    ~NoteRows();

    void append(std::int64_t id, std::string_view date, std::string_view note);
    // Appends row `row` of `source`, or its rows [first, last), pointing at the texts `source`
    // already holds instead of copying them.
    void append_shared(const NoteRows& source, std::size_t row);
    void append_shared(const NoteRows& source, std::size_t first, std::size_t last);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Unchecked access to one row's values; the views live as long as these rows.
    std::int64_t id(std::size_t row) const { return entry(row).id; }
    std::string_view date(std::size_t row) const { return {entry(row).text, entry(row).date_bytes}; }
    std::string_view note(std::size_t row) const {
        const Entry& found = entry(row);
        return {found.text + found.date_bytes, found.note_bytes};
    }

    // One row's views: unchecked, or checked with at(), which throws std::out_of_range past the end.
    NoteRowView operator[](std::size_t row) const { return {id(row), date(row), note(row)}; }
    NoteRowView at(std::size_t row) const;

    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    // Every row as values of its own, for a caller that keeps them past these rows.
    std::vector<NoteRow> copy() const;

    friend bool operator==(const NoteRows& left, const NoteRows& right);

private:
    struct Entry {
        std::int64_t id;
        const char* text; // the date's bytes, then the note's
        std::uint32_t date_bytes;
        std::uint32_t note_bytes;
    };
    static constexpr std::size_t entries_per_block = 32768;

    // The blocks holding the texts, and the storage of the lists whose texts these rows share.
    struct TextStore;

    const Entry& entry(std::size_t row) const {
        return entry_blocks_[row / entries_per_block][row % entries_per_block];
    }
    void push_entry(const Entry& entry);
    TextStore& own_texts();
    void keep_texts_of(const NoteRows& source);
    void give_back_blocks() noexcept;
    // Blocks given back by dropped rows on this thread, waiting for the next rows.
    static std::vector<std::unique_ptr<Entry[]>>& spare_entry_blocks();

    std::vector<std::unique_ptr<Entry[]>> entry_blocks_;
    std::shared_ptr<TextStore> texts_;
    std::size_t size_ = 0;
};

static_assert(std::ranges::random_access_range<NoteRows>);
