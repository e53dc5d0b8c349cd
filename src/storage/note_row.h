#pragma once

#include <cstdint>
#include <string>

// One note as the reading statements return it and as one list row shows it.
struct NoteRow {
    std::int64_t id = 0;
    std::string date; // local time of the insert, "YYYY-MM-DD HH:MM:SS"
    std::string note; // UTF-8

    friend bool operator==(const NoteRow&, const NoteRow&) = default;
};
