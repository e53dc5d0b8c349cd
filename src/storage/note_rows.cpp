#include "note_rows.h"

#include "storage_error.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Text blocks grow from small to large: a list of a few texts, such as a search that finds little
// the full list does not already hold, takes a few kilobytes, and a million notes a few hundred
// blocks. A text too long to share a large block gets one of its own.
constexpr std::size_t first_text_block_bytes = std::size_t{4} << 10;
constexpr std::size_t largest_text_block_bytes = std::size_t{1} << 20;
constexpr std::size_t longest_text_sharing_a_block = largest_text_block_bytes / 4;

std::uint32_t byte_count(std::string_view text) {
    static_assert(NoteRows::max_text_bytes <= std::numeric_limits<std::uint32_t>::max() / 2,
                  "a row's date and note together are counted in 32 bits");
    if (text.size() > NoteRows::max_text_bytes) {
        throw StorageError(SQLITE_TOOBIG, "a text of " + std::to_string(text.size()) +
                                              " bytes is longer than a list row holds (" +
                                              std::to_string(NoteRows::max_text_bytes) + ")");
    }
    return static_cast<std::uint32_t>(text.size());
}

// Memory a list lets go of goes back to the system, not only to the allocator. glibc keeps freed
// blocks inside its heap for later use, and a list read while the one before was still shown lies
// after it there: once the old one is freed, its pages stay resident for good, so a refill that
// reads every text anew (another program rewrote them) would leave the program a whole list larger.
// Past this many bytes let go, the allocator is asked to hand its free pages back.
constexpr std::size_t bytes_let_go_before_returning = std::size_t{4} << 20;
std::atomic<std::size_t> bytes_let_go{0};

void let_go(std::size_t bytes) noexcept {
    bytes_let_go.fetch_add(bytes, std::memory_order_relaxed);
}

