// Ten thousand random actions through the window's own handlers, each followed by a comparison of
// the list with a plain in-memory model of the notebook: which notes exist, their ids, dates and
// texts, and which of them a search shows.
#include "file_integrity.h"
#include "local_time.h"
#include "notebook_fixture.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

namespace {

// Plain Latin and Cyrillic words and numbers: the index splits them exactly where the model does.
const QStringList vocabulary = {"молоко",   "молоток", "хлеб",  "Хлебница", "встреча", "звонок",
                                "Москва",   "масло",   "apple", "Apricot",  "berlin",  "note",
                                "notebook", "tea",     "42",    "4200",     "x1",      "зелень"};
const QStringList separators = {" ", " ", ", ", "-", ". ", "\n", "_"};

struct ModelNote {
    std::string date;
    QString text;
};

// The words of a note as the index sees them: runs of letters and digits, case folded.
QStringList tokens_of(const QString& text) {
    QStringList tokens;
    QString current;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            current += c.toLower();
        } else if (!current.isEmpty()) {
            tokens << current;
            current.clear();
        }
    }
    if (!current.isEmpty()) {
        tokens << current;
    }
    return tokens;
}

bool matches(const QString& text, const QStringList& search_words) {
    const QStringList tokens = tokens_of(text);
    return std::all_of(search_words.begin(), search_words.end(), [&](const QString& word) {
        return std::any_of(tokens.begin(), tokens.end(), [&](const QString& t) { return t.startsWith(word); });
    });
}

