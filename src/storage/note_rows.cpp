#include "note_rows.h"

#include "large_page_allocator.h"
#include "storage_error.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

// Blocks grow from small to large: a list of a few texts, such as a narrow search, takes a few
// kilobytes, and a million notes a hundred blocks of one large page each. A text longer than a block
// gets one of its own.
constexpr std::size_t first_block_bytes = std::size_t{4} << 10;
constexpr std::size_t largest_block_bytes = large_pages::page_bytes;
// A list that reads from more stores than this (one more each time the list is read again after
// another program's write) moves its texts to one store of its own.
constexpr std::size_t most_stores_shared = 32;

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

void check_row(std::size_t row, std::size_t size) {
    if (row >= size) {
        throw std::out_of_range("row " + std::to_string(row) + " of " + std::to_string(size));
    }
}

} // namespace

// Bytes are only ever added at the end of the last block: texts once written stay where they are for
// every list that reads them.
class NoteRows::Store {
public:
    // Where `date` and `note`, written one after the other, begin.
    std::pair<std::uint32_t, std::uint32_t> add(std::string_view date, std::string_view note) {
        const std::size_t bytes = date.size() + note.size();
        if (blocks_.empty() || capacity_of(blocks_.back()) - filled_ < bytes) {
            add_block(bytes);
        }
        char* at = blocks_.back().get() + filled_;
        if (!date.empty()) {
            std::memcpy(at, date.data(), date.size());
        }
        if (!note.empty()) {
            std::memcpy(at + date.size(), note.data(), note.size());
        }
        // Below a mebibyte in a shared block, 0 in a block of one text's own.
        const auto offset = static_cast<std::uint32_t>(filled_);
        filled_ += bytes;
        written_bytes_ += bytes;
        return {static_cast<std::uint32_t>(blocks_.size() - 1), offset};
    }

    const char* bytes(std::uint32_t block, std::uint32_t offset) const { return blocks_[block].get() + offset; }
    std::size_t total_bytes() const { return total_bytes_; }
    std::size_t written_bytes() const { return written_bytes_; }

private:
    // A block's bytes, which know their own size to be given back.
    struct Release {
        std::size_t capacity;
        void operator()(char* bytes) const noexcept { large_pages::release(bytes, capacity); }
    };
    using Block = std::unique_ptr<char[], Release>;
    static std::size_t capacity_of(const Block& block) { return block.get_deleter().capacity; }

    void add_block(std::size_t at_least) {
        // A row counts the block its texts are in in 24 bits.
        if (blocks_.size() >= (std::size_t{1} << 24)) {
            throw StorageError(SQLITE_TOOBIG, "a list's texts need more blocks than it counts");
        }
        const std::size_t last = blocks_.empty() ? 0 : capacity_of(blocks_.back());
        const std::size_t capacity = std::max(at_least, std::clamp(2 * last, first_block_bytes, largest_block_bytes));
        blocks_.reserve(blocks_.size() + 1);
        blocks_.emplace_back(static_cast<char*>(large_pages::allocate(capacity)), Release{capacity});
        filled_ = 0;
        total_bytes_ += capacity;
    }

    std::vector<Block> blocks_;
    std::size_t filled_ = 0; // of the last block
    std::size_t total_bytes_ = 0;
    std::size_t written_bytes_ = 0;
};

NoteRows::NoteRows() = default;

NoteRows NoteRows::sharing_texts_of(const NoteRows& source) {
    NoteRows rows;
    rows.stores_ = source.stores_;
    rows.stores_.push_back(std::make_shared<Store>());
    return rows;
}

void NoteRows::append_row_of(const NoteRows& source, std::size_t row) {
    check_row(row, source.size());
    const Entry& entry = source.entries_[row];
    const bool shared = entry.store < stores_.size() && stores_[entry.store] == source.stores_[entry.store];
    if (!shared) {
        append(entry.id, source.date(row), source.note(row));
        return;
    }
    entries_.push_back(entry);
    used_bytes_ += std::size_t{entry.date_bytes} + entry.note_bytes;
}

const char* NoteRows::texts_of(const Entry& entry) const {
    // An entry without texts may belong to a list that has no store yet.
    return entry.date_bytes + entry.note_bytes == 0 ? "" : stores_[entry.store]->bytes(entry.block, entry.offset);
}

NoteRows::Entry NoteRows::stored(std::int64_t id, std::string_view date, std::string_view note) {
    const std::uint32_t date_bytes = byte_count(date);
    const std::uint32_t note_bytes = byte_count(note);
    if (stores_.empty()) {
        stores_.push_back(std::make_shared<Store>());
    }
    const auto [block, offset] = stores_.back()->add(date, note);
    Entry entry{id, 0, 0, offset, date_bytes, note_bytes};
    entry.store = static_cast<std::uint32_t>(stores_.size() - 1) & 0xFFu;
    entry.block = block & 0xFF'FFFFu;
    return entry;
}

void NoteRows::append(std::int64_t id, std::string_view date, std::string_view note) {
    const Entry entry = stored(id, date, note);
    entries_.push_back(entry);
    used_bytes_ += std::size_t{entry.date_bytes} + entry.note_bytes;
}

void NoteRows::insert(std::size_t at, std::int64_t id, std::string_view date, std::string_view note) {
    if (at > size()) {
        throw std::out_of_range("row " + std::to_string(at) + " of " + std::to_string(size()));
    }
    const Entry entry = stored(id, date, note);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), entry);
    used_bytes_ += std::size_t{entry.date_bytes} + entry.note_bytes;
    let_go_of_unused_texts();
}

void NoteRows::erase(std::size_t at) {
    check_row(at, size());
    const Entry& gone = entries_[at];
    used_bytes_ -= std::size_t{gone.date_bytes} + gone.note_bytes;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    let_go_of_unused_texts();
}

void NoteRows::set_note(std::size_t at, std::string_view note) {
    check_row(at, size());
    Entry& changed = entries_[at];
    const Entry entry = stored(changed.id, date(at), note);
    used_bytes_ += entry.note_bytes;
    used_bytes_ -= changed.note_bytes;
    changed = entry;
    let_go_of_unused_texts();
}

void NoteRows::let_go_of_unused_texts() {
    // Right after a move the store holds exactly the texts used, so a list moves again only once half
    // as much again has been written; the slack of a first block spares a tiny list moving at every
    // change.
    std::size_t written = 0;
    for (const std::shared_ptr<Store>& store : stores_) {
        written += store->written_bytes();
    }
    if (written <= used_bytes_ + used_bytes_ / 2 + first_block_bytes && stores_.size() <= most_stores_shared) {
        return;
    }
    NoteRows own;
    own.reserve(size());
    for (const NoteRowView row : *this) {
        own.append(row.id, row.date, row.note);
    }
    *this = std::move(own);
}

std::size_t NoteRows::store_bytes() const {
    std::size_t bytes = 0;
    for (const std::shared_ptr<Store>& store : stores_) {
        bytes += store->total_bytes();
    }
    return bytes;
}

NoteRowView NoteRows::at(std::size_t row) const {
    check_row(row, size());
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
