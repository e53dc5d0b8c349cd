#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

class NotebookDatabase;

// Notes of the kind a person keeps, made up from a fixed seed so that every run and every machine
// gets the same notebook: Russian and English words, lengths spread from one character to the
// 255-character limit, some of them over several lines, dates spread over eleven years.
class NoteGenerator {
public:
    struct Note {
        std::string date; // "YYYY-MM-DD HH:MM:SS"
        std::string text; // UTF-8, 1 to 255 code points
    };

    explicit NoteGenerator(std::uint64_t seed = default_seed) : random_(seed) {}

    Note next();

    static constexpr std::uint64_t default_seed = 20261215;

private:
    // Plain modulo of the engine's output: std::uniform_int_distribution differs between
    // standard libraries, the Mersenne Twister's raw output does not.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }

    std::string random_date();
    std::string random_text();

    std::mt19937_64 random_;
};

// Fills `db` (already holding the schema) with `count` generated notes through the program's own
// insert, all in one transaction so that a million notes take a minute, not hours. The dates come
// in random order, as they would not in a real notebook, so the list's sort has real work to do.
void fill_notebook(NotebookDatabase& db, std::size_t count, std::uint64_t seed = NoteGenerator::default_seed);
