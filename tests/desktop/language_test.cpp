// Everything the toolkit shows is Russian on a machine whose locale is English (LANG=C): the
// window, the text fields' context menus and the real dialogs, through Qt's Russian catalog from
// the system's Qt translations. "ID" is the one Latin heading; "OK" is the Russian catalog's own
// caption for that button.
#include "modal_dialogs.h"
#include "notebook_fixture.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

namespace {

// Compared with the whole caption, case included: "ID" passes, but "ID 5" or "Ok" does not.
const QStringList latin_allowed{"ID", "OK"};

// The visible part of a caption: no mnemonic marker, no shortcut after the tab.
QString visible_caption(QString text) {
    // Everything before the first tab, or the whole text if it has none: "&Копировать\tCtrl+C"
    // ends as "Копировать". Left in, the Latin letters of the shortcut would make a Russian
    // caption look foreign.
    text = text.section('\t', 0, 0);
    text.remove('&');
    return text.trimmed();
}

// Needs at least one Cyrillic letter and no Latin one, so a half-translated "Удалить item" fails,
// and so does "123", which has neither.
bool reads_russian(const QString& caption) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    if (latin_allowed.contains(caption)) {
        return true;
    }
    return caption.contains(cyrillic) && !caption.contains(latin);
}

// Every caption of a menu and its submenus.
QStringList menu_captions(const QMenu& menu) {
    QStringList captions;
    for (const QAction* action : menu.actions()) {
        // Disabled entries are still collected, since the user can read them; only separators and
        // hidden actions are passed over.
        if (action->isSeparator() || !action->isVisible()) {
            continue;
        }
        captions << visible_caption(action->text());
        // A submenu's own title is already in the list by now; its entries follow it, to any
        // depth.
        if (action->menu() != nullptr) {
            captions << menu_captions(*action->menu());
        }
    }
    return captions;
}

// Returns the offending captions rather than a yes or no, so that a failed check prints them.
QStringList not_russian(const QStringList& captions) {
    QStringList foreign;
    for (const QString& caption : captions) {
        if (!reads_russian(caption)) {
            foreign << caption;
        }
    }
    return foreign;
}

std::string joined(const QStringList& list) {
    return list.join(QStringLiteral(" | ")).toStdString();
}

class Language : public NotebookFixture {
protected:
    void start_shown() {
        store({{"2024-01-01 10:00:00", "заметка"}});
        start(/*real_dialogs=*/true);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Opens a dialog with `trigger`, reads every caption on it and in its line edit's context
    // menu, then closes it without an answer.
    static QStringList dialog_captions(const std::function<void()>& trigger) {
        // Shared with the callback, which holds its own reference, so the list stays valid even if
        // no dialog opens before this function returns.
        auto captions = std::make_shared<QStringList>();
        // Set up before the trigger runs, because the click does not return while the modal dialog
        // is open; the reading happens in the middle of it.
        auto read = when_modal_dialog_opens([captions](QWidget* dialog) {
            *captions << dialog->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                *captions << box->text();
            }
            if (auto* prompt = qobject_cast<QInputDialog*>(dialog)) {
                *captions << prompt->labelText();
            }
            for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                if (b->isVisible()) {
                    *captions << visible_caption(b->text());
                }
            }
            // Message boxes have no line edit and add nothing here.
            if (auto* field = dialog->findChild<QLineEdit*>()) {
                // The caller owns the menu Qt creates, so it is deleted here, before the dialog
                // closes.
                std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
                *captions << menu_captions(*menu);
            }
            // Ends the modal dialog, which lets the click in trigger() return.
            dialog->close();
        });
        trigger();
        // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(read->acted) << "no dialog opened";
        return *captions;
    }
};

// The conditions the other tests rest on: under a Russian locale they could pass without the
// program choosing the language itself, and without the catalog Qt's own captions stay English.
TEST_F(Language, TheLocaleIsEnglishAndQtsRussianCatalogIsInstalled) {
    EXPECT_NE(QLocale::system().language(), QLocale::Russian) << "run with LANG=C to check anything";
    const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm";
    EXPECT_TRUE(QFile::exists(catalog)) << catalog.toStdString() << " is missing (Debian: qt6-translations-l10n)";
}

TEST_F(Language, TheWindowSpeaksRussian) {
    start_shown();
    QStringList captions{window->windowTitle()};
    for (const QPushButton* b : window->findChildren<QPushButton*>()) {
        captions << visible_caption(b->text());
    }
    for (int column = 0; column < tree()->model()->columnCount(); ++column) {
        captions << tree()->model()->headerData(column, Qt::Horizontal).toString();
    }
    captions << note_input()->accessibleName() << search_field()->accessibleName() << tree()->accessibleName();
    // One title, four buttons, three headings and three accessible names. The exact count keeps
    // the next check from passing because a lookup found nothing.
    EXPECT_EQ(captions.size(), 11) << joined(captions);
    EXPECT_EQ(joined(not_russian(captions)), "") << "all captions: " << joined(captions);
}

TEST_F(Language, TheTextFieldsContextMenusSpeakRussian) {
    start_shown();
    note_input()->setPlainText("текст");
    search_field()->setText("поиск");
    std::unique_ptr<QMenu> note_menu(note_input()->createStandardContextMenu());
    std::unique_ptr<QMenu> search_menu(search_field()->createStandardContextMenu());
    for (const QMenu* menu : {note_menu.get(), search_menu.get()}) {
        const QStringList captions = menu_captions(*menu);
        // The lower bound keeps an empty menu from passing the check below.
        EXPECT_GE(captions.size(), 6) << joined(captions); // undo, redo, cut, copy, paste, delete, select all
        EXPECT_EQ(joined(not_russian(captions)), "") << "all captions: " << joined(captions);
    }
}

TEST_F(Language, TheRealDialogsSpeakRussian) {
    start_shown();
    // Nothing has been typed into the note input yet, so the click brings up the warning.
    const QStringList warning = dialog_captions([this] { button("add_button")->click(); });
    EXPECT_TRUE(warning.contains("OK")) << joined(warning);

    select_rows({0});
    const QStringList question = dialog_captions([this] { button("delete_button")->click(); });
    EXPECT_TRUE(question.contains("Да") && question.contains("Нет")) << joined(question);

    // The question was closed without a yes, so the only note is still there to edit.
    select_rows({0});
    const QStringList prompt = dialog_captions([this] { button("edit_button")->click(); });
    EXPECT_TRUE(prompt.contains("Отмена")) << joined(prompt);
    // No button supplies this caption: it shows that the line edit's menu was read too.
    EXPECT_TRUE(prompt.contains("Копировать")) << "the prompt's context menu: " << joined(prompt);

    for (const QStringList& captions : {warning, question, prompt}) {
        EXPECT_EQ(joined(not_russian(captions)), "") << "all captions: " << joined(captions);
    }
}

} // namespace
