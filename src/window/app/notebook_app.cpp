#include "app/notebook_app.h"

#include "accessibility/note_count_text.h"
#include "accessibility/screen_reader_announcement.h"
#include "app/free_memory.h"
#include "app/handler_boundary.h"
#include "app/note_text_rules.h"
#include "app/qt_dialogs.h"
#include "app/utf8_text.h"
#include "fts_query.h"
#include "home_directory.h"
#include "input/control_tab_filter.h"
#include "input/double_click_filter.h"
#include "input/return_presses_button.h"
#include "input/selection_after_focus.h"
#include "list/marked_note_delegate.h"
#include "list/note_list_model.h"
#include "list/note_list_view.h"
#include "local_time.h"
#include "storage_error.h"
#include "text_rules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

const QString error_title = QStringLiteral("Ошибка");
const QString edit_nothing_selected = QStringLiteral("Выберите заметку для редактирования!");
const QString edit_title = QStringLiteral("Редактировать заметку");
const QString edit_prompt = QStringLiteral("Введите новую заметку:");
const QString edit_note_changed =
    QStringLiteral("Заметка изменилась, пока вы её редактировали! Ваш текст перенесён в поле новой заметки.");
const QString edit_note_gone =
    QStringLiteral("Заметка удалена, пока вы её редактировали! Ваш текст перенесён в поле новой заметки.");
const QString delete_nothing_selected = QStringLiteral("Выберите заметку для удаления!");
const QString delete_title = QStringLiteral("Подтверждение");
const QString delete_question = QStringLiteral("Удалить выбранную заметку?");
const QString search_error_title = QStringLiteral("Ошибка поиска");
const QString search_error_prefix = QStringLiteral("Неверный запрос для поиска: ");

constexpr int window_width = 640;
constexpr int window_height = 480;
constexpr int outer_margin = 10;
constexpr int row_padding = 5;
constexpr int button_gap = 5;
constexpr int input_lines = 3;
constexpr int id_column_width = 50;
constexpr int date_column_width = 150;
constexpr int note_column_width = 550;
// How long the list must stay as a keystroke left it before a screen reader is told how many notes
// it shows: one count after a burst of typing, not one stale count per letter.
constexpr int count_announcement_delay_ms = 300;
// How long the list must stay as the last refill left it before the memory let go on the way goes
// back to the system: a pause, well past the next keystroke of someone typing.
constexpr int memory_return_delay_ms = 2000;

QWidget& titled_and_sized(QWidget& window) {
    window.setWindowTitle(QStringLiteral("Записная книжка"));
    window.resize(window_width, window_height);
    return window;
}

std::string notebook_path() {
    const std::optional<std::string> home = home_directory();
    if (!home) {
        throw std::runtime_error("cannot find the home directory of the current user");
    }
    return *home + (home->back() == '/' ? "" : "/") + "notebook.db";
}

NotebookDatabase open_notebook(const std::string& path, int busy_wait_ms) {
    try {
        return NotebookDatabase(path, busy_wait_ms);
    } catch (const StorageError& e) {
        throw std::runtime_error("cannot open " + path + ": " + e.what());
    }
}

// The input's text as the user typed it. QPlainTextEdit::toPlainText() would turn no-break spaces
// into plain ones and line separators into '\n'; the raw text keeps them, and only the editor's
// own paragraph breaks become '\n'.
QString typed_text(const QPlainTextEdit& editor) {
    return editor.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// A row of push buttons at the left end, with a small gap between them.
QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(button_gap);
    for (QPushButton* button : buttons) {
        row->addWidget(button);
    }
    row->addStretch(1);
    return row;
}

// A push button that runs `handler` when pressed, by the mouse, Space, Return or Enter; `context` is
// the connection's.
template <typename Handler>
QPushButton* action_button(QWidget* parent, QObject* context, const QString& caption, const char* object_name,
                           const char* action, Handler handler) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    button->installEventFilter(new ReturnPressesButton(button));
    QObject::connect(button, &QPushButton::clicked, context, [action, handler] { run_guarded(action, handler); });
    return button;
}

