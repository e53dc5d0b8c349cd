#pragma once

#include <SQLiteCpp/Database.h>
#include <stdexcept>
#include <string>

// The file holds a table, index or trigger under one of the notebook's names that is not the
// notebook's: it belongs to another program, and the notebook must not write to it.
class ForeignSchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the notebook's table, index and triggers where the file lacks them, in one transaction, and
// commits. Before anything is written it checks what the file already holds under those names: a
// table `notes` without the notebook's columns (more columns are fine), or an index or trigger
// other than the notebook's, is refused with ForeignSchemaError, and the file stays as it was. An
// index made here over notes that are already stored is filled with them in the same transaction.
// Engine failures are thrown as SQLite::Exception.
void create_notebook_schema(SQLite::Database& db);
