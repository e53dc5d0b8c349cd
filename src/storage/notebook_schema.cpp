#include "notebook_schema.h"

#include "notebook_statements.h"
#include "schema_behaviour.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::array notebook_triggers = {"notes_insert", "notes_update", "notes_delete"};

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

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// One column of `notes` as the engine describes it.
struct Column {
    std::string name; // in lower case
    std::string type; // as declared, in lower case
    bool not_null;
    bool has_default;
    int primary_key; // its place in the primary key, 0 for none
    int hidden;      // 2 and 3: a generated column, which takes no value
};

std::vector<Column> columns_of_notes(SQLite::Database& db) {
    std::vector<Column> columns;
    SQLite::Statement statement(db, "SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk, hidden "
                                    "FROM pragma_table_xinfo(?)");
    statement.bind(1, "notes");
    while (statement.executeStep()) {
        columns.push_back({ascii_lower(statement.getColumn(0).getString()),
                           ascii_lower(statement.getColumn(1).getString()), statement.getColumn(2).getInt() != 0,
                           statement.getColumn(3).getInt() != 0, statement.getColumn(4).getInt(),
                           statement.getColumn(5).getInt()});
    }
    return columns;
}

// Whether `notes` has an index the engine made for a constraint of the given origins ("pk": a
// primary key that is not the row id, "u": a UNIQUE constraint, which may replace or ignore rows).
bool notes_has_constraint_index(SQLite::Database& db, const char* origins) {
    SQLite::Statement statement(db, "SELECT 1 FROM pragma_index_list(?) WHERE instr(?, origin) > 0");
    statement.bind(1, "notes");
    statement.bind(2, origins);
    return statement.executeStep();
}

void check_notes_table(SQLite::Database& db, const SchemaObject& found) {
    if (found.type != "table") {
        throw ForeignSchemaError("the file's notes is a " + found.type + ", not the notebook's table");
    }
    const std::vector<Column> columns = columns_of_notes(db);
    std::vector<std::string> names;
    for (const Column& column : columns) {
        names.push_back(column.name);
    }
    std::vector<std::string> missing;
    for (const char* wanted : {"id", "date", "note"}) {
        if (std::ranges::find(names, wanted) == names.end()) {
            missing.emplace_back(wanted);
        }
    }
    if (!missing.empty()) {
        throw ForeignSchemaError("the file's table notes has no column " + joined(missing) +
                                 " (it has: " + joined(names) + ")");
    }
    // The row id is the id only for a column declared INTEGER PRIMARY KEY alone in a table with row
    // ids; any other primary key (INT, DESC, WITHOUT ROWID) is kept in an index of its own.
    const auto id = std::ranges::find(columns, std::string("id"), &Column::name);
    const bool one_key = std::ranges::count_if(columns, [](const Column& c) { return c.primary_key != 0; }) == 1;
    if (id->primary_key == 0 || !one_key || id->type != "integer" || notes_has_constraint_index(db, "pk")) {
        throw ForeignSchemaError("the file's table notes does not have its id as the row id (INTEGER PRIMARY KEY): "
                                 "an id could name several notes or none");
    }
    for (const Column& column : columns) {
        const bool given = column.name == "id" || column.name == "date" || column.name == "note";
        if (!given && column.not_null && !column.has_default && column.hidden < 2) {
            throw ForeignSchemaError("the file's table notes has a column " + column.name +
                                     " that needs a value the notebook does not give (NOT NULL without a default)");
        }
    }
}