// Where a screen reader is: the control in `window` that has the keyboard focus, if any.
QWidget* focused_control(QWidget& window) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || (focused != &window && !window.isAncestorOf(focused))) {
        return nullptr;
    }
    return focused;
}

} // namespace

NotebookApp::NotebookApp(QWidget& window, std::unique_ptr<Dialogs> injected_dialogs, int busy_wait_ms)
    : root(&titled_and_sized(window)), db_path(notebook_path()), conn(open_notebook(db_path, busy_wait_ms)),
      dialogs(injected_dialogs ? std::move(injected_dialogs) : std::make_unique<QtDialogs>(&window)) {
    try {
        create_database();
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot prepare " + db_path + ": " + e.what());
    }
    build_controls();
    try {
        load_notes();
    } catch (const StorageError& e) {
        throw std::runtime_error("cannot read " + db_path + ": " + e.what());
    }
}

NotebookApp::~NotebookApp() = default;

void NotebookApp::build_controls() {
    auto* layout = new QVBoxLayout(root);
    // Each row has 10 px at the sides and 5 px above and below; neighbouring rows add up to 10.
    layout->setContentsMargins(outer_margin, row_padding, outer_margin, row_padding);
    layout->setSpacing(2 * row_padding);

    note_input = new QPlainTextEdit(root);
    note_input->setObjectName(QStringLiteral("note_input"));
    // The fields have no visible label, so a screen reader gets its name from here.
    note_input->setAccessibleName(QStringLiteral("Новая заметка"));
    note_input->setAccessibleDescription(
        QStringLiteral("До %1 символов; Ctrl+Tab переходит к кнопкам").arg(text_rules::max_note_length));
    const int text_height = note_input->fontMetrics().lineSpacing() * input_lines;
    const auto document_margin = static_cast<int>(note_input->document()->documentMargin());
    note_input->setFixedHeight(text_height + 2 * (note_input->frameWidth() + document_margin));
    // Tab and Enter stay text in the note; Ctrl+Tab is the keyboard's way on to the buttons.
    note_input->installEventFilter(new ControlTabFilter(note_input));
    layout->addWidget(note_input);

    layout->addLayout(button_row({
        action_button(root, &handlers, QStringLiteral("Добавить заметку"), "add_button", "add_note",
                      [this] { add_note(); }),
        action_button(root, &handlers, QStringLiteral("Очистить"), "clear_button", "clear_input",
                      [this] { clear_input(); }),
    }));

    search_var.add_observer([this] { run_guarded("search_notes", [this] { search_notes(); }); });
    search_field = new QLineEdit(root);
    search_field->setObjectName(QStringLiteral("search_field"));
    search_field->setAccessibleName(QStringLiteral("Поиск заметок"));
    search_field->setAccessibleDescription(QStringLiteral("Список сужается по мере ввода"));
    search_var.bind(search_field);
    search_field->installEventFilter(new SelectionAfterFocus(search_field));
    layout->addWidget(search_field);
    // The count goes to the screen reader about the control that has the focus (the search field
    // while the user types, the button after an action): nothing moves the focus or shows on screen.
    count_announcement = new QTimer(&handlers);
    count_announcement->setSingleShot(true);
    count_announcement->setInterval(count_announcement_delay_ms);
    QObject::connect(count_announcement, &QTimer::timeout, &handlers, [this] {
        run_guarded("announce_note_count", [this] {
            const auto count = static_cast<std::size_t>(notes_model->rowCount());
            const QString text = announced_change ? note_change_text(*announced_change, count) : note_count_text(count);
            announced_change.reset();
            if (QWidget* focused = focused_control(*root)) {
                announce(*focused, text);
            }
        });
    });

    memory_return = new QTimer(&handlers);
    memory_return->setSingleShot(true);
    memory_return->setInterval(memory_return_delay_ms);
    QObject::connect(memory_return, &QTimer::timeout, &handlers, [] { return_free_memory(); });

    notes_model = new NoteListModel(root);
    tree = new NoteListView(root);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setAccessibleName(QStringLiteral("Список заметок"));
    tree->setAccessibleDescription(QStringLiteral("Новые заметки сверху"));
    tree->setModel(notes_model);
    tree->setItemDelegate(new MarkedNoteDelegate(NoteListModel::NoteColumn, tree));
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    // Each row as tall as its own note: a note with a line break gets the lines it needs, as the
    // toolkit shows multi-line cell text, and one such note does not make every row that tall. The
    // delegate keeps that cheap (row_height_delegate.h).
    tree->setUniformRowHeights(false);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSortingEnabled(false);
    tree->header()->setSectionsClickable(false);
    tree->header()->setSectionsMovable(false);
    tree->header()->setStretchLastSection(true);
    tree->setColumnWidth(NoteListModel::IdColumn, id_column_width);
    tree->setColumnWidth(NoteListModel::DateColumn, date_column_width);
    tree->setColumnWidth(NoteListModel::NoteColumn, note_column_width);
    // A double click on a row edits that row (its first click selected it); one on the headings or
    // on empty space below the rows edits whatever selection stands, so the headings listen too.
    auto* double_clicks =
        new DoubleClickFilter([this] { run_guarded("edit_note", [this] { edit_note(); }); }, &handlers);
    tree->viewport()->installEventFilter(double_clicks);
    tree->header()->viewport()->installEventFilter(double_clicks);
    layout->addWidget(tree, 1);

    layout->addLayout(button_row({
        action_button(root, &handlers, QStringLiteral("Редактировать"), "edit_button", "edit_selected_note",
                      [this] { edit_selected_note(); }),
        action_button(root, &handlers, QStringLiteral("Удалить"), "delete_button", "delete_selected_note",
                      [this] { delete_selected_note(); }),
    }));
}

