#pragma once

#include "note_row.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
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

// The rows one reading statement returned, kept compactly: small entries in large blocks, and the
// texts packed into text blocks. A million notes then cost a few hundred allocations instead of two
// per row. A row holds a date and a note of up to max_text_bytes each, more than the engine keeps in
// one value; a longer text is refused with a StorageError, as the engine refuses one.
//
// Lists share texts. A list made with sharing_texts_of(source) may point its rows at the source's
// texts (append_shared) instead of copying them, and it holds exactly the text blocks its rows
// point into: nothing else keeps a block alive, so no list depends on the lists before it, and
// dropping one frees its blocks, never a chain. Blocks only grow: bytes once written never change or
// move, so a list may go on appending its own texts to a block it shares. A list that shares a block
// for a few texts only can copy them and let the block go (release_sparse_blocks).
//
// Dropped rows hand their entry blocks to the next rows read on the same thread: a refill builds the
// new rows while the old ones are still shown, so the memory for two lists' entries is needed
// anyway, and reusing it spares the pages the system would otherwise hand out afresh. Only as many
// are kept as the lists still alive on the thread hold, which is what their next refill takes: once
// no list is left, none is. Blocks let go, entry and text blocks alike, go back to the system once
// they add up to a few megabytes, not only to the allocator. Lists are made, used and dropped on
// one thread. Move-only.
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

    // The longest date or note a row holds: the most the engine keeps in one value.
    static constexpr std::size_t max_text_bytes = std::numeric_limits<std::int32_t>::max();

    // An empty list whose rows may point at `source`'s texts (append_shared). Its own texts go on in
    // the block `source` appends to while that has room, so lists made one from another, as after
    // each write of this program's own, do not each start a block for a text or two.
    static NoteRows sharing_texts_of(const NoteRows& source);

    // Appends a row, copying its texts; a text longer than max_text_bytes is refused (StorageError).
    void append(std::int64_t id, std::string_view date, std::string_view note);
    // Appends row `row` of `source`, or its rows [first, last), pointing at the texts `source`
    // holds instead of copying them. `source` is the list these rows were made sharing_texts_of, as
    // it was then or grown since within its blocks; from any other list, or from that one after it
    // took a block or let one go, rows are refused with std::logic_error, and rows past its end
    // with std::out_of_range.
    void append_shared(const NoteRows& source, std::size_t row);
    void append_shared(const NoteRows& source, std::size_t first, std::size_t last);

    // Copies the texts these rows hold in blocks they use less than half of, and lets go of those
    // blocks and of any they do not use at all: a list then keeps at most about twice its own texts
    // alive, however the lists it was made from have changed. Rows can be shared from `source` no
    // more after this.
    void release_sparse_blocks();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Unchecked access to one row's values; the views live as long as these rows.
    std::int64_t id(std::size_t row) const { return entry(row).id; }
    std::string_view date(std::size_t row) const { return {text_of(entry(row)), entry(row).date_bytes}; }
    std::string_view note(std::size_t row) const {
        const Entry& found = entry(row);
        return {text_of(found) + found.date_bytes, found.note_bytes};
    }

    // One row's views: unchecked, or checked with at(), which throws std::out_of_range past the end.
    NoteRowView operator[](std::size_t row) const { return {id(row), date(row), note(row)}; }
    NoteRowView at(std::size_t row) const;

    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    // Every row as values of its own, for a caller that keeps them past these rows.
    std::vector<NoteRow> copy() const;

    // How many text blocks these rows hold, and their bytes: what keeping the list alive costs.
    std::size_t text_blocks_held() const { return blocks_.size(); }
    std::size_t text_block_bytes_held() const;

    friend bool operator==(const NoteRows& left, const NoteRows& right);

private:
    struct Entry {
        std::int64_t id;
        std::uint32_t block;  // in blocks_
        std::uint32_t offset; // of the date's bytes, which the note's follow
        std::uint32_t date_bytes;
        std::uint32_t note_bytes;
    };
    static constexpr std::size_t entries_per_block = 32768;

    struct TextBlock;
    // A text block these rows point into, and how many of its bytes are theirs.
    struct HeldBlock {
        std::shared_ptr<TextBlock> block;
        const char* bytes;
        std::size_t used_bytes;
    };
    // Where a new text goes.
    struct Place {
        std::uint32_t block;
        std::uint32_t offset;
    };
    // Blocks are numbered in blocks_ by 32 bits, and a text's offset in its block too: a block that
    // other texts go on into is never longer than a mebibyte, and a longer text has one of its own.
    static constexpr std::size_t most_blocks = std::numeric_limits<std::uint32_t>::max() - 1;

    const Entry& entry(std::size_t row) const {
        return entry_blocks_[row / entries_per_block][row % entries_per_block];
    }
    Entry& entry(std::size_t row) { return entry_blocks_[row / entries_per_block][row % entries_per_block]; }
    const char* text_of(const Entry& found) const { return blocks_[found.block].bytes + found.offset; }
    void push_entry(const Entry& entry);
    Place place_text(std::string_view date, std::string_view note);
    // A new block for `bytes` of texts that the block being filled has no room for.
    std::uint32_t add_block_for(std::size_t bytes);
    std::uint32_t add_block(std::size_t capacity);
    void give_back_blocks() noexcept;
    // Entry blocks dropped rows gave back on this thread, waiting for the next rows.
    struct SpareEntryBlocks;
    static SpareEntryBlocks& spare_entry_blocks();
    // This list's blocks_ changed other than by filling: rows can no longer be shared from it by
    // the lists made sharing its texts before.
    void renumber() { number_ = new_number(); }
    static std::uint64_t new_number();

    std::vector<std::unique_ptr<Entry[]>> entry_blocks_;
    std::size_t size_ = 0;
    std::vector<HeldBlock> blocks_;
    // The block new texts go to while it has room, if any.
    static constexpr std::uint32_t no_block = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t append_block_ = no_block;
    // This list's number, which no other list on any thread has had: given to each list made, and a
    // new one whenever its blocks_ change other than by filling (a block taken, blocks let go).
    std::uint64_t number_ = new_number();
    // The number of the list these rows were made sharing the texts of, when they were made: that
    // list's blocks were then the first of blocks_, in its order, and are as long as it keeps that
    // number, so its entries point at the same blocks here. 0 once sharing has ended.
    std::uint64_t shares_texts_of_ = 0;
};

static_assert(std::ranges::random_access_range<NoteRows>);
