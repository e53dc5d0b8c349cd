#pragma once

#include "note_row.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

// The rows one reading statement returned, kept compactly: one small entry per row and the texts
// packed into large shared blocks. A million notes then cost a handful of allocations instead of
// two per row, and dropping them is as cheap. Move-only; the texts never move once appended.
class NoteRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NoteRow;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = NoteRow;

        const_iterator() = default;
        const_iterator(const NoteRows* rows, std::size_t row) : rows_(rows), row_(row) {}
        NoteRow operator*() const { return (*rows_)[row_]; }
        const_iterator& operator++() {
            ++row_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++row_;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        const NoteRows* rows_ = nullptr;
        std::size_t row_ = 0;
    };

    NoteRows() = default;
    NoteRows(NoteRows&&) noexcept = default;
    NoteRows& operator=(NoteRows&&) noexcept = default;
    NoteRows(const NoteRows&) = delete;
    NoteRows& operator=(const NoteRows&) = delete;
    ~NoteRows() = default;

    void append(std::int64_t id, std::string_view date, std::string_view note);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Unchecked access to one row's values; the views live as long as these rows.
    std::int64_t id(std::size_t row) const { return entries_[row].id; }
    std::string_view date(std::size_t row) const { return {entries_[row].text, entries_[row].date_bytes}; }
    std::string_view note(std::size_t row) const {
        const Entry& entry = entries_[row];
        return {entry.text + entry.date_bytes, entry.note_bytes};
    }

    // One row as a NoteRow of its own; at() throws std::out_of_range past the end.
    NoteRow operator[](std::size_t row) const { return {id(row), std::string(date(row)), std::string(note(row))}; }
    NoteRow at(std::size_t row) const;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Every row as a NoteRow of its own, for callers that want plain values.
    operator std::vector<NoteRow>() const { return {begin(), end()}; }

    friend bool operator==(const NoteRows& left, const NoteRows& right);

private:
    struct Entry {
        std::int64_t id;
        const char* text; // the date's bytes, then the note's
        std::uint32_t date_bytes;
        std::uint32_t note_bytes;
    };

    char* allocate_text(std::size_t bytes);

    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* block_next_ = nullptr;
    std::size_t block_left_ = 0;
};
