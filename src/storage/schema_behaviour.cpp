#include "schema_behaviour.h"

#include "notebook_statements.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/VariadicBind.h>
#include <array>
#include <cctype>
#include <sqlite3.h>
#include <string_view>

namespace {

// Texts that tokenizers and their options split, fold and strip differently: case in two
// alphabets, composed and combining accents, letters the default keeps apart (hyphen, underscore,
// apostrophe, dot, at), digits beside letters, private-use characters, symbols, scripts without
// spaces, line breaks and tabs, words a stemmer shortens, and no text at all.
constexpr std::array probe_notes = {
    "Купить МОЛОКО и хлеб",
    "молочный коктейль: банан, мёд",
    "Ёлка и елка, Ëlka",
    "café crème brûlée",
    "cafe\xCC\x81 de\xCC\x81ja\xCC\x80 vu",
    "snake_case kebab-case don't e.mail user@host",
    "пол-литра",
    "foo_bar",
    "running connections",
    "комната 2б, 10кг, x86_64",
    "частное \xEE\x80\x80слово\xEE\x80\x81",
    "эмодзи 😀 и знаки ©®",
    "日本語のテキスト 中文",
    "строка 1\nстрока 2\tтаб",
    "",
    "x y z x",
};

// What the notebook may search for: prefixes and phrases as its own expressions make them, and what
// tells index options apart (phrases of several tokens, neighbourhood).
constexpr std::array probe_searches = {
    "\"мол\"*",
    "\"молоко\"",
    "\"ёлка\"*",
    "\"елка\"",
    "\"elka\"",
    "\"cafe\"*",
    "\"creme\"",
    "\"deja\"*",
    "\"snake\"*",
    "\"case\"",
    "\"don\"*",
    "\"mail\"*",
    "\"2б\"*",
    "\"x86\"*",
    "\"64\"",
    "\"слово\"*",
    "\"\xEE\x80\x80слово\"*",
    "\"😀\"*",
    "\"日本語\"*",
    "\"テキスト\"",
    "\"строка\"*",
    "\"таб\"",
    "\"купить молоко\"*",
    "\"x y\"",
    "NEAR(\"x\" \"z\", 1)",
    "\"x\" \"z\"",
    "\"и\"",
    "\"литра\"",
    "\"bar\"",
    "\"run\"",
    "\"connect\"",
};

// The notebook's objects: each name with the statement that makes it.
constexpr std::array own_objects = {std::pair{"notes_fts", notebook_statements::create_index},
                                    std::pair{"notes_insert", notebook_statements::create_insert_trigger},
                                    std::pair{"notes_update", notebook_statements::create_update_trigger},
                                    std::pair{"notes_delete", notebook_statements::create_delete_trigger}};

// Past this many of the engine's steps (in thousands) a scratch run is cut off: another program's
// trigger may loop for ever, and one that takes this long does not behave as the notebook's.
constexpr int most_thousand_steps = 10'000;

// A scratch database in memory with the notebook's table and, for each of the notebook's objects,
// the one in `objects` of that name or else the notebook's own.
class Scratch {
public:
    explicit Scratch(const std::vector<SchemaObjectSql>& objects)
        : db_(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
        sqlite3_progress_handler(db_.getHandle(), 1000, &Scratch::count_step, &thousand_steps_);
        db_.exec(notebook_statements::create_table);
        for (const auto& [name, own] : own_objects) {
            std::string sql = own;
            for (const SchemaObjectSql& object : objects) {
                if (object.name == name) {
                    sql = object.sql;
                }
            }
            db_.exec(sql);
        }
    }