void return_memory_let_go() noexcept {
    if (bytes_let_go.load(std::memory_order_relaxed) < bytes_let_go_before_returning) {
        return;
    }
    bytes_let_go.store(0, std::memory_order_relaxed);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

struct NoteRows::SpareEntryBlocks {
    std::vector<std::unique_ptr<Entry[]>> blocks;
    // Entry blocks the lists alive on this thread hold: as many as their next refill takes.
    std::size_t held_by_lists = 0;
};

// Bytes are only ever added at the end, so texts already written stay where they are for every list
// that points at them.
struct NoteRows::TextBlock {
    explicit TextBlock(std::size_t size) : capacity(size), bytes(std::make_unique_for_overwrite<char[]>(size)) {}
    ~TextBlock() { let_go(capacity); }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    std::size_t room() const { return capacity - filled; }

    std::size_t capacity;
    std::size_t filled = 0;
    std::unique_ptr<char[]> bytes;
};

NoteRows::SpareEntryBlocks& NoteRows::spare_entry_blocks() {
    thread_local SpareEntryBlocks spare;
    return spare;
}

std::uint64_t NoteRows::new_number() {
    // 64 bits: a list made every nanosecond would take centuries to run out of numbers.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

NoteRows::NoteRows(NoteRows&& other) noexcept
    : entry_blocks_(std::move(other.entry_blocks_)), size_(std::exchange(other.size_, 0)),
      blocks_(std::move(other.blocks_)), append_block_(std::exchange(other.append_block_, no_block)),
      number_(std::exchange(other.number_, new_number())), shares_texts_of_(std::exchange(other.shares_texts_of_, 0)) {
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
        number_ = std::exchange(other.number_, new_number());
        shares_texts_of_ = std::exchange(other.shares_texts_of_, 0);
        other.entry_blocks_.clear();
        other.blocks_.clear();
    }
    return *this;
}

NoteRows::~NoteRows() {
    give_back_blocks();
}

void NoteRows::give_back_blocks() noexcept {
    SpareEntryBlocks& spare = spare_entry_blocks();
    spare.held_by_lists -= std::min(spare.held_by_lists, entry_blocks_.size());
    // Kept for the lists still alive, as many as they hold; the rest go back to the system.
    std::size_t kept = 0;
    if (spare.blocks.size() > spare.held_by_lists) {
        let_go((spare.blocks.size() - spare.held_by_lists) * sizeof(Entry) * entries_per_block);
        spare.blocks.resize(spare.held_by_lists);
    }
    try {
        kept = std::min(entry_blocks_.size(), spare.held_by_lists - spare.blocks.size());
        spare.blocks.reserve(spare.blocks.size() + kept);
        std::move(entry_blocks_.begin(), entry_blocks_.begin() + static_cast<std::ptrdiff_t>(kept),
                  std::back_inserter(spare.blocks));
    } catch (const std::bad_alloc&) {
        kept = 0; // without room to keep them, the blocks are simply freed
    }
    let_go((entry_blocks_.size() - kept) * sizeof(Entry) * entries_per_block);
    entry_blocks_.clear();
    blocks_.clear();
    append_block_ = no_block;
    size_ = 0;
    renumber();
    shares_texts_of_ = 0;
    return_memory_let_go();
}

NoteRows NoteRows::sharing_texts_of(const NoteRows& source) {
    NoteRows rows;
    rows.blocks_ = source.blocks_;
    for (HeldBlock& held : rows.blocks_) {
        held.used_bytes = 0;
    }
    rows.append_block_ = source.append_block_;
    rows.shares_texts_of_ = source.number_;
    return rows;
}

void NoteRows::push_entry(const Entry& entry) {
    if (size_ == entry_blocks_.size() * entries_per_block) {
        entry_blocks_.reserve(entry_blocks_.size() + 1);
        SpareEntryBlocks& spare = spare_entry_blocks();
        if (spare.blocks.empty()) {
            entry_blocks_.push_back(std::make_unique_for_overwrite<Entry[]>(entries_per_block));
        } else {
            entry_blocks_.push_back(std::move(spare.blocks.back()));
            spare.blocks.pop_back();
        }
        ++spare.held_by_lists;
    }
    entry_blocks_.back()[size_ % entries_per_block] = entry;
    ++size_;
    blocks_[entry.block].used_bytes += std::size_t{entry.date_bytes} + entry.note_bytes;
}

std::uint32_t NoteRows::add_block(std::size_t capacity) {
    if (blocks_.size() >= most_blocks) {
        throw StorageError(SQLITE_TOOBIG,
                           "a list row's texts need more than " + std::to_string(most_blocks) + " blocks");
    }
    blocks_.reserve(blocks_.size() + 1);
    auto block = std::make_shared<TextBlock>(capacity);
    const char* bytes = block->bytes.get();
    blocks_.push_back({std::move(block), bytes, 0});
    renumber();
    return static_cast<std::uint32_t>(blocks_.size() - 1);
}

std::uint32_t NoteRows::add_block_for(std::size_t bytes) {
    if (bytes > longest_text_sharing_a_block) {
        return add_block(bytes); // a block of its own size; the block being filled keeps its room
    }
    // The next block to fill: twice the last, up to the largest, and never shorter than the text.
    const std::size_t last = append_block_ == no_block ? 0 : blocks_[append_block_].block->capacity;
    const std::uint32_t block =
        add_block(std::max(bytes, std::clamp(2 * last, first_text_block_bytes, largest_text_block_bytes)));
    append_block_ = block;
    return block;
}

NoteRows::Place NoteRows::place_text(std::string_view date, std::string_view note) {
    const std::size_t bytes = std::size_t{byte_count(date)} + byte_count(note);
    std::uint32_t block = append_block_;
    if (block == no_block || blocks_[block].block->room() < bytes) {
        block = add_block_for(bytes);
    }
    TextBlock& target = *blocks_[block].block;
    char* at = target.bytes.get() + target.filled;
    if (!date.empty()) {
        std::memcpy(at, date.data(), date.size());
    }
    if (!note.empty()) {
        std::memcpy(at + date.size(), note.data(), note.size());
    }
    // Below a mebibyte in a block texts share, 0 in a block of one text's own.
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
    if (shares_texts_of_ == 0 || source.number_ != shares_texts_of_) {
        throw std::logic_error("rows are shared only from the list these rows were made sharing the texts of");
    }
    if (first > last || last > source.size()) {
        throw std::out_of_range("rows " + std::to_string(first) + " to " + std::to_string(last) + " of " +
                                std::to_string(source.size()));
    }
    for (std::size_t row = first; row < last; ++row) {
        push_entry(source.entry(row));
    }
}

void NoteRows::release_sparse_blocks() {
    shares_texts_of_ = 0;
    const auto sparse = [](const HeldBlock& held) {
        return held.used_bytes == 0 || held.used_bytes < held.block->filled / 2;
    };
    if (std::none_of(blocks_.begin(), blocks_.end(), sparse)) {
        return;
    }
    // The kept blocks, renumbered, then the blocks the texts of the released ones are copied to.
    std::vector<std::uint32_t> kept_as(blocks_.size(), no_block);
    std::vector<std::uint32_t> kept_from;
    std::vector<HeldBlock> kept;
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        if (!sparse(blocks_[block])) {
            kept_as[block] = static_cast<std::uint32_t>(kept.size());
            kept_from.push_back(static_cast<std::uint32_t>(block));
            kept.push_back(blocks_[block]);
        }
    }
    // Where each copied text was, for the way back.
    struct Moved {
        std::size_t row;
        std::uint32_t block;
        std::uint32_t offset;
    };
    std::vector<Moved> moved;
    std::vector<HeldBlock> released = std::exchange(blocks_, std::move(kept));
    const std::uint32_t released_append_block =
        std::exchange(append_block_, append_block_ == no_block ? no_block : kept_as[append_block_]);
    std::size_t row = 0;
    try {
        for (; row < size_; ++row) {
            Entry& at = entry(row);
            if (kept_as[at.block] != no_block) {
                at.block = kept_as[at.block];
                continue;
            }
            moved.push_back({row, at.block, at.offset});
            const char* text = released[at.block].bytes + at.offset;
            const Place place = place_text({text, at.date_bytes}, {text + at.date_bytes, at.note_bytes});
            blocks_[place.block].used_bytes += std::size_t{at.date_bytes} + at.note_bytes;
            at.block = place.block;
            at.offset = place.offset;
        }
    } catch (...) {
        // No memory for a block, or to note a text moved: every row goes back to the blocks it was
        // in, which are all still here; the row that failed was not changed yet. Rows kept in
        // place are numbered back, then the copied ones (some copied into a kept block) restored.
        // Bytes already copied stay unused in the blocks they went to.
        for (std::size_t done = 0; done < row; ++done) {
            Entry& at = entry(done);
            if (at.block < kept_from.size()) {
                at.block = kept_from[at.block];
            }
        }
        for (const Moved& each : moved) {
            Entry& at = entry(each.row);
            at.block = each.block;
            at.offset = each.offset;
        }
        blocks_ = std::move(released);
        append_block_ = released_append_block;
        renumber();
        throw;
    }
    renumber();
    released.clear();
    return_memory_let_go();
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