// The FTS5 index's count of the rows it holds: the first value of its averages record (the row of id
// 1 in notes_fts_data, in FTS5's file format a varint as SQLite writes them). None when unreadable.
std::optional<std::int64_t> rows_in_index(SQLite::Database& db) {
    SQLite::Statement statement(db, "SELECT block FROM notes_fts_data WHERE id = 1");
    if (!statement.executeStep()) {
        return 0; // never written: no row indexed
    }
    const auto* bytes = static_cast<const unsigned char*>(statement.getColumn(0).getBlob());
    const int size = statement.getColumn(0).getBytes();
    std::uint64_t value = 0;
    for (int i = 0; i < size && i < 9; ++i) {
        if (i == 8) {
            return static_cast<std::int64_t>((value << 8) | bytes[i]);
        }
        value = (value << 7) | (bytes[i] & 0x7Fu);
        if ((bytes[i] & 0x80u) == 0) {
            return static_cast<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

} // namespace

bool index_all_notes_if_lacking(SQLite::Database& db, std::int64_t notes_listed) {
    if (rows_in_index(db) == notes_listed) {
        return false;
    }
    // Counted again under the write lock: the list may be older than the file.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (rows_in_index(db) == db.execAndGet("SELECT count(*) FROM notes").getInt64()) {
        return false;
    }
    db.exec(notebook_statements::index_existing_notes);
    transaction.commit();
    return true;
}

bool schema_is_plain(SQLite::Database& db) {
    SQLite::Statement triggers(db, "SELECT 1 FROM sqlite_schema WHERE type = 'trigger' AND name NOT IN (?, ?, ?)");
    for (int i = 0; i < 3; ++i) {
        triggers.bind(i + 1, notebook_triggers[static_cast<std::size_t>(i)]);
    }
    return !triggers.executeStep() && !notes_has_constraint_index(db, "u pk");
}

namespace {

// What the file holds of the notebook's schema, checked: refused with ForeignSchemaError unless
// every object of the notebook's names behaves as the notebook's.
struct CheckedSchema {
    bool has_index = false;
    // Nothing to make: table, index and triggers there.
    bool complete = false;
};

CheckedSchema check_schema(SQLite::Database& db) {
    CheckedSchema checked;
    const std::optional<SchemaObject> notes = schema_object(db, "notes");
    if (notes) {
        check_notes_table(db, *notes);
    }
    std::vector<SchemaObjectSql> found;
    const std::optional<SchemaObject> index = schema_object(db, "notes_fts");
    if (index) {
        if (index->type != "table") {
            throw ForeignSchemaError("the file's " + index->type + " notes_fts is not the notebook's full-text index");
        }
        found.push_back({"notes_fts", index->sql});
    }
    for (const char* trigger : notebook_triggers) {
        if (const std::optional<SchemaObject> object = schema_object(db, trigger)) {
            if (object->type != "trigger") {
                throw ForeignSchemaError("the file's " + object->type + " " + trigger +
                                         " is not the notebook's trigger");
            }
            found.push_back({trigger, object->sql});
        }
    }
    if (const std::optional<std::string> other = object_behaving_otherwise(found)) {
        throw ForeignSchemaError("the file's " + std::string(*other == "notes_fts" ? "table " : "trigger ") + *other +
                                 " does not do what the notebook's " +
                                 (*other == "notes_fts" ? "full-text index" : "trigger") + " does");
    }
    checked.has_index = index.has_value();
    checked.complete = notes && index && found.size() == 1 + notebook_triggers.size();
    return checked;
}

} // namespace

bool create_notebook_schema(SQLite::Database& db) {
    // Checked first while only reading, which another program's write lock does not hold up: a file
    // that needs nothing made is not locked for writing at every start.
    {
        SQLite::Transaction reading(db);
        const CheckedSchema checked = check_schema(db);
        if (checked.complete) {
            const bool plain = schema_is_plain(db);
            reading.commit();
            return plain;
        }
    }
    // Checked again under the write lock: another program may have changed the file in between.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const CheckedSchema checked = check_schema(db);
    db.exec(notebook_statements::create_table);
    db.exec(notebook_statements::create_index);
    db.exec(notebook_statements::create_triggers);
    // An index made just now is filled with the notes already stored.
    if (!checked.has_index) {
        db.exec(notebook_statements::index_existing_notes);
    }
    const bool plain = schema_is_plain(db);
    transaction.commit();
    return plain;
}
