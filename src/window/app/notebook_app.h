#pragma once

#include "accessibility/note_count_text.h"
#include "app/dialogs.h"
#include "app/observable_text.h"
#include "note_row.h"
#include "note_source.h"
#include "notebook_database.h"

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NoteListModel;
struct NoteTextRule;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QTreeView;
class QWidget;

// The notebook: its one window, the controls in it, the connection to the notebook file, and the
// handlers the toolkit calls. The handlers may throw; the connections run them through the
// handler boundary, so a failed action is reported and the window keeps running.
class NotebookApp {
public:
    // Builds the window on `window` and fills the list. Throws when the notebook file cannot be
    // opened or prepared; nothing is shown then. `dialogs` defaults to the toolkit's own;
    // `busy_wait_ms`, how long an action waits for another program's lock, to the program's own
    // (only tests that wait out a lock on purpose shorten it).
    explicit NotebookApp(QWidget& window, std::unique_ptr<Dialogs> dialogs = nullptr,
                         int busy_wait_ms = busy_timeout_ms);
    ~NotebookApp();
    NotebookApp(const NotebookApp&) = delete;
    NotebookApp& operator=(const NotebookApp&) = delete;

    void create_database();
    void add_note();
    void clear_input();
    void load_notes();
    static std::string safe_fts_query(std::string_view search_text);
    static std::string safe_fts_query(const std::vector<std::string>& words);
    void search_notes();
    void edit_selected_note();
    void edit_note();
    void delete_selected_note();

    const std::string& database_path() const { return db_path; }
    // Whether a screen reader is still to be told how many notes the list shows: from a search or a
    // change to a note until the pause after it has run out and the count has gone.
    bool announcement_pending() const;
    // Whether the memory the lists let go of is still to go back to the system (free_memory.h): from
    // a refill until the user has paused.
    bool memory_return_pending() const;

private:
    void build_controls();
    // The text to store under `rule`, or nothing after the rule's warning, if it has one.
    std::optional<std::string> accepted_text(const NoteTextRule& rule, const std::string& entered);
    // Puts an edit that could not be saved into the note input, after whatever is there already.
    void keep_in_note_input(const QString& text);
    // The refill after a write of the program's own, which that write's outcome does not depend on.
    void show_notes_after_write();
    // `words`: those of the search the rows came from, whose matches the list marks; none for all.
    void refill(std::shared_ptr<const NoteRows> rows, std::vector<std::string> words = {});
    std::optional<NoteRow> selected_note() const;
    // Has a screen reader told, once the list has settled, how many notes it shows: after `change`
    // to a note, what was done first; after a search, only the count.
    void announce_soon(std::optional<NoteChange> change = std::nullopt);

    QWidget* root;
    std::string db_path;
    NotebookDatabase conn;
    NoteSource notes{conn};
    std::unique_ptr<Dialogs> dialogs;
    QPlainTextEdit* note_input = nullptr;
    ObservableText search_var;
    QLineEdit* search_field = nullptr;
    QTreeView* tree = nullptr;
    NoteListModel* notes_model = nullptr;
    // Started by every refill of a search and by every change to a note; when it runs out, a screen
    // reader hears the count, after what was done to a note, if anything.
    QTimer* count_announcement = nullptr;
    std::optional<NoteChange> announced_change;
    // Started by every refill; when it runs out, the memory the lists let go of goes back to the system.
    QTimer* memory_return = nullptr;
    // The context of every connection and filter that calls back into this object, and the parent of
    // the timer: declared last, it is destroyed first, and takes them all with it. The window and its
    // controls outlive the notebook, and nothing of theirs can reach it afterwards.
    QObject handlers;
};