void NotebookApp::create_database() {
    conn.create_database();
}

void NotebookApp::add_note() {
    const std::optional<std::string> note = accepted_text(add_note_rule, to_utf8(typed_text(*note_input)));
    if (!note) {
        return;
    }
    if (notes.insert(current_local_timestamp(), *note) == WriteResult::not_taken) {
        // The input keeps the text, as after any add that failed.
        throw write_not_taken("the new note");
    }
    note_input->clear();
    announce_soon(NoteChange::Added);
    show_notes_after_write();
}

void NotebookApp::clear_input() {
    note_input->clear();
    search_var.set(QString());
}

void NotebookApp::load_notes() {
    refill(notes.all_notes());
}

std::string NotebookApp::safe_fts_query(std::string_view search_text) {
    return ::safe_fts_query(search_text);
}

std::string NotebookApp::safe_fts_query(const std::vector<std::string>& words) {
    return ::safe_fts_query(words);
}

void NotebookApp::search_notes() {
    const std::string text = text_rules::trim(to_utf8(search_var.get()));
    if (text.empty()) {
        refill(notes.all_notes());
        announce_soon();
        return;
    }
    // Split once: the statement's expression and the list's marks are both made from these words.
    // A search of punctuation only has no word, and its empty expression goes to the engine all the
    // same: the engine's own rejection is what the user is shown, as for any expression it refuses.
    std::vector<std::string> words = search_words(text);
    const std::string expression = safe_fts_query(words);
    std::shared_ptr<const NoteRows> rows;
    try {
        rows = notes.search(expression);
    } catch (const SearchStartError& e) {
        // A search the engine refuses up to its first row is shown in a box, for the user to change
        // what was typed. Every other failure (a damaged file, a read that fails later, any write)
        // goes on to the handler boundary, which writes it to the standard error stream.
        if (!e.is_operational()) {
            throw;
        }
        dialogs->show_error(search_error_title, search_error_prefix + from_utf8(e.engine_message()));
        return;
    }
    refill(std::move(rows), std::move(words));
    announce_soon();
}

