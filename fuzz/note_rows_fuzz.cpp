// The list's packed rows against plain rows: any sequence of lists read (append), copied (sharing
// the texts of their source), changed after that (insert, set_note, erase), moved and dropped, with
// texts of any length, holds at every step exactly the rows a std::vector<NoteRow> kept beside each
// list holds, however the lists that shared its texts have changed or gone since.
//
// The input is a program of steps, one byte for the step and one for the slot, then the bytes the
// step needs:
//   0 append       date length, note length  (a length: one byte below 0x80 is that many bytes;
//                                             otherwise a size about a block's, see length_of, and
//                                             a byte to step from it)
//   1 append many  count (a byte, times 128 when the next byte is 0xFF), note length byte
//   2 copy         source slot               (the slot gets a copy of the source's list)
//   3 insert       place (two bytes), date length, note length
//   4 set note     row (two bytes), note length
//   5 erase        row (two bytes)
//   6 drop
//   7 move         source slot
//   8 share rows   source slot, first row (two bytes), count (a byte)  (the slot gets a new list made
//                  sharing the source's texts, of those rows of it, some of them appended twice)
// Each text's bytes are made from its row's number (text_of), so a row that points at another's text,
// or at bytes no text was written to, does not match.
#include "fuzz_check.h"
#include "note_row.h"
#include "note_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t slots = 4;
// Texts and rows made for one input; past them, lengths are cut to a few bytes and runs of rows
// left out, so that each input stays fast.
constexpr std::size_t most_text_bytes = std::size_t{3} << 19;
constexpr std::size_t most_rows = 36'000;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ == size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t two_bytes() {
        const std::size_t high = byte();
        return high << 8 | byte();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A text length: small ones as they are, the rest about the sizes blocks have (4 KiB doubling up
// to 1 MiB, with a quarter of that the longest text that shares a block) and beyond, a little
// below or above them.
std::size_t length_of(Input& input) {
    const std::uint8_t first = input.byte();
    if (first < 0x80) {
        return first;
    }
    static constexpr std::array<std::size_t, 10> sizes = {4'096,   8'192,   16'384,  32'768,    65'536,
                                                          131'072, 262'144, 524'288, 1'048'576, 1'310'720};
    const std::size_t size = sizes[first % sizes.size()];
    const int step = static_cast<int>(input.byte()) - 128;
    return step < 0 ? size - static_cast<std::size_t>(-step) : size + static_cast<std::size_t>(step);
}

// The bytes of one text: its row's number and field at both ends, a byte of them between. Two
// texts of the same length differ in their first and last bytes, and a row pointing at another's
// text, at the wrong place in it or at bytes no text was written to shows as a mismatch.
std::string text_of(std::int64_t row_number, int field, std::size_t length) {
    const auto mark = static_cast<std::uint64_t>(row_number) * 2 + static_cast<std::uint64_t>(field);
    std::string text(length, static_cast<char>(mark * 37 % 251));
    char bytes[sizeof mark];
    std::memcpy(bytes, &mark, sizeof mark);
    const std::size_t ends = std::min(length / 2, sizeof mark);
    std::memcpy(text.data(), bytes, ends);
    std::memcpy(text.data() + length - ends, bytes, ends);
    return text;
}

// One slot: a list, and the plain rows it must hold.
struct Slot {
    NoteRows rows;
    std::vector<NoteRow> expected;

    void check() const {
        FUZZ_CHECK(rows.size() == expected.size());
        for (std::size_t row = 0; row < expected.size(); ++row) {
            FUZZ_CHECK(rows[row] == expected[row]);
        }
    }
};

struct Lists {
    std::array<Slot, slots> slot;
    std::int64_t next_row = 1;
    std::size_t text_bytes = 0;

    std::string text(std::int64_t number, int field, std::size_t length) {
        if (text_bytes + length > most_text_bytes) {
            length %= 8;
        }
        text_bytes += length;
        return text_of(number, field, length);
    }

    NoteRow new_row(std::size_t date_length, std::size_t note_length) {
        const std::int64_t number = next_row++;
        return {number, text(number, 0, date_length), text(number, 1, note_length)};
    }
};

enum Step : std::uint8_t { append, append_many, copy, insert, set_note, erase, drop, move, share_rows, kinds };

// A row of `slot` picked by two bytes; none in an empty list.
std::optional<std::size_t> row_in(const Slot& slot, Input& input) {
    const std::size_t picked = input.two_bytes();
    return slot.expected.empty() ? std::nullopt : std::optional(picked % slot.expected.size());
}

void step(Lists& lists, Step what, Slot& slot, Input& input) {
    switch (what) {
    case append: {
        const std::size_t date_length = length_of(input);
        NoteRow row = lists.new_row(date_length, length_of(input));
        slot.rows.append(row.id, row.date, row.note);
        slot.expected.push_back(std::move(row));
        break;
    }
    case append_many: {
        // Up to tens of thousands of rows; mostly far fewer. Texts short enough for a std::string to
        // keep them in place keep the many rows quick to make.
        const std::size_t count = std::size_t{input.byte()} << (input.byte() == 0xFF ? 7 : 0);
        const std::size_t note_length = input.byte() % 16;
        for (std::size_t row = 0; row < count && static_cast<std::size_t>(lists.next_row) < most_rows; ++row) {
            NoteRow made = lists.new_row(15, note_length);
            slot.rows.append(made.id, made.date, made.note);
            slot.expected.push_back(std::move(made));
        }
        break;
    }
    case copy: {
        // The source may be this very slot.
        const Slot& source = lists.slot[input.byte() % slots];
        NoteRows copied = source.rows;
        std::vector<NoteRow> expected = source.expected;
        slot.rows = std::move(copied);
        slot.expected = std::move(expected);
        break;
    }
    case insert: {
        const std::size_t place = input.two_bytes() % (slot.expected.size() + 1);
        const std::size_t date_length = length_of(input);
        NoteRow row = lists.new_row(date_length, length_of(input));
        slot.rows.insert(place, row.id, row.date, row.note);
        slot.expected.insert(slot.expected.begin() + static_cast<std::ptrdiff_t>(place), std::move(row));
        break;
    }
    case set_note: {
        const std::optional<std::size_t> row = row_in(slot, input);
        const std::size_t note_length = length_of(input);
        if (!row) {
            FUZZ_CHECK_THROWS(slot.rows.set_note(0, "x"), std::out_of_range);
            break;
        }
        std::string note = lists.text(lists.next_row++, 1, note_length);
        slot.rows.set_note(*row, note);
        slot.expected[*row].note = std::move(note);
        break;
    }
    case erase: {
        const std::optional<std::size_t> row = row_in(slot, input);
        if (!row) {
            FUZZ_CHECK_THROWS(slot.rows.erase(0), std::out_of_range);
            break;
        }
        slot.rows.erase(*row);
        slot.expected.erase(slot.expected.begin() + static_cast<std::ptrdiff_t>(*row));
        break;
    }
    case drop:
        slot.rows = NoteRows();
        slot.expected.clear();
        break;
    case move: {
        Slot& source = lists.slot[input.byte() % slots];
        if (&source == &slot) {
            break;
        }
        slot.rows = std::move(source.rows);
        slot.expected = std::move(source.expected);
        // What is left behind is an empty list.
        source.rows = NoteRows();
        source.expected.clear();
        break;
    }
    case share_rows: {
        // The source may be this very slot: the rows are taken before the list is replaced.
        const Slot& source = lists.slot[input.byte() % slots];
        const std::size_t size = source.expected.size();
        const std::size_t first = size == 0 ? 0 : input.two_bytes() % size;
        const std::size_t count = input.byte();
        NoteRows shared = NoteRows::sharing_texts_of(source.rows);
        std::vector<NoteRow> expected;
        for (std::size_t row = first; row < size && row < first + count; row += 1 + row % 2) {
            shared.append_row_of(source.rows, row);
            expected.push_back(source.expected[row]);
            if (row % 3 == 0) {
                shared.append_row_of(source.rows, row);
                expected.push_back(source.expected[row]);
            }
        }
        FUZZ_CHECK_THROWS(shared.append_row_of(source.rows, size), std::out_of_range);
        slot.rows = std::move(shared);
        slot.expected = std::move(expected);
        break;
    }
    case kinds:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Lists lists;
    Input input(data, size);
    for (int steps = 0; !input.empty() && steps < 64; ++steps) {
        const auto what = static_cast<Step>(input.byte() % kinds);
        Slot& slot = lists.slot[input.byte() % slots];
        step(lists, what, slot, input);
        // The list the step changed now; every list once more at the end, after all later steps (a
        // text let go too early stays poisoned for the sanitizer until then).
        slot.check();
    }
    for (const Slot& each : lists.slot) {
        each.check();
    }
    return 0;
}
