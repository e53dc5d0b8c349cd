#include "note_rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Text blocks grow from small to large: a list of a few texts, such as a search that finds little
// the full list does not already hold, takes a few kilobytes, and a million notes a few hundred
// blocks. A text too long to share a large block gets one of its own.
constexpr std::size_t first_text_block_bytes = std::size_t{4} << 10;
constexpr std::size_t largest_text_block_bytes = std::size_t{1} << 20;

std::uint32_t byte_count(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw std::length_error("a text of " + std::to_string(text.size()) + " bytes is too long for a list row");
    }
    return static_cast<std::uint32_t>(text.size());
}

template <typename T> std::unique_ptr<T[]> take_block(std::vector<std::unique_ptr<T[]>>& spare, std::size_t count) {
    if (spare.empty()) {
        return std::make_unique_for_overwrite<T[]>(count);
    }
    std::unique_ptr<T[]> block = std::move(spare.back());
    spare.pop_back();
    return block;
}

} // namespace

// Bytes are only ever added at the end, so texts already written stay where they are for every list
// that points at them.
struct NoteRows::TextBlock {
    explicit TextBlock(std::size_t size) : capacity(size), bytes(std::make_unique_for_overwrite<char[]>(size)) {}

    std::size_t room() const { return capacity - filled; }

    std::size_t capacity;
    std::size_t filled = 0;
    std::unique_ptr<char[]> bytes;
};

std::vector<std::unique_ptr<NoteRows::Entry[]>>& NoteRows::spare_entry_blocks() {
    thread_local std::vector<std::unique_ptr<Entry[]>> spare;
    return spare;
}

NoteRows::NoteRows(NoteRows&& other) noexcept
    : entry_blocks_(std::move(other.entry_blocks_)), size_(std::exchange(other.size_, 0)),
      blocks_(std::move(other.blocks_)), append_block_(std::exchange(other.append_block_, no_block)),
      shares_texts_of_(std::exchange(other.shares_texts_of_, nullptr)),
      shared_block_count_(std::exchange(other.shared_block_count_, 0)) {
    other.entry_blocks_.clear();
    other.blocks_.clear();
}

NoteRows& NoteRows::operator=(NoteRows&& other) noexcept {
    if (this != &other) {
        give_back_blocks();
        entry_blocks_ = std::move(other.entry_blocks_);
        size_ = std::exchange(other.size_, 0);
        blocks_ = std::move(other.blocks_);
        append_block_ = std::exchange(other.append_block_, no_block);
        shares_texts_of_ = std::exchange(other.shares_texts_of_, nullptr);
        shared_block_count_ = std::exchange(other.shared_block_count_, 0);
        other.entry_blocks_.clear();
        other.blocks_.clear();
    }
    return *this;
}

NoteRows::~NoteRows() {
    give_back_blocks();
}

void NoteRows::give_back_blocks() noexcept {
    std::vector<std::unique_ptr<Entry[]>>& spare = spare_entry_blocks();
    try {
        spare.reserve(spare.size() + entry_blocks_.size());
        std::move(entry_blocks_.begin(), entry_blocks_.end(), std::back_inserter(spare));
    } catch (const std::bad_alloc&) {
        // Without room to keep them, the blocks are simply freed.
    }
    entry_blocks_.clear();
    blocks_.clear();
    append_block_ = no_block;
    size_ = 0;
}

NoteRows NoteRows::sharing_texts_of(const NoteRows& source) {
    NoteRows rows;
    rows.blocks_ = source.blocks_;
    for (HeldBlock& held : rows.blocks_) {
        held.used_bytes = 0;
    }
    rows.append_block_ = source.append_block_;
    rows.shares_texts_of_ = &source;
    rows.shared_block_count_ = source.blocks_.size();
    return rows;
}

void NoteRows::push_entry(const Entry& entry) {
    if (size_ == entry_blocks_.size() * entries_per_block) {
        entry_blocks_.reserve(entry_blocks_.size() + 1);
        entry_blocks_.push_back(take_block(spare_entry_blocks(), entries_per_block));
    }
    entry_blocks_.back()[size_ % entries_per_block] = entry;
    ++size_;
    blocks_[entry.block].used_bytes += std::size_t{entry.date_bytes} + entry.note_bytes;
}

