#pragma once

#include "note_row.h"
#include "notebook_app.h"
#include "notebook_database.h"
#include "scripted_dialogs.h"
#include "temp_home.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// A notebook window in a fresh home directory, answering its dialogs from a script.
class NotebookFixture : public testing::Test {
protected:
    // Writes notes straight into the file before the window opens: {date, text} pairs.
    void store(const std::vector<std::pair<std::string, std::string>>& notes) {
        NotebookDatabase db(home.notebook().string());
        db.create_database();
        for (const auto& [date, text] : notes) {
            db.insert(date, text);
        }
    }

    void start(bool real_dialogs = false) {
        app.reset();
        window = std::make_unique<QWidget>();
        std::unique_ptr<ScriptedDialogs> scripted;
        if (!real_dialogs) {
            scripted = std::make_unique<ScriptedDialogs>();
            dialogs = scripted.get();
        }
        app = std::make_unique<NotebookApp>(*window, std::move(scripted));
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

    // What the list shows: one {id, date, note} per row, top to bottom.
    std::vector<NoteRow> shown_rows() const {
        const QAbstractItemModel* model = tree()->model();
        std::vector<NoteRow> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            rows.push_back({model->index(r, 0).data().toString().toLongLong(),
                            model->index(r, 1).data().toString().toStdString(),
                            model->index(r, 2).data().toString().toStdString()});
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
    std::vector<NoteRow> stored_rows() const {
        NotebookDatabase db(home.notebook().string());
        return db.list_all();
    }

    void select_rows(std::initializer_list<int> rows) const {
        for (int r : rows) {
            tree()->selectionModel()->select(tree()->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    TempHome home;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<NotebookApp> app;
    ScriptedDialogs* dialogs = nullptr;
};
