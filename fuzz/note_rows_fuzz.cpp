// The list's packed rows against plain rows: any sequence of lists read (append), made sharing the
// texts of another (sharing_texts_of, append_shared), written to after that (append), released
// (release_sparse_blocks), moved and dropped, with texts of any length, holds at every step exactly
// the rows a std::vector<NoteRow> kept beside each list holds. Rows are shared only from the very
// list a list was made sharing the texts of: from any other list in its place append_shared throws.
//
// The input is a program of steps, one byte for the step and the bytes it needs after it:
//   0 append       slot, date length, note length  (a length: one byte below 0x80 is that many
//                                                   bytes; otherwise a size about a block's, see
//                                                   length_of, and a byte to step from it)
//   1 append many  slot, count (a byte, times 128 when the next byte is 0xFF), note length byte
//   2 share        slot, source slot               (the slot gets a new list sharing the source's)
//   3 share rows   slot, first (two bytes), count (two bytes)
//   4 release      slot
//   5 drop         slot
//   6 move         slot, source slot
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

// One slot: a list, the plain rows it must hold, and which list it may share rows from.
struct Slot {
    NoteRows rows;
    std::vector<NoteRow> expected;
    // Which list this is, as the test numbers them, and how often it has changed.
    std::uint64_t list = 0;
    std::uint64_t version = 0;
    // The list these rows were made sharing the texts of, and its version then.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> shares_with;

    // Rows from `first` on hold what they should.
    void check(std::size_t first = 0) const {
        FUZZ_CHECK(rows.size() == expected.size());
        for (std::size_t row = first; row < expected.size(); ++row) {
            FUZZ_CHECK(rows[row] == expected[row]);
        }
    }
};

struct Lists {
    std::array<Slot, slots> slot;
    std::uint64_t next_list = 1;
    std::int64_t next_row = 1;
    std::size_t text_bytes = 0;

    Lists() {
        for (Slot& each : slot) {
            each.list = next_list++;
        }
    }

    std::string text(std::int64_t number, int field, std::size_t length) {
        if (text_bytes + length > most_text_bytes) {
            length %= 8;
        }
        text_bytes += length;
        return text_of(number, field, length);
    }

    void append(Slot& into, std::size_t date_length, std::size_t note_length) {
        const std::int64_t number = next_row++;
        NoteRow row{number, text(number, 0, date_length), text(number, 1, note_length)};
        into.rows.append(row.id, row.date, row.note);
        into.expected.push_back(std::move(row));
        ++into.version;
    }

    // `into` holds another list now, empty or sharing texts only.
    void renew(Slot& into) {
        into.expected.clear();
        into.list = next_list++;
        into.version = 0;
        into.shares_with.reset();
    }
};

enum Step : std::uint8_t { append, append_many, share, share_rows, release, drop, move, kinds };

void step(Lists& lists, Step what, Slot& slot, Input& input) {
    switch (what) {
    case append: {
        const std::size_t date_length = length_of(input);
        lists.append(slot, date_length, length_of(input));
        break;
    }
    case append_many: {
        // Up to enough rows for several entry blocks (32,768 rows each); mostly far fewer. Texts
        // short enough for a std::string to keep them in place keep the many rows quick to make.
        const std::size_t count = std::size_t{input.byte()} << (input.byte() == 0xFF ? 7 : 0);
        const std::size_t note_length = input.byte() % 16;
        for (std::size_t row = 0; row < count && static_cast<std::size_t>(lists.next_row) < most_rows; ++row) {
            lists.append(slot, 15, note_length);
        }
        break;
    }
    case share: {
        // The source may be this very slot: its list goes, its texts live on in the new one.
        const Slot& source = lists.slot[input.byte() % slots];
        const std::pair<std::uint64_t, std::uint64_t> shared{source.list, source.version};
        slot.rows = NoteRows::sharing_texts_of(source.rows);
        lists.renew(slot);
        slot.shares_with = shared;
        break;
    }
    case share_rows: {
        const Slot& source = lists.slot[input.byte() % slots];
        const std::size_t size = source.expected.size();
        const std::size_t first = size == 0 ? 0 : input.two_bytes() % size;
        const std::size_t last = std::min(size, first + input.two_bytes() % 4'096);
        const bool same_list = slot.shares_with && slot.shares_with->first == source.list;
        const bool unchanged = same_list && slot.shares_with->second == source.version;
        try {
            slot.rows.append_shared(source.rows, first, last);
        } catch (const std::logic_error&) {
            // Refused: rightly from any list but the one shared with; from that one only if it
            // has changed since, which may or may not have touched its blocks.
            FUZZ_CHECK(!unchanged);
            break;
        }
        FUZZ_CHECK(same_list);
        slot.expected.insert(slot.expected.end(), source.expected.begin() + static_cast<std::ptrdiff_t>(first),
                             source.expected.begin() + static_cast<std::ptrdiff_t>(last));
        ++slot.version;
        break;
    }
    case release:
        slot.rows.release_sparse_blocks();
        slot.shares_with.reset();
        ++slot.version;
        break;
    case drop:
        slot.rows = NoteRows();
        lists.renew(slot);
        break;
    case move: {
        Slot& source = lists.slot[input.byte() % slots];
        if (&source == &slot) {
            break;
        }
        slot.rows = std::move(source.rows);
        slot.expected = std::move(source.expected);
        slot.list = source.list;
        slot.version = source.version;
        slot.shares_with = source.shares_with;
        // What is left behind is an empty list, and another one.
        lists.renew(source);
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
        const std::size_t rows_before = slot.expected.size();
        step(lists, what, slot, input);
        // The rows a step added, or the whole list it changed, now; every list once more at the
        // end, after all later steps (a text let go too early stays poisoned for the sanitizer
        // until then).
        slot.check(what == append || what == append_many || what == share_rows ? rows_before : 0);
    }
    for (const Slot& each : lists.slot) {
        each.check();
    }
    return 0;
}