void NotebookApp::edit_selected_note() {
    const std::optional<NoteRow> selected = selected_note();
    if (!selected) {
        dialogs->warn(error_title, edit_nothing_selected);
        return;
    }
    const QString shown = from_utf8(selected->note);
    const std::optional<QString> answer = dialogs->ask_text(edit_title, edit_prompt, shown);
    // Confirmed unchanged, the edit writes nothing: the note keeps its stored bytes, even those the
    // prompt could only show replaced (a text another program stored in another encoding).
    if (!answer || *answer == shown) {
        return;
    }
    const std::optional<std::string> text = accepted_text(edit_note_rule, to_utf8(*answer));
    if (!text) {
        return;
    }
    WriteResult result = WriteResult::not_taken;
    try {
        result = notes.update_text(selected->id, selected->note, *text);
    } catch (...) {
        // Whatever failed (a lock held past the busy timeout, a read-only file, a trigger that
        // aborts), what the user typed is not lost: it waits in the note input.
        keep_in_note_input(*answer);
        throw;
    }
    switch (result) {
    case WriteResult::written:
        announce_soon(NoteChange::Edited);
        show_notes_after_write();
        return;
    case WriteResult::not_taken:
        keep_in_note_input(*answer);
        throw write_not_taken("the change");
    case WriteResult::note_changed:
    case WriteResult::note_gone:
        // Another copy of the notebook, or another program, changed or deleted the note while the
        // prompt was open: the edit would overwrite that or vanish. Nothing was written; what the
        // user typed waits in the note input.
        keep_in_note_input(*answer);
        dialogs->warn(error_title, result == WriteResult::note_gone ? edit_note_gone : edit_note_changed);
        announce_soon();
        show_notes_after_write();
        return;
    }
}

void NotebookApp::edit_note() {
    edit_selected_note();
}

void NotebookApp::delete_selected_note() {
    const std::optional<NoteRow> selected = selected_note();
    if (!selected) {
        dialogs->warn(error_title, delete_nothing_selected);
        return;
    }
    if (!dialogs->ask_yes_no(delete_title, delete_question)) {
        return;
    }
    if (notes.remove(selected->id) == WriteResult::not_taken) {
        throw write_not_taken("the deletion");
    }
    // Deleted now, or by another program before: either way the note is gone.
    announce_soon(NoteChange::Deleted);
    show_notes_after_write();
}

void NotebookApp::show_notes_after_write() {
    // After an add, edit or delete the list shows every note, whatever the search field holds: the
    // field keeps its text, and its filter comes back with the field's next change. The write is
    // done whatever happens here: a failure now is the list's, and is reported as a failed read.
    run_guarded("load_notes", [this] { load_notes(); });
}

void NotebookApp::keep_in_note_input(const QString& text) {
    // A draft already in the input stays; the text goes on a line of its own after it.
    if (!typed_text(*note_input).isEmpty()) {
        note_input->moveCursor(QTextCursor::End);
        note_input->insertPlainText(QStringLiteral("\n") + text);
        return;
    }
    note_input->setPlainText(text);
}

std::optional<std::string> NotebookApp::accepted_text(const NoteTextRule& rule, const std::string& entered) {
    CheckedNote checked = check_note_text(rule, entered);
    if (checked.warning) {
        dialogs->warn(error_title, *checked.warning);
    }
    return std::move(checked.text);
}

void NotebookApp::refill(std::shared_ptr<const NoteRows> rows, std::vector<std::string> words) {
    notes_model->replace_rows(std::move(rows), std::move(words));
    memory_return->start();
}

bool NotebookApp::memory_return_pending() const {
    return memory_return->isActive();
}

bool NotebookApp::announcement_pending() const {
    return count_announcement->isActive();
}

void NotebookApp::announce_soon(std::optional<NoteChange> change) {
    // A search right after an action does not hide what the action did: the next announcement says
    // both, with the count of the list as the search leaves it.
    if (change) {
        announced_change = change;
    }
    count_announcement->start();
}

std::optional<NoteRow> NotebookApp::selected_note() const {
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    int topmost = selected.front().row();
    for (const QModelIndex& index : selected) {
        topmost = std::min(topmost, index.row());
    }
    return notes_model->row_at(topmost);
}
