#include "program_driver.h"

#include "app/notebook_app.h"
#include "scripted_dialogs.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <stdexcept>

namespace {

template <typename T> T* control(QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        throw std::runtime_error(std::string("the window has no control named ") + name);
    }
    return widget;
}

} // namespace

ProgramDriver::ProgramDriver() = default;

ProgramDriver::~ProgramDriver() {
    app_.reset();
    window_.reset();
}

void ProgramDriver::start() {
    window_ = std::make_unique<QWidget>();
    auto dialogs = std::make_unique<ScriptedDialogs>(ScriptedDialogs::Notices::Unexpected);
    dialogs_ = dialogs.get();
    app_ = std::make_unique<NotebookApp>(*window_, std::move(dialogs));
    search_field_ = control<QLineEdit>(*window_, "search_field");
    note_input_ = control<QPlainTextEdit>(*window_, "note_input");
    add_button_ = control<QPushButton>(*window_, "add_button");
    edit_button_ = control<QPushButton>(*window_, "edit_button");
    delete_button_ = control<QPushButton>(*window_, "delete_button");
    tree_ = control<QTreeView>(*window_, "tree");
    window_->show();
    // The first frame shows the whole window, not only the list.
    window_->repaint();
}

void ProgramDriver::load_notes() {
    app_->load_notes();
    paint_list();
}

void ProgramDriver::prepare_search(const QString& before) {
    // The list shows what `before` finds, as it did when the user pressed the key.
    search(before);
}

void ProgramDriver::search(const QString& text) {
    // Setting the text announces the change exactly as a key press does, and the observer runs
    // search_notes before setText returns.
    search_field_->setText(text);
    paint_list();
}

void ProgramDriver::prepare_add(const QString& note) {
    note_input_->setPlainText(note);
}

void ProgramDriver::add() {
    add_button_->click();
    paint_list();
}

void ProgramDriver::prepare_edit(const QString& new_text) {
    dialogs_->text_answers.emplace_back(new_text);
    select_top_row();
}

void ProgramDriver::edit() {
    edit_button_->click();
    paint_list();
}

void ProgramDriver::prepare_delete() {
    dialogs_->yes_no_answers.push_back(true);
    select_top_row();
}

void ProgramDriver::remove() {
    delete_button_->click();
    paint_list();
}

int ProgramDriver::shown_rows() const {
    return tree_->model()->rowCount();
}

void ProgramDriver::paint_list() {
    // Painted at once rather than at the platform's next frame, which would add a wait for the
    // frame timer to the measured time. The paint lays out the refilled rows first.
    tree_->viewport()->repaint();
}

void ProgramDriver::settle() {
    // The window's own frame for the last action, and anything else it left queued.
    QCoreApplication::processEvents();
}

void ProgramDriver::select_top_row() {
    const QModelIndex top = tree_->model()->index(0, 0);
    if (!top.isValid()) {
        throw std::runtime_error("the list is empty: nothing to select");
    }
    tree_->selectionModel()->select(top, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
