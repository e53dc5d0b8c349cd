#pragma once

#include "note_row.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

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

    // One row as a NoteRow of its own; at() throws std::out_of_range past the end.
    NoteRow operator[](std::size_t row) const { return {id(row), std::string(date(row)), std::string(note(row))}; }
    NoteRow at(std::size_t row) const;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Every row as a NoteRow of its own, for callers that want plain values.
    operator std::vector<NoteRow>() const { return {begin(), end()}; }

    friend bool operator==(const NoteRows& left, const NoteRows& right);

    struct Entry {
        std::int64_t id;
        const char* text; // the date's bytes, then the note's
        std::uint32_t date_bytes;
        std::uint32_t note_bytes;
    };

private:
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

    std::vector<std::unique_ptr<Entry[]>> entry_blocks_;
    std::shared_ptr<TextStore> texts_;
    std::size_t size_ = 0;
};
