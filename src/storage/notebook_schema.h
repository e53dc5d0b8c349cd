#pragma once

#include <SQLiteCpp/Database.h>
#include <stdexcept>
#include <string>

// The file holds, under one of the notebook's names, something that does not behave as the
// notebook's: it belongs to another program, and the notebook must not write to it.
class ForeignSchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the notebook's table, index and triggers where the file lacks them, in one immediate
// transaction (which waits for another program's lock as every statement does), and commits. A file
// that needs nothing made is only read: no write lock is taken at every start.
//
// Before anything is written it checks what the file already holds under those names, and refuses
// with ForeignSchemaError, the file as it was:
// - a `notes` that is not a table in which the notebook's own statements work as they do in its own:
//   the columns id, date and note (more are fine), id the row id (INTEGER PRIMARY KEY, so that an
//   id names exactly one note and the engine assigns it), and no other column that needs a value
//   the notebook's insert does not give;
// - an index `notes_fts` or a trigger of the notebook's names that does not do what the notebook's
//   does. They are compared by what they do, not by how they are written (schema_behaviour.h).
//
// Notes already stored are indexed in the same transaction under an index made here; under an index
// that exists, see index_all_notes_if_lacking().
//
// Returns whether the schema is plain: no trigger in the file but the notebook's three, and no
// constraint on `notes` that replaces or ignores rows, so that a write of the notebook's changes
// exactly the row it names. Engine failures are thrown as SQLite::Exception.
bool create_notebook_schema(SQLite::Database& db);

// Fills the index anew, in an immediate transaction, when it counts another number of notes than
// the table holds: another program stored notes without indexing them, and search would never find
// them, nor could they be edited or deleted through the index's triggers. `notes_listed` is how
// many notes a list-all statement just returned, which spares counting them at every start; only
// when the index's own count differs are they counted again, under the write lock. Returns whether
// the index was filled. Engine failures are thrown as SQLite::Exception.
bool index_all_notes_if_lacking(SQLite::Database& db, std::int64_t notes_listed);

// Whether the file's schema is plain as create_notebook_schema() means it; the cheap part of the
// check, for a schema that another program may have changed since.
bool schema_is_plain(SQLite::Database& db);
