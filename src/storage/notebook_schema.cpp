#include "notebook_schema.h"

#include "notebook_statements.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// What the file holds under one name.
struct SchemaObject {
    std::string type; // "table", "view", "index" or "trigger"
    std::string sql;
};

std::optional<SchemaObject> schema_object(SQLite::Database& db, const char* name) {
    SQLite::Statement statement(db, "SELECT type, sql FROM sqlite_schema WHERE name = ? COLLATE NOCASE");
    statement.bind(1, name);
    if (!statement.executeStep()) {
        return std::nullopt;
    }
    return SchemaObject{statement.getColumn(0).getString(), statement.getColumn(1).getString()};
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(),
                           [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

// A CREATE statement as it compares with another: the engine keeps the text it was given, without
// "IF NOT EXISTS" and with its first keywords in capitals, so another program that made the same
// object may differ from ours in case, spacing and a final semicolon only.
std::string comparable(std::string_view create_statement) {
    std::string kept;
    for (const char c : create_statement) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            kept += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // Only where the statement's first keywords are: not found is npos, past them too.
    if (const std::size_t at = kept.find("ifnotexists"); at < 32) {
        kept.erase(at, std::string_view("ifnotexists").size());
    }
    while (!kept.empty() && kept.back() == ';') {
        kept.pop_back();
    }
    return kept;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

void check_notes_table(SQLite::Database& db, const SchemaObject& found) {
    if (found.type != "table") {
        throw ForeignSchemaError("the file's notes is a " + found.type + ", not the notebook's table");
    }
    std::vector<std::string> columns;
    SQLite::Statement statement(db, "SELECT name FROM pragma_table_info(?)");
    statement.bind(1, "notes");
    while (statement.executeStep()) {
        columns.push_back(ascii_lower(statement.getColumn(0).getString()));
    }
    std::vector<std::string> missing;
    for (const char* wanted : {"id", "date", "note"}) {
        if (std::ranges::find(columns, wanted) == columns.end()) {
            missing.emplace_back(wanted);
        }
    }
    if (!missing.empty()) {
        throw ForeignSchemaError("the file's table notes has no column " + joined(missing) +
                                 " (it has: " + joined(columns) + ")");
    }
}

void check_same_object(const char* name, const SchemaObject& found, std::string_view our_statement, const char* what) {
    if (comparable(found.sql) != comparable(our_statement)) {
        throw ForeignSchemaError(std::string("the file's ") + found.type + " " + name + " is not the notebook's " +
                                 what);
    }
}

struct Trigger {
    const char* name;
    const char* create;
};
constexpr std::array triggers = {
    Trigger{"notes_insert", notebook_statements::create_insert_trigger},
    Trigger{"notes_update", notebook_statements::create_update_trigger},
    Trigger{"notes_delete", notebook_statements::create_delete_trigger},
};

} // namespace

void create_notebook_schema(SQLite::Database& db) {
    SQLite::Transaction transaction(db);
    if (const std::optional<SchemaObject> notes = schema_object(db, "notes")) {
        check_notes_table(db, *notes);
    }
    const std::optional<SchemaObject> index = schema_object(db, "notes_fts");
    if (index) {
        check_same_object("notes_fts", *index, notebook_statements::create_index, "full-text index");
    }
    for (const Trigger& trigger : triggers) {
        if (const std::optional<SchemaObject> found = schema_object(db, trigger.name)) {
            check_same_object(trigger.name, *found, trigger.create, "trigger");
        }
    }

    db.exec(notebook_statements::create_table);
    db.exec(notebook_statements::create_index);
    db.exec(notebook_statements::create_triggers);
    if (!index) {
        db.exec(notebook_statements::index_existing_notes);
    }
    transaction.commit();
}
