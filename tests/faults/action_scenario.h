#pragma once

#include "file_checks.h"
#include "io_shim_vfs.h"
#include "local_time.h"
#include "notebook_fixture.h"
#include "statement_order.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// One user action on a notebook of three notes, set up afresh for every case, and what the file may
// hold after it: the action wholly done or not at all, never anything in between.
enum class Action { Add, Edit, Delete, SearchWords, SearchEmpty };

inline const char* action_name(Action action) {
    switch (action) {
    case Action::Add:
        return "add";
    case Action::Edit:
        return "edit";
    case Action::Delete:
        return "delete";
    case Action::SearchWords:
        return "search_words";
    case Action::SearchEmpty:
        return "search_empty";
    }
    return "?";
}

// The handler whose failure the standard error stream names.
inline const char* handler_name(Action action) {
    switch (action) {
    case Action::Add:
        return "add_note";
    case Action::Edit:
        return "edit_selected_note";
    case Action::Delete:
        return "delete_selected_note";
    case Action::SearchWords:
    case Action::SearchEmpty:
        return "search_notes";
    }
    return "?";
}

class ActionScenario : public NotebookFixture {
protected:
    // Each note has a word of its own, so the index can be asked about each one.
    static inline const std::vector<std::pair<std::string, std::string>> originals = {
        {"2026-01-01 10:00:00", "купить молоко и хлеб"},
        {"2026-01-02 10:00:00", "позвонить маме вечером"},
        {"2026-01-03 10:00:00", "старая запись про отпуск"},
    };
    static inline const std::string typed_note = "  добавленная заметка \n";
    static inline const std::string added_note = "добавленная заметка";
    // The edit changes the newest note (row 0), the delete removes the middle one (row 1).
    static inline const std::string edited_from = "старая запись про отпуск";
    static inline const std::string edited_to = "новая запись про дачу";
    static inline const std::string deleted_note = "позвонить маме вечером";
    static inline const std::string search_words = "мол";

    static void SetUpTestSuite() { install_io_shim(); }

    // A fresh file with the three notes, and a fresh program on it, ready for the action.
    void prepare(Action action) {
        app.reset();
        window.reset();
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            std::filesystem::remove(home.path() / (std::string("notebook.db") + suffix));
        }
        store(originals);
        start();
        if (action == Action::SearchEmpty) {
            search_field()->setText(QString::fromStdString(search_words));
        }
        if (action == Action::Edit) {
            select_rows({0});
            dialogs->text_answers.emplace_back(QString::fromStdString(edited_to));
        }
        if (action == Action::Delete) {
            select_rows({1});
            dialogs->yes_no_answers.push_back(true);
        }
        dialogs->shown.clear();
        rows_before = shown_rows();
        ids = {};
        for (const NoteRow& row : stored_rows()) {
            ids.push_back(row.id);
        }
    }

    // The action as the user does it, through the window.
    void act(Action action) {
        time_before = current_local_timestamp();
        switch (action) {
        case Action::Add:
            note_input()->setPlainText(QString::fromStdString(typed_note));
            button("add_button")->click();
            break;
        case Action::Edit:
            button("edit_button")->click();
            break;
        case Action::Delete:
            button("delete_button")->click();
            break;
        case Action::SearchWords:
            search_field()->setText(QString::fromStdString(search_words));
            break;
        case Action::SearchEmpty:
            search_field()->setText(QString());
            break;
        }
        time_after = current_local_timestamp();
    }

    const NoteRow* find_note(const std::vector<NoteRow>& rows, std::int64_t id) const {
        const auto it = std::find_if(rows.begin(), rows.end(), [id](const NoteRow& row) { return row.id == id; });
        return it == rows.end() ? nullptr : &*it;
    }

    // Checks that the file holds the three notes with the action wholly done or not at all, and its
    // index agrees. Returns whether the action's change is in the file; searches change nothing.
    bool check_all_or_nothing(Action action) {
        const std::vector<NoteRow> stored = stored_rows();
        const std::filesystem::path file = home.notebook();
        auto unchanged = [&](std::int64_t id, const std::string& text) {
            const NoteRow* row = find_note(stored, id);
            EXPECT_NE(row, nullptr) << "note " << id << " was lost";
            if (row != nullptr) {
                EXPECT_EQ(row->note, text) << "note " << id << " changed";
            }
        };
        // The originals' ids in the order they were stored: oldest first.
        const std::int64_t oldest = ids[2], middle = ids[1], newest = ids[0];
        bool done = false;
        switch (action) {
        case Action::Add: {
            EXPECT_LE(stored.size(), 4U);
            std::vector<const NoteRow*> added;
            for (const NoteRow& row : stored) {
                if (find_note(rows_before, row.id) == nullptr) {
                    added.push_back(&row);
                }
            }
            EXPECT_LE(added.size(), 1U) << "the note was added more than once";
            done = !added.empty();
            if (done) {
                EXPECT_EQ(added[0]->note, added_note);
                EXPECT_TRUE(added[0]->date >= time_before && added[0]->date <= time_after) << added[0]->date;
                EXPECT_EQ(index_finds(file, "добавленная"), std::set<std::int64_t>{added[0]->id});
            } else {
                EXPECT_TRUE(index_finds(file, "добавленная").empty());
            }
            unchanged(oldest, originals[0].second);
            unchanged(middle, originals[1].second);
            unchanged(newest, originals[2].second);
            break;
        }
        case Action::Edit: {
            EXPECT_EQ(stored.size(), 3U);
            const NoteRow* row = find_note(stored, newest);
            EXPECT_NE(row, nullptr);
            if (row != nullptr) {
                EXPECT_TRUE(row->note == edited_from || row->note == edited_to) << "a mixed text: " << row->note;
                EXPECT_EQ(row->date, originals[2].first);
                done = row->note == edited_to;
            }
            EXPECT_EQ(index_finds(file, "отпуск"), done ? std::set<std::int64_t>{} : std::set<std::int64_t>{newest});
            EXPECT_EQ(index_finds(file, "дачу"), done ? std::set<std::int64_t>{newest} : std::set<std::int64_t>{});
            unchanged(oldest, originals[0].second);
            unchanged(middle, originals[1].second);
            break;
        }
        case Action::Delete: {
            done = find_note(stored, middle) == nullptr;
            EXPECT_EQ(stored.size(), done ? 2U : 3U);
            EXPECT_EQ(index_finds(file, "маме"), done ? std::set<std::int64_t>{} : std::set<std::int64_t>{middle});
            if (!done) {
                unchanged(middle, deleted_note);
            }
            unchanged(oldest, originals[0].second);
            unchanged(newest, originals[2].second);
            break;
        }
        case Action::SearchWords:
        case Action::SearchEmpty:
            EXPECT_EQ(stored.size(), 3U);
            unchanged(oldest, originals[0].second);
            unchanged(middle, originals[1].second);
            unchanged(newest, originals[2].second);
            break;
        }
        return done;
    }

    std::vector<NoteRow> rows_before;
    std::vector<std::int64_t> ids; // the originals' ids, newest first
    std::string time_before;
    std::string time_after;
};
