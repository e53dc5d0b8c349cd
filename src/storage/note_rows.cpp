#include "note_rows.h"

#include "storage_error.h"

#include <algorithm>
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
constexpr std::size_t most_stores_read = 32;

std::uint32_t byte_count(std::string_view text) {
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
    // Writes `date` and `note` one after the other; returns where they begin.
    const char* add(std::string_view date, std::string_view note) {
        const std::size_t bytes = date.size() + note.size();
        if (blocks_.empty() || capacity_of(blocks_.back()) - filled_ < bytes) {
            add_block(bytes);
        }
        char* const at = blocks_.back().get() + filled_;
        std::ranges::copy(note, std::ranges::copy(date, at).out);
        filled_ += bytes;
        written_bytes_ += bytes;
        return at;
    }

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

NoteRows::Entry NoteRows::stored(std::int64_t id, std::string_view date, std::string_view note) {
    Entry entry{id, nullptr, byte_count(date), byte_count(note)};
    if (stores_.empty()) {
        stores_.push_back(std::make_shared<Store>());
    }
    entry.texts = stores_.back()->add(date, note);
    used_bytes_ += std::size_t{entry.date_bytes} + entry.note_bytes;
    return entry;
}

void NoteRows::append(std::int64_t id, std::string_view date, std::string_view note) {
    entries_.push_back(stored(id, date, note));
}

void NoteRows::append_row_of(const NoteRows& source, std::size_t row) {
    check_row(row, source.size());
    // A list's stores are only ever added after those it has, or replaced all at once by one new to
    // every list: holding the source's last store in the same place means holding all it reads.
    const std::size_t count = source.stores_.size();
    if (count > stores_.size() || stores_[count - 1] != source.stores_[count - 1]) {
        append(source.id(row), source.date(row), source.note(row));
        return;
    }
    const Entry& taken = source.entries_[row];
    entries_.push_back(taken);
    used_bytes_ += std::size_t{taken.date_bytes} + taken.note_bytes;
}

void NoteRows::insert(std::size_t at, std::int64_t id, std::string_view date, std::string_view note) {
    if (at > size()) {
        throw std::out_of_range("row " + std::to_string(at) + " of " + std::to_string(size()));
    }
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), stored(id, date, note));
    let_go_of_unused_texts();
}

void NoteRows::erase(std::size_t at) {
    check_row(at, size());
    used_bytes_ -= std::size_t{entries_[at].date_bytes} + entries_[at].note_bytes;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    let_go_of_unused_texts();
}

void NoteRows::set_note(std::size_t at, std::string_view note) {
    check_row(at, size());
    const Entry changed = stored(id(at), date(at), note);
    used_bytes_ -= std::size_t{entries_[at].date_bytes} + entries_[at].note_bytes;
    entries_[at] = changed;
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
    if (written <= used_bytes_ + used_bytes_ / 2 + first_block_bytes && stores_.size() <= most_stores_read) {
        return;
    }
    NoteRows own;
    own.reserve(size());
    for (std::size_t row = 0; row < size(); ++row) {
        own.append(id(row), date(row), note(row));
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
    for (std::size_t row = 0; row < size(); ++row) {
        rows.push_back((*this)[row].copy());
    }
    return rows;
}

bool operator==(const NoteRows& left, const NoteRows& right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t row = 0; row < left.size(); ++row) {
        if (left[row] != right[row]) {
            return false;
        }
    }
    return true;
}
