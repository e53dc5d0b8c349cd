#pragma once

#include <QString>
#include <memory>
#include <optional>

class NotebookApp;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class QWidget;
class ScriptedDialogs;

// The program as a user meets it: the real NotebookApp in a shown window, driven through its
// controls, so that every action runs the same handler, statement and list refill as a click or a
// keystroke. Each action ends with one paint of the list's visible rows. Methods named prepare_*
// and settle set the stage outside the measured time.
class ProgramDriver {
public:
    ProgramDriver();
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // Construction of the window up to its first painted list, once.
    void start();

    void load_notes();

    // A keystroke in the search field: the field holds `before`, the list shows what it finds, and the
    // user's key makes it `text`.
    void prepare_search(const QString& before);
    void search(const QString& text);

    void prepare_add(const QString& note);
    void add();

    // Edit and delete act on the topmost row, the newest note.
    void prepare_edit(const QString& new_text);
    void edit();
    void prepare_delete();
    void remove();

    // Lets the window finish what the last action queued, such as its next frame.
    void settle();

    int shown_rows() const;

private:
    void paint_list();
    void select_top_row();

    std::unique_ptr<QWidget> window_;
    std::unique_ptr<NotebookApp> app_;
    ScriptedDialogs* dialogs_ = nullptr;
    QLineEdit* search_field_ = nullptr;
    QPlainTextEdit* note_input_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QPushButton* edit_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QTreeView* tree_ = nullptr;
};
