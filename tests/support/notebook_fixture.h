#pragma once

#include "app/notebook_app.h"
#include "list/note_list_model.h"
#include "note_row.h"
#include "notebook_database.h"
#include "scripted_dialogs.h"
#include "stored_notes.h"
#include "temp_home.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <memory>

// A notebook window in a fresh home directory, answering its dialogs from a script. The list's
// model runs under QAbstractItemModelTester, which stops the test at the first broken promise of
// the model (a wrong row count after a reset, an index out of range, a bad header).
class NotebookFixture : public testing::Test {
protected:
    using Kind = ScriptedDialogs::Kind;
    using ShownDialogs = ScriptedDialogs::ShownDialogs;

    // An answer queued but never asked for means a dialog the test expected did not come.
    void TearDown() override {
        if (dialogs != nullptr) {
            EXPECT_TRUE(dialogs->yes_no_answers.empty()) << "a question the test answered was never asked";
            EXPECT_TRUE(dialogs->text_answers.empty()) << "a prompt the test answered never came";
        }
    }

    // Writes notes straight into the file before the window opens, in one transaction: {date, text} pairs.
    void store(const std::vector<std::pair<std::string, std::string>>& notes) {
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        SQLite::Transaction transaction(db.connection());
        for (const auto& [date, text] : notes) {
            db.insert(date, text);
        }
        transaction.commit();
    }

    void start(bool real_dialogs = false) {
        model_tester.reset();
        app.reset();
        window = std::make_unique<QWidget>();
        std::unique_ptr<ScriptedDialogs> scripted;
        dialogs = nullptr;
        if (!real_dialogs) {
            scripted = std::make_unique<ScriptedDialogs>();
            dialogs = scripted.get();
        }
        app = std::make_unique<NotebookApp>(*window, std::move(scripted), busy_wait_ms);
        model_tester = std::make_unique<QAbstractItemModelTester>(
            tree()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    template <typename T> T* control(const char* name) const {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPlainTextEdit* note_input() const { return control<QPlainTextEdit>("note_input"); }
    QLineEdit* search_field() const { return control<QLineEdit>("search_field"); }
    QTreeView* tree() const { return control<QTreeView>("tree"); }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }

    // The text the list shows in one cell.
    QString cell(int row, NoteListModel::Column column) const {
        return tree()->model()->index(row, column).data().toString();
    }

    // What the list shows: one {id, date, note} per row, top to bottom.
    std::vector<NoteRow> shown_rows() const {
        const QAbstractItemModel* model = tree()->model();
        std::vector<NoteRow> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            rows.push_back({cell(r, NoteListModel::IdColumn).toLongLong(),
                            cell(r, NoteListModel::DateColumn).toStdString(),
                            cell(r, NoteListModel::NoteColumn).toStdString()});
        }
        return rows;
    }
    std::vector<std::string> shown_texts() const {
        std::vector<std::string> texts;
        for (const NoteRow& row : shown_rows()) {
            texts.push_back(row.note);
        }
        return texts;
    }

    // Everything in the file, newest first, read through a connection of its own.
    std::vector<NoteRow> stored_rows() const { return stored_notes(home.notebook()); }

    void select_rows(std::initializer_list<int> rows) const {
        for (int r : rows) {
            tree()->selectionModel()->select(tree()->model()->index(r, NoteListModel::IdColumn),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    TempHome home;
    // How long the window's actions wait for another program's lock: the program's own wait, unless a
    // test that waits out a lock on purpose sets a shorter one before start().
    int busy_wait_ms = busy_timeout_ms;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<NotebookApp> app;
    std::unique_ptr<QAbstractItemModelTester> model_tester;
    ScriptedDialogs* dialogs = nullptr;
};
