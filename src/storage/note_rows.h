#pragma once

#include "large_page_allocator.h"
#include "note_row.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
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

// A list of notes, kept compactly: a small entry per row (its id and where its two texts lie) and the
// texts in a few large blocks, so that a million rows cost a few hundred allocations, not two a row.
//
// Texts, once written, never change or move, so lists share them freely: a copy of a list reads the
// very texts of its source, and a list read beside another (sharing_texts_of, append_row_of) points
// at the other's texts for the rows it takes from it. Each list keeps alive the stores of the texts it
// reads and writes its own at the end of the last one. Memory follows what is shown: once a change
// leaves a list using less than two thirds of what its stores hold, or reading from many stores, the
// list moves its texts to one store of its own (let_go_of_unused_texts), and the old stores go with
// the last list reading them.
//
// A row holds a date and a note of up to max_text_bytes each, more than the engine keeps in one
// value; a longer text is refused with a StorageError, as the engine refuses one.
class NoteRows {
public:
    // The longest date or note a row holds: the most the engine keeps in one value.
    static constexpr std::size_t max_text_bytes = std::numeric_limits<std::int32_t>::max();

    NoteRows();

    // An empty list whose rows may be rows of `source` (append_row_of), sharing its texts.
    static NoteRows sharing_texts_of(const NoteRows& source);

    void reserve(std::size_t rows) { entries_.reserve(rows); }
    // The bytes reserve(rows) takes for the rows' entries.
    static constexpr std::size_t entry_bytes(std::size_t rows) { return rows * sizeof(Entry); }
    // Appends a row, copying its texts: how a list is read.
    void append(std::int64_t id, std::string_view date, std::string_view note);
    // Appends row `row` of `source`, sharing its texts while this list still reads every store
    // `source` does (made sharing_texts_of(source), and neither has moved its texts since), copying
    // them otherwise.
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
    std::string_view date(std::size_t row) const { return {entries_[row].texts, entries_[row].date_bytes}; }
    std::string_view note(std::size_t row) const {
        const Entry& found = entries_[row];
        return {found.texts + found.date_bytes, found.note_bytes};
    }
    NoteRowView operator[](std::size_t row) const { return {id(row), date(row), note(row)}; }
    // The same, checked: past the end it throws std::out_of_range.
    NoteRowView at(std::size_t row) const;
    // Moves these rows' texts to a store of their own when they use less than two thirds of what the
    // stores they read hold, or read from many: what a change does by itself, and a list read beside
    // another does once it is read.
    void let_go_of_unused_texts();

    // Every row as values of its own, for a caller that keeps them past these rows.
    std::vector<NoteRow> copy() const;

    // The bytes of the stores these rows read: what keeping the list alive costs beyond its entries.
    std::size_t store_bytes() const;

    friend bool operator==(const NoteRows& left, const NoteRows& right);

private:
    // A row's id, and where its date lies, its note right after.
    struct Entry {
        std::int64_t id;
        const char* texts;
        std::uint32_t date_bytes;
        std::uint32_t note_bytes;
    };
    class Store;

    // The entry of a row with these texts, written at the end of the last store.
    Entry stored(std::int64_t id, std::string_view date, std::string_view note);

    std::vector<Entry, LargePageAllocator<Entry>> entries_;
    // The stores these rows read: those of the list read beside, then the one new texts go to.
    std::vector<std::shared_ptr<Store>> stores_;
    // The bytes of the texts these rows use; the stores may hold more.
    std::size_t used_bytes_ = 0;
};