    // Everything the notebook's statements leave to be seen, as lines: a statement that fails is
    // seen as its result code, and the run goes on.
    std::vector<std::string> run_probe() {
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < probe_notes.size(); ++i) {
            write(seen, notebook_statements::insert, "2024-01-" + std::to_string(10 + i) + " 10:00:00", probe_notes[i]);
        }
        look(seen);
        // Each note changed to the next one's text, one to its own text, one to nothing.
        for (std::size_t i = 0; i < probe_notes.size(); ++i) {
            const std::int64_t id = static_cast<std::int64_t>(i) + 1;
            write(seen, notebook_statements::update_text, probe_notes[(i + 1) % probe_notes.size()], id);
        }
        write(seen, notebook_statements::update_text, probe_notes[2], std::int64_t{2});
        look(seen);
        for (const std::int64_t id : {1, 4, 7, 13}) {
            write(seen, notebook_statements::remove, id);
        }
        write(seen, notebook_statements::insert, "2024-02-01 10:00:00", "после удаления Ёлка");
        look(seen);
        return seen;
    }

private:
    static int count_step(void* thousand_steps) { return ++*static_cast<int*>(thousand_steps) > most_thousand_steps; }

    template <typename... Values> void write(std::vector<std::string>& seen, const char* sql, const Values&... values) {
        try {
            SQLite::Statement statement(db_, sql);
            SQLite::bind(statement, values...);
            seen.push_back("changed " + std::to_string(statement.exec()));
        } catch (const SQLite::Exception& e) {
            seen.push_back("failed " + std::to_string(e.getErrorCode()));
        }
    }

    void look(std::vector<std::string>& seen) {
        query(seen, "SELECT id, date, note FROM notes ORDER BY id");
        query(seen, "SELECT rowid, * FROM notes_fts ORDER BY rowid");
        query(seen, "SELECT name FROM pragma_table_info('notes_fts')");
        for (const char* expression : probe_searches) {
            query(seen, notebook_statements::search, expression);
        }
        write(seen, "INSERT INTO notes_fts(notes_fts) VALUES('integrity-check')");
    }

    template <typename... Values>
    void query(std::vector<std::string>& seen, const std::string& sql, const Values&... values) {
        try {
            SQLite::Statement statement(db_, sql);
            SQLite::bind(statement, values...);
            std::string rows;
            while (statement.executeStep()) {
                for (int column = 0; column < statement.getColumnCount(); ++column) {
                    rows += statement.getColumn(column).getString() + '|';
                }
                rows += '\n';
            }
            seen.push_back(std::move(rows));
        } catch (const SQLite::Exception& e) {
            seen.push_back("failed " + std::to_string(e.getErrorCode()));
        }
    }

    SQLite::Database db_;
    int thousand_steps_ = 0;
};

// What the notebook's statements leave to be seen with `objects` in place of its own, or nothing
// when the objects cannot even be made.
std::optional<std::vector<std::string>> seen_with(const std::vector<SchemaObjectSql>& objects) {
    try {
        Scratch scratch(objects);
        return scratch.run_probe();
    } catch (const SQLite::Exception&) {
        return std::nullopt;
    }
}

// A CREATE statement as it compares with another: the engine keeps the text it was given, without
// "IF NOT EXISTS" and with its first keywords in capitals, so the notebook's own objects differ from
// its statements in case, spacing and a final semicolon only.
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

// Whether `object` is written exactly as the notebook writes its own: then it does the same without
// a probe, which is every start on a file the notebook made.
bool written_as_own(const SchemaObjectSql& object) {
    for (const auto& [name, own] : own_objects) {
        if (object.name == name) {
            return comparable(object.sql) == comparable(own);
        }
    }
    return false;
}

} // namespace

std::optional<std::string> object_behaving_otherwise(const std::vector<SchemaObjectSql>& found) {
    std::optional<std::vector<std::string>> own;
    for (const SchemaObjectSql& object : found) {
        if (written_as_own(object)) {
            continue;
        }
        if (!own) {
            own = seen_with({});
        }
        const std::optional<std::vector<std::string>> seen = seen_with({object});
        if (!seen || seen != own) {
            return object.name;
        }
    }
    return std::nullopt;
}
