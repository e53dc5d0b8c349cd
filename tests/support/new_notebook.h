#pragma once

#include "notebook_database.h"
#include "temp_home.h"

#include <SQLiteCpp/Transaction.h>
#include <string>
#include <utility>
#include <vector>

// What most storage tests start from: a fresh home directory holding a new notebook with its
// schema, open on one connection.
struct NewNotebook {
    NewNotebook() { db.create_database(); }

    // Stores {date, text} notes in one transaction: set-up for a test, not the writes it is about.
    void store(const std::vector<std::pair<std::string, std::string>>& notes) {
        SQLite::Transaction transaction(db.connection());
        for (const auto& [date, text] : notes) {
            db.insert(date, text);
        }
        transaction.commit();
    }

    TempHome home;
    NotebookDatabase db{home.notebook().string()};
};
