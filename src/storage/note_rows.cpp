#include "note_rows.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Large enough that a million notes need a few hundred blocks, small enough that a short list
// does not hold much more than it shows.
constexpr std::size_t block_bytes = std::size_t{1} << 20;

std::uint32_t byte_count(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("a text of " + std::to_string(text.size()) + " bytes is too long for a list row");
    }
    return static_cast<std::uint32_t>(text.size());
}

} // namespace

void NoteRows::append(std::int64_t id, std::string_view date, std::string_view note) {
    const std::uint32_t date_bytes = byte_count(date);
    const std::uint32_t note_bytes = byte_count(note);
    char* text = allocate_text(std::size_t{date_bytes} + note_bytes);
    if (date_bytes != 0) {
        std::memcpy(text, date.data(), date_bytes);
    }
    if (note_bytes != 0) {
        std::memcpy(text + date_bytes, note.data(), note_bytes);
    }
    entries_.push_back({id, text, date_bytes, note_bytes});
}

char* NoteRows::allocate_text(std::size_t bytes) {
    if (bytes > block_left_) {
        if (bytes > block_bytes / 4) {
            // A text this long gets a block of its own, so the current block keeps its free space.
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
            return blocks_.back().get();
        }
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_bytes));
        block_next_ = blocks_.back().get();
        block_left_ = block_bytes;
    }
    char* text = block_next_;
    block_next_ += bytes;
    block_left_ -= bytes;
    return text;
}

NoteRow NoteRows::at(std::size_t row) const {
    if (row >= size()) {
        throw std::out_of_range("row " + std::to_string(row) + " of " + std::to_string(size()));
    }
    return (*this)[row];
}

bool operator==(const NoteRows& left, const NoteRows& right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t row = 0; row < left.size(); ++row) {
        if (left.id(row) != right.id(row) || left.date(row) != right.date(row) || left.note(row) != right.note(row)) {
            return false;
        }
    }
    return true;
}