std::uint32_t NoteRows::add_block(std::size_t capacity) {
    blocks_.reserve(blocks_.size() + 1);
    auto block = std::make_shared<TextBlock>(capacity);
    const char* bytes = block->bytes.get();
    blocks_.push_back({std::move(block), bytes, 0});
    return static_cast<std::uint32_t>(blocks_.size() - 1);
}

NoteRows::Place NoteRows::place_text(std::string_view date, std::string_view note) {
    const std::size_t bytes = std::size_t{byte_count(date)} + byte_count(note);
    std::uint32_t block = append_block_;
    if (block == no_block || blocks_[block].block->room() < bytes) {
        if (bytes > largest_text_block_bytes / 4) {
            block = add_block(bytes); // the block being filled keeps its room
        } else {
            const std::size_t last = append_block_ == no_block ? 0 : blocks_[append_block_].block->capacity;
            block = add_block(std::clamp(2 * last, first_text_block_bytes, largest_text_block_bytes));
            append_block_ = block;
        }
    }
    TextBlock& target = *blocks_[block].block;
    char* at = target.bytes.get() + target.filled;
    if (!date.empty()) {
        std::memcpy(at, date.data(), date.size());
    }
    if (!note.empty()) {
        std::memcpy(at + date.size(), note.data(), note.size());
    }
    const auto offset = static_cast<std::uint32_t>(target.filled);
    target.filled += bytes;
    return {block, offset};
}

void NoteRows::append(std::int64_t id, std::string_view date, std::string_view note) {
    const Place place = place_text(date, note);
    push_entry({id, place.block, place.offset, byte_count(date), byte_count(note)});
}

void NoteRows::append_shared(const NoteRows& source, std::size_t row) {
    append_shared(source, row, row + 1);
}

void NoteRows::append_shared(const NoteRows& source, std::size_t first, std::size_t last) {
    if (&source != shares_texts_of_ || source.blocks_.size() != shared_block_count_) {
        throw std::logic_error("rows are shared only from the list these rows were made sharing the texts of");
    }
    for (std::size_t row = first; row < last; ++row) {
        push_entry(source.entry(row));
    }
}

void NoteRows::release_sparse_blocks() {
    shares_texts_of_ = nullptr;
    const auto sparse = [](const HeldBlock& held) {
        return held.used_bytes == 0 || held.used_bytes < held.block->filled / 2;
    };
    if (std::none_of(blocks_.begin(), blocks_.end(), sparse)) {
        return;
    }
    // The kept blocks, renumbered; the released ones stay alive until their texts are copied.
    std::vector<HeldBlock> released = std::move(blocks_);
    blocks_.clear();
    std::vector<std::uint32_t> kept_as(released.size(), no_block);
    for (std::size_t block = 0; block < released.size(); ++block) {
        if (!sparse(released[block])) {
            kept_as[block] = static_cast<std::uint32_t>(blocks_.size());
            blocks_.push_back(released[block]);
        }
    }
    append_block_ = append_block_ == no_block ? no_block : kept_as[append_block_];
    for (std::size_t row = 0; row < size_; ++row) {
        Entry& moved = entry(row);
        if (kept_as[moved.block] != no_block) {
            moved.block = kept_as[moved.block];
            continue;
        }
        const char* text = released[moved.block].bytes + moved.offset;
        const Place place = place_text({text, moved.date_bytes}, {text + moved.date_bytes, moved.note_bytes});
        blocks_[place.block].used_bytes += std::size_t{moved.date_bytes} + moved.note_bytes;
        moved.block = place.block;
        moved.offset = place.offset;
    }
}

std::size_t NoteRows::text_block_bytes_held() const {
    std::size_t bytes = 0;
    for (const HeldBlock& held : blocks_) {
        bytes += held.block->capacity;
    }
    return bytes;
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