class ModelCheck : public NotebookFixture {
protected:
    QString random_words(int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                text += pick(separators);
            }
            text += pick(vocabulary);
        }
        return text;
    }
    QString pick(const QStringList& list) {
        return list[static_cast<int>(random() % static_cast<unsigned>(list.size()))];
    }
    bool chance(unsigned percent) { return random() % 100 < percent; }
    QString padding() { return QString(" \n  \n").left(static_cast<int>(random() % 5)); }

    // A search as a user types it: prefixes of known words in any case, or a word that is nowhere.
    QString random_search() {
        QString text = QString(" ").repeated(static_cast<int>(random() % 3));
        for (unsigned n = random() % 4; n > 0; --n) {
            QString word = chance(10) ? QStringLiteral("щщы") : pick(vocabulary);
            word = word.left(1 + static_cast<int>(random() % static_cast<unsigned>(word.size())));
            text += (chance(30) ? word.toUpper() : word) + QString(" ").repeated(1 + static_cast<int>(random() % 2));
        }
        return text;
    }

    // Selects one to three listed notes, chosen by id so that the choice does not depend on how
    // notes added in the same second happen to be ordered; no two of them share a date, so the
    // topmost of them, the one the handlers act on, is the newest. The model remembers it.
    void select_random_notes() {
        tree()->selectionModel()->clearSelection();
        selected.reset();
        const std::vector<NoteRow> rows = shown_rows();
        if (rows.empty()) {
            return;
        }
        std::vector<NoteRow> by_id = rows;
        std::sort(by_id.begin(), by_id.end(), [](const NoteRow& a, const NoteRow& b) { return a.id < b.id; });
        std::set<std::string> dates;
        std::optional<NoteRow> newest;
        for (unsigned n = 1 + random() % 3; n > 0; --n) {
            const NoteRow& pick = by_id[random() % by_id.size()];
            if (!dates.insert(pick.date).second) {
                continue;
            }
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const NoteRow& r) { return r.id == pick.id; });
            select_rows({static_cast<int>(row - rows.begin())});
            if (!newest || pick.date > newest->date) {
                newest = pick;
            }
        }
        selected = newest->id;
    }

    // Mostly a fresh selection; sometimes whatever the last action left, or nothing at all.
    void choose_selection() {
        const unsigned roll = random() % 10;
        if (roll < 8) {
            select_random_notes();
        } else if (roll == 8) {
            tree()->selectionModel()->clearSelection();
            selected.reset();
        }
        ASSERT_EQ(topmost_selected(), selected) << "the selection is not what the model expects";
    }

    // Every refill of the list leaves nothing selected.
    void list_refilled() { selected.reset(); }

    // The selected note the handlers act on: the topmost selected row, as the list shows it.
    std::optional<std::int64_t> topmost_selected() const {
        const QModelIndexList rows = tree()->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        int top = rows.front().row();
        for (const QModelIndex& index : rows) {
            top = std::min(top, index.row());
        }
        return tree()->model()->index(top, NoteListModel::IdColumn).data().toString().toLongLong();
    }

    void do_add() {
        QString core = random_words(1 + static_cast<int>(random() % 5));
        const bool blank = chance(5);
        const bool too_long = !blank && chance(5);
        if (blank) {
            core.clear();
        } else if (too_long) {
            core = QString("ж").repeated(256);
        }
        const QString typed = padding() + core + padding();
        note_input()->setPlainText(typed);
        const std::string before = current_local_timestamp();
        app->add_note();
        const std::string after = current_local_timestamp();
        if (blank || too_long) {
            expect_dialogs({{Kind::Warning,
                             blank ? "Заметка не может быть пустой!" : "Заметка не может превышать 255 символов!"}});
            EXPECT_EQ(note_input()->toPlainText(), typed) << "a refused note must stay in the input";
            return;
        }
        expect_dialogs({});
        EXPECT_TRUE(note_input()->toPlainText().isEmpty());
        std::optional<NoteRow> added;
        for (const NoteRow& row : shown_rows()) {
            if (!model.contains(row.id)) {
                ASSERT_FALSE(added) << "two new rows after one add";
                added = row;
            }
        }
        ASSERT_TRUE(added) << "the added note is not listed";
        ASSERT_GT(added->id, highest_id) << "an id was given out again";
        highest_id = added->id;
        EXPECT_GE(added->date, before);
        EXPECT_LE(added->date, after);
        model[added->id] = {added->date, core};
        filter.reset();
        list_refilled();
    }

    void do_edit() {
        choose_selection();
        const std::optional<std::int64_t> id = selected;
        const unsigned kind = static_cast<unsigned>(random() % 10);
        std::optional<QString> answer = padding() + random_words(1 + static_cast<int>(random() % 4)) + padding();
        if (kind == 0) {
            answer.reset();
        } else if (kind == 1) {
            answer = padding();
        } else if (kind == 2) {
            answer = QString("w").repeated(250) + QString(" ").repeated(6);
        }
        dialogs->text_answers = {answer};
        app->edit_selected_note();
        if (!id) {
            expect_dialogs({{Kind::Warning, "Выберите заметку для редактирования!"}});
            dialogs->text_answers.clear();
            return;
        }
        if (kind == 2) {
            expect_dialogs({{Kind::Prompt, "Введите новую заметку:"},
                            {Kind::Warning, "Заметка не может превышать 255 символов!"}});
            return;
        }
        expect_dialogs({{Kind::Prompt, "Введите новую заметку:"}});
        // Confirmed with the text it already holds, an edit writes nothing, as if cancelled.
        if (kind >= 3 && *answer != model[*id].text) {
            model[*id].text = *answer;
            filter.reset();
            list_refilled();
        }
    }

    void do_delete() {
        choose_selection();
        const std::optional<std::int64_t> id = selected;
        const bool yes = chance(85);
        dialogs->yes_no_answers = {yes};
        app->delete_selected_note();
        if (!id) {
            expect_dialogs({{Kind::Warning, "Выберите заметку для удаления!"}});
            dialogs->yes_no_answers.clear();
            return;
        }
        expect_dialogs({{Kind::Question, "Удалить выбранную заметку?"}});
        if (yes) {
            model.erase(*id);
            filter.reset();
            list_refilled();
        }
    }

    void do_search() {
        const QString text = random_search();
        // Typing what the field already holds changes nothing, so nothing is searched.
        const bool changed = text != search_field()->text();
        search_field()->setText(text);
        expect_dialogs({});
        if (!changed) {
            return;
        }
        const QStringList words = text.toLower().split(' ', Qt::SkipEmptyParts);
        filter = words;
        if (words.isEmpty()) {
            filter.reset();
        }
        list_refilled();
    }

    void do_clear() {
        note_input()->setPlainText(random_words(2));
        app->clear_input();
        expect_dialogs({});
        EXPECT_TRUE(note_input()->toPlainText().isEmpty());
        EXPECT_TRUE(search_field()->text().isEmpty());
        filter.reset();
        list_refilled();
    }

    void do_restart() {
        start();
        filter.reset();
        list_refilled();
    }

    void expect_dialogs(const std::vector<std::pair<Kind, QString>>& wanted) {
        std::vector<std::pair<Kind, QString>> got;
        for (const auto& shown : dialogs->shown) {
            got.emplace_back(shown.kind, shown.message);
        }
        EXPECT_EQ(got, wanted);
        dialogs->shown.clear();
    }

    // The list must show exactly the notes the model expects, newest first; the order of notes
    // added within the same second is not defined, so those are compared as a set.
    void expect_list_matches_model() {
        const std::vector<NoteRow> rows = shown_rows();
        std::set<std::tuple<std::int64_t, std::string, std::string>> shown, wanted;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            shown.emplace(rows[i].id, rows[i].date, rows[i].note);
            if (i > 0) {
                ASSERT_GE(rows[i - 1].date, rows[i].date) << "not newest first at row " << i;
            }
        }
        for (const auto& [id, note] : model) {
            if (!filter || matches(note.text, *filter)) {
                wanted.emplace(id, note.date, note.text.toStdString());
            }
        }
        ASSERT_EQ(rows.size(), shown.size()) << "a note is listed twice";
        ASSERT_EQ(shown, wanted);
    }

    // Values of the seeded engine, as the unsigned numbers the choices above work with.
    unsigned random() { return static_cast<unsigned>(engine()); }

    std::mt19937 engine;
    std::map<std::int64_t, ModelNote> model;
    std::optional<QStringList> filter;    // set while the list shows a search's result
    std::optional<std::int64_t> selected; // the note the next edit or delete acts on
    std::int64_t highest_id = 0;
};

