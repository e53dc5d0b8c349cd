#pragma once

#include <SQLiteCpp/Database.h>

// Lets the engine's sorter use helper threads of its own on this connection.
//
// Why: both reading statements end in ORDER BY date, and with no index on the date the engine
// sorts every row it returns; at a million notes that sort is most of a refill. The engine can
// split a large sort among helper threads (PRAGMA threads). They are the engine's own, work only
// inside one statement's sort, and never touch the connection or the window from outside it;
// nothing about the file, its journal or its locking changes.
void use_sorter_helper_threads(SQLite::Database& db);
