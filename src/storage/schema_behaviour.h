#pragma once

#include <optional>
#include <string>
#include <vector>

// One of the notebook's objects as a file holds it: its name and its CREATE statement.
struct SchemaObjectSql {
    std::string name;
    std::string sql;
};

// Which of `found` (the full-text index notes_fts, the triggers notes_insert, notes_update,
// notes_delete) does not do what the notebook's own object of that name does, if any.
//
// Objects are compared by what they do, not by how they are written: each is put in place of the
// notebook's own in a scratch database in memory, beside the notebook's table, and the notebook's
// statements run there and in one with the notebook's own schema: notes of every kind of text the
// tokenizer treats differently, inserted, changed and deleted, and searched for after each step by
// prefix, by phrase and by neighbourhood, with the index's own check. Any difference, or a statement
// that fails in one and not the other, and the object is not the notebook's. So FTS5 options written
// without quotes, the default tokenizer named, or `FOR EACH ROW` in a trigger change nothing, while
// another tokenizer, another column, or a trigger that also writes elsewhere do. An object written
// exactly as the notebook writes its own (up to case, spacing and a final semicolon) needs no probe.
std::optional<std::string> object_behaving_otherwise(const std::vector<SchemaObjectSql>& found);
