#pragma once

#include "large_page_allocator.h"
#include "note_row.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <ranges>
#include <string_view>
#include <utility>
#include <vector>

// One row of NoteRows as views into its texts; the views live as long as those rows.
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

// A list of notes, kept compactly: a small entry per row (its id and where its two texts lie) and
// the texts in a store of a few large blocks, so that a million rows cost a few hundred allocations
// instead of two per row.
//
// Texts are kept in stores, which lists share: a copy of a list shares all of its stores, and a list
// made of rows of another (sharing_texts_of, append_row_of) shares the other's and writes the texts
// it copies to a store of its own. A store's bytes never change or move once written; a list that
// adds texts to a store it shares writes them at its end, so every list sharing it keeps reading its
// own. Memory follows what is shown: once a change (insert, erase, set_note) leaves a list using less
// than two thirds of what its stores hold, or it reads from many stores, the list moves its texts
// into one store of its own, and the old ones go with the last list still using them
// (let_go_of_unused_texts).
//
// A row holds a date and a note of up to max_text_bytes each, more than the engine keeps in one
// value; a longer text is refused with a StorageError, as the engine refuses one.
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

    // The longest date or note a row holds: the most the engine keeps in one value.
    static constexpr std::size_t max_text_bytes = std::numeric_limits<std::int32_t>::max();

    NoteRows();

    // An empty list whose rows may be rows of `source` (append_row_of), sharing its texts.
    static NoteRows sharing_texts_of(const NoteRows& source);

    // Room for `rows` rows before the entries grow again.
    void reserve(std::size_t rows) { entries_.reserve(rows); }
    // Appends a row, copying its texts: how a list is read.
    void append(std::int64_t id, std::string_view date, std::string_view note);
    // Appends row `row` of `source`: sharing its texts while both lists read the same store (this one
    // made sharing_texts_of(source), and neither has moved to a store of its own since), copying them
    // otherwise.
    void append_row_of(const NoteRows& source, std::size_t row);
    // Inserts a row before row `at` (at most size()), removes row `at`, or gives it another note: how
    // a list read is changed. Past the end they throw std::out_of_range and change nothing.
    void insert(std::size_t at, std::int64_t id, std::string_view date, std::string_view note);
    void erase(std::size_t at);
    void set_note(std::size_t at, std::string_view note);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Unchecked access to one row's values; the views live as long as these rows.
    std::int64_t id(std::size_t row) const { return entries_[row].id; }
    std::string_view date(std::size_t row) const {
        const Entry& found = entries_[row];
        return {texts_of(found), found.date_bytes};
    }
    std::string_view note(std::size_t row) const {
        const Entry& found = entries_[row];
        return {texts_of(found) + found.date_bytes, found.note_bytes};
    }

    // One row's views: unchecked, or checked with at(), which throws std::out_of_range past the end.
    NoteRowView operator[](std::size_t row) const { return {id(row), date(row), note(row)}; }
    NoteRowView at(std::size_t row) const;

    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    // Moves these rows' texts to a store of their own when they use less than two thirds of the store
    // they read from: what a change to the list does by itself, and a list read sharing another's
    // texts once it is read.
    void let_go_of_unused_texts();

    // Every row as values of its own, for a caller that keeps them past these rows.
    std::vector<NoteRow> copy() const;

    // The bytes of the stores these rows read their texts from: what keeping the list alive costs
    // beyond its entries.
    std::size_t store_bytes() const;

    friend bool operator==(const NoteRows& left, const NoteRows& right);

private:
    // A row's id, and where its date lies in the stores, its note right after.
    struct Entry {
        std::int64_t id;
        std::uint32_t store : 8; // in stores_
        std::uint32_t block : 24;
        std::uint32_t offset;
        std::uint32_t date_bytes;
        std::uint32_t note_bytes;
    };
    class Store;

    const char* texts_of(const Entry& entry) const;
    // The entry of a row with these texts, written at the end of the store.
    Entry stored(std::int64_t id, std::string_view date, std::string_view note);

    std::vector<Entry, LargePageAllocator<Entry>> entries_;
    // The stores the rows read from: those of the lists they share texts with, then the one new texts
    // go to, the last.
    std::vector<std::shared_ptr<Store>> stores_;
    // The bytes of the texts these rows use; the store may hold more.
    std::size_t used_bytes_ = 0;
};

static_assert(std::ranges::random_access_range<NoteRows>);
