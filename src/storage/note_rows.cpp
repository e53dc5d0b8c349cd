#include "note_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr std::size_t text_block_bytes = std::size_t{1} << 20;

// Blocks given back by dropped rows on this thread, waiting for the next rows.
thread_local std::vector<std::unique_ptr<char[]>> spare_text_blocks;

template <typename T> std::unique_ptr<T[]> take_block(std::vector<std::unique_ptr<T[]>>& spare, std::size_t count) {
    if (spare.empty()) {
        return std::make_unique_for_overwrite<T[]>(count);
    }
    std::unique_ptr<T[]> block = std::move(spare.back());
    spare.pop_back();
    return block;
}

template <typename T>
void give_back(std::vector<std::unique_ptr<T[]>>& blocks, std::vector<std::unique_ptr<T[]>>& spare) noexcept {
    try {
        spare.reserve(spare.size() + blocks.size());
    } catch (...) {
        return; // without room to keep them, the blocks are simply freed
    }
    for (std::unique_ptr<T[]>& block : blocks) {
        spare.push_back(std::move(block));
    }
    blocks.clear();
}

std::uint32_t byte_count(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("a text of " + std::to_string(text.size()) + " bytes is too long for a list row");
    }
    return static_cast<std::uint32_t>(text.size());
}

} // namespace

std::vector<std::unique_ptr<NoteRows::Entry[]>>& NoteRows::spare_entry_blocks() {
    thread_local std::vector<std::unique_ptr<Entry[]>> spare;
    return spare;
}

NoteRows::NoteRows(NoteRows&& other) noexcept
    : entry_blocks_(std::move(other.entry_blocks_)), text_blocks_(std::move(other.text_blocks_)),
      long_texts_(std::move(other.long_texts_)), size_(std::exchange(other.size_, 0)),
      block_next_(std::exchange(other.block_next_, nullptr)), block_left_(std::exchange(other.block_left_, 0)) {
    other.entry_blocks_.clear();
    other.text_blocks_.clear();
    other.long_texts_.clear();
}

NoteRows& NoteRows::operator=(NoteRows&& other) noexcept {
    if (this != &other) {
        give_back_blocks();
        entry_blocks_ = std::move(other.entry_blocks_);
        text_blocks_ = std::move(other.text_blocks_);
        long_texts_ = std::move(other.long_texts_);
        size_ = std::exchange(other.size_, 0);
        block_next_ = std::exchange(other.block_next_, nullptr);
        block_left_ = std::exchange(other.block_left_, 0);
        other.entry_blocks_.clear();
        other.text_blocks_.clear();
        other.long_texts_.clear();
    }
    return *this;
}

NoteRows::~NoteRows() {
    give_back_blocks();
}

void NoteRows::give_back_blocks() noexcept {
    give_back(text_blocks_, spare_text_blocks);
    give_back(entry_blocks_, spare_entry_blocks());
    long_texts_.clear();
    size_ = 0;
    block_next_ = nullptr;
    block_left_ = 0;
}

void NoteRows::append(std::int64_t id, std::string_view date, std::string_view note) {
    const std::uint32_t date_bytes = byte_count(date);
    const std::uint32_t note_bytes = byte_count(note);
    if (size_ == entry_blocks_.size() * entries_per_block) {
        entry_blocks_.reserve(entry_blocks_.size() + 1);
        entry_blocks_.push_back(take_block(spare_entry_blocks(), entries_per_block));
    }
    char* text = allocate_text(std::size_t{date_bytes} + note_bytes);
    if (date_bytes != 0) {
        std::memcpy(text, date.data(), date_bytes);
    }
    if (note_bytes != 0) {
        std::memcpy(text + date_bytes, note.data(), note_bytes);
    }
    entry_blocks_.back()[size_ % entries_per_block] = Entry{id, text, date_bytes, note_bytes};
    ++size_;
}

char* NoteRows::allocate_text(std::size_t bytes) {
    if (bytes > block_left_) {
        if (bytes > text_block_bytes / 4) {
            // A text this long gets an allocation of its own, so the current block keeps its room.
            long_texts_.reserve(long_texts_.size() + 1);
            long_texts_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
            return long_texts_.back().get();
        }
        text_blocks_.reserve(text_blocks_.size() + 1);
        text_blocks_.push_back(take_block(spare_text_blocks, text_block_bytes));
        block_next_ = text_blocks_.back().get();
        block_left_ = text_block_bytes;
    }
    char* text = block_next_;
    block_next_ += bytes;
    block_left_ -= bytes;
    return text;
}

NoteRowView NoteRows::at(std::size_t row) const {
    if (row >= size()) {
        throw std::out_of_range("row " + std::to_string(row) + " of " + std::to_string(size()));
    }
    return (*this)[row];
}

std::vector<NoteRow> NoteRows::copy() const {
    std::vector<NoteRow> rows;
    rows.reserve(size());
    for (const NoteRowView row : *this) {
        rows.push_back(row.copy());
    }
    return rows;
}

bool operator==(const NoteRows& left, const NoteRows& right) {
    return std::ranges::equal(left, right);
}