#if defined(NOTEBOOK_SANITIZED)
// The sanitizers' build runs every action several times slower: the same mix, a quarter as long.
constexpr int operations = 2500;
#else
constexpr int operations = 10000;
#endif

TEST_F(ModelCheck, RandomActionsAgreeWithTheModel) {
    const unsigned seed = 6031;
    engine.seed(seed);
    start();
    std::map<std::string, int> counts;
    for (int op = 0; op < operations; ++op) {
        const unsigned roll = static_cast<unsigned>(random() % 100);
        // Keep the notebook between a few dozen and a hundred notes.
        const unsigned add_share = model.size() < 30 ? 40 : model.size() > 100 ? 10 : 25;
        std::string name;
        if (roll < add_share) {
            name = "add";
            do_add();
        } else if (roll < add_share + 20) {
            name = "edit";
            do_edit();
        } else if (roll < add_share + 38) {
            name = "delete";
            do_delete();
        } else if (roll < 92) {
            name = "search";
            do_search();
        } else if (roll < 98) {
            name = "clear";
            do_clear();
        } else {
            name = "restart";
            do_restart();
        }
        ++counts[name];
        expect_list_matches_model();
        ASSERT_FALSE(HasFailure()) << "seed " << seed << ", operation " << op << " (" << name << ")";
    }
    EXPECT_EQ(integrity_of(home.notebook()), "ok");
    EXPECT_EQ(stored_rows().size(), model.size());
    std::cout << operations << " operations checked:";
    for (const auto& [name, count] : counts) {
        std::cout << ' ' << name << ' ' << count;
    }
    std::cout << "; " << model.size() << " notes at the end, highest id " << highest_id << '\n';
}

} // namespace
