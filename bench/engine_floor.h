#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

// What the engine alone needs: the program's statements on the same file through the bare sqlite3
// C API, stepping every row and reading its three columns, with nothing built from them.
class EngineFloor {
public:
    explicit EngineFloor(const std::string& path);

    const std::string& path() const { return path_; }

    // Each returns the number of rows stepped.
    std::size_t list_all();
    std::size_t search(const std::string& match_expression);

    // Writes, each committed on its own as the program commits them.
    std::int64_t insert(const std::string& date, const std::string& note);
    void update_text(std::int64_t id, const std::string& note);
    // The program's own edit: in one transaction, the note's text checked against `edited_from`,
    // then the update.
    void update_text_checked(std::int64_t id, const std::string& edited_from, const std::string& note);
    void remove(std::int64_t id);

    std::int64_t count_notes();
    // The UTF-8 bytes of every note's text together.
    std::int64_t note_text_bytes();

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::string path_;
    std::unique_ptr<sqlite3, Closer> db_;
};
