#include "note_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr std::size_t text_block_bytes = std::size_t{1} << 20;
// A list that copies only a few texts, such as a write applied to a list already read or a search
// whose rows mostly share their texts, should not hold a whole block for them: the list made after
// each write keeps the previous one's texts alive, and with a block each that would be a block per
// write. The first texts of a list get allocations of their own; blocks come after.
constexpr std::size_t texts_before_blocks = 16;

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

struct NoteRows::TextStore {
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;
    ~TextStore() { give_back(blocks, spare_text_blocks); }

    char* allocate(std::size_t bytes);

    std::vector<std::unique_ptr<char[]>> blocks;
    // The first few texts, and texts too long to share a block, each in an allocation of its own.
    std::vector<std::unique_ptr<char[]>> separate_texts;
    char* block_next = nullptr;
    std::size_t block_left = 0;
    // Storage that rows of this list point into without owning it.
    std::vector<std::shared_ptr<const TextStore>> shared_from;
};

char* NoteRows::TextStore::allocate(std::size_t bytes) {
    if (bytes > block_left) {
        if (bytes > text_block_bytes / 4 || (blocks.empty() && separate_texts.size() < texts_before_blocks)) {
            // Long texts, so that the current block keeps its room, and a list's first few texts.
            separate_texts.reserve(separate_texts.size() + 1);
            separate_texts.push_back(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(bytes, 1)));
            return separate_texts.back().get();
        }
        blocks.reserve(blocks.size() + 1);
        blocks.push_back(take_block(spare_text_blocks, text_block_bytes));
        block_next = blocks.back().get();
        block_left = text_block_bytes;
    }
    char* text = block_next;
    block_next += bytes;
    block_left -= bytes;
    return text;
}

NoteRows::NoteRows(NoteRows&& other) noexcept
    : entry_blocks_(std::move(other.entry_blocks_)), texts_(std::move(other.texts_)),
      size_(std::exchange(other.size_, 0)) {
    other.entry_blocks_.clear();
}

NoteRows& NoteRows::operator=(NoteRows&& other) noexcept {
    if (this != &other) {
        give_back_blocks();
        entry_blocks_ = std::move(other.entry_blocks_);
        texts_ = std::move(other.texts_);
        size_ = std::exchange(other.size_, 0);
        other.entry_blocks_.clear();
    }
    return *this;
}

NoteRows::~NoteRows() {
    give_back_blocks();
}

void NoteRows::give_back_blocks() noexcept {
    give_back(entry_blocks_, spare_entry_blocks());
    // The texts go back once no other list points into them.
    texts_.reset();
    size_ = 0;
}

NoteRows::TextStore& NoteRows::own_texts() {
    if (!texts_) {
        texts_ = std::make_shared<TextStore>();
    }
    return *texts_;
}

void NoteRows::push_entry(const Entry& entry) {
    if (size_ == entry_blocks_.size() * entries_per_block) {
        entry_blocks_.reserve(entry_blocks_.size() + 1);
        entry_blocks_.push_back(take_block(spare_entry_blocks(), entries_per_block));
    }
    entry_blocks_.back()[size_ % entries_per_block] = entry;
    ++size_;
}

void NoteRows::append(std::int64_t id, std::string_view date, std::string_view note) {
    const std::uint32_t date_bytes = byte_count(date);
    const std::uint32_t note_bytes = byte_count(note);
    char* text = own_texts().allocate(std::size_t{date_bytes} + note_bytes);
    if (date_bytes != 0) {
        std::memcpy(text, date.data(), date_bytes);
    }
    if (note_bytes != 0) {
        std::memcpy(text + date_bytes, note.data(), note_bytes);
    }
    push_entry(Entry{id, text, date_bytes, note_bytes});
}

void NoteRows::keep_texts_of(const NoteRows& source) {
    if (!source.texts_ || source.texts_ == texts_) {
        return;
    }
    std::vector<std::shared_ptr<const TextStore>>& kept = own_texts().shared_from;
    // Rows are shared from one source at a time, so the last one kept is the only one to check.
    if (kept.empty() || kept.back() != source.texts_) {
        kept.push_back(source.texts_);
    }
}

void NoteRows::append_shared(const NoteRows& source, std::size_t row) {
    keep_texts_of(source);
    push_entry(source.entry(row));
}

void NoteRows::append_shared(const NoteRows& source, std::size_t first, std::size_t last) {
    if (first >= last) {
        return;
    }
    keep_texts_of(source);
    for (std::size_t row = first; row < last; ++row) {
        push_entry(source.entry(row));
    }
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
