// A notebook run without a user: it builds the real NotebookApp on Qt's offscreen platform in the
// home directory it is given and drives its handlers, reporting each write on standard output.
//
//   notebook_driver stream <seed>   adds, edits and deletes at random until it is killed; each write
//                                   is announced ("will add <text>") before its handler runs and
//                                   reported ("add <id> <text>") after the handler has returned.
//   notebook_driver once <action>   one add, edit or delete through its button, then a fresh read
//                                   of the list; prints how many rows the list showed before and after.
//   notebook_driver show list       opens the window and prints the id of each row the list shows.
#include "app/notebook_app.h"
#include "list/note_list_model.h"
#include "scripted_dialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

struct Window {
    // Any warning or error ends the driver: every action it takes is one the program must do.
    ScriptedDialogs* dialogs = new ScriptedDialogs(ScriptedDialogs::Notices::Unexpected);
    QWidget window;
    NotebookApp app{window, std::unique_ptr<Dialogs>(dialogs)};

    template <typename T> T* control(const char* name) {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            std::fprintf(stderr, "driver: no control %s\n", name);
            std::exit(3);
        }
        return widget;
    }
    QTreeView* tree() { return control<QTreeView>("tree"); }
    int row_count() { return tree()->model()->rowCount(); }
    long long id_at(int row) {
        return tree()->model()->index(row, NoteListModel::IdColumn).data().toString().toLongLong();
    }
    void select(int row) {
        tree()->selectionModel()->select(tree()->model()->index(row, NoteListModel::IdColumn),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    long long highest_id() {
        long long highest = 0;
        for (int r = 0; r < row_count(); ++r) {
            highest = std::max(highest, id_at(r));
        }
        return highest;
    }
};

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

const char* const words[] = {"молоко", "хлеб", "встреча", "звонок", "Москва", "apple", "Berlin", "note", "tea", "42"};

int stream(unsigned seed) {
    Window w;
    std::mt19937 random(seed);
    say("ready " + std::to_string(w.row_count()));
    for (long long n = 0;; ++n) {
        const int rows = w.row_count();
        const int roll = static_cast<int>(random() % 10);
        std::string text = "s" + std::to_string(seed) + "n" + std::to_string(n);
        for (unsigned k = random() % 4; k > 0; --k) {
            text += " " + std::string(words[random() % std::size(words)]);
        }
        if (rows == 0 || (rows < 30 && roll < 5) || roll < 2) {
            say("will add " + text);
            w.control<QPlainTextEdit>("note_input")->setPlainText(QString::fromStdString(text));
            w.app.add_note();
            say("add " + std::to_string(w.highest_id()) + " " + text);
        } else if (roll < 7) {
            const int row = static_cast<int>(random() % static_cast<unsigned>(rows));
            const std::string id = std::to_string(w.id_at(row));
            w.select(row);
            w.dialogs->text_answers.emplace_back(QString::fromStdString(text));
            say(std::string("will edit ").append(id).append(" ").append(text));
            w.app.edit_selected_note();
            say(std::string("edit ").append(id).append(" ").append(text));
        } else {
            const int row = static_cast<int>(random() % static_cast<unsigned>(rows));
            const std::string id = std::to_string(w.id_at(row));
            w.select(row);
            w.dialogs->yes_no_answers.push_back(true);
            say("will delete " + id);
            w.app.delete_selected_note();
            say("delete " + id);
        }
    }
}

int once(const std::string& action) {
    Window w;
    say("before " + std::to_string(w.row_count()));
    if (action == "add") {
        w.control<QPlainTextEdit>("note_input")->setPlainText(QStringLiteral("новая заметка, которой некуда лечь"));
        w.control<QPushButton>("add_button")->click();
        say("input " + w.control<QPlainTextEdit>("note_input")->toPlainText().toStdString());
    } else {
        w.select(0);
        w.dialogs->text_answers.emplace_back(QStringLiteral("исправленный текст"));
        w.dialogs->yes_no_answers.push_back(true);
        w.control<QPushButton>(action == "edit" ? "edit_button" : "delete_button")->click();
        if (action == "edit") {
            say("input " + w.control<QPlainTextEdit>("note_input")->toPlainText().toStdString());
        }
    }
    // The program goes on: a fresh read of the whole list through the clear button.
    w.control<QPushButton>("clear_button")->click();
    say("after " + std::to_string(w.row_count()));
    return 0;
}

int show() {
    Window w;
    std::string ids = "shown";
    for (int row = 0; row < w.row_count(); ++row) {
        ids += " " + std::to_string(w.id_at(row));
    }
    say(ids);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    try {
        if (mode == "stream") {
            return stream(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
        }
        if (mode == "once") {
            return once(argv[2]);
        }
        if (mode == "show") {
            return show();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "driver: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: notebook_driver stream <seed> | once add|edit|delete | show list\n");
    return 64;
}
