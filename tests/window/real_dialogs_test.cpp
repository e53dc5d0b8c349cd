// The toolkit's real dialogs, opened by the real handlers: titles, messages, Russian buttons.
#include "modal_dialogs.h"
#include "notebook_fixture.h"
#include "storage_error.h"
#include "typing.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QtGui/qpa/qwindowsysteminterface.h>

namespace {

class RealDialogs : public NotebookFixture {
protected:
    void start_shown() {
        start(/*real_dialogs=*/true);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

// The engine's own message for a search it rejects, as the program's storage reports it.
QString engine_rejection(const std::filesystem::path& notebook, const std::string& search_text) {
    NotebookDatabase db(notebook.string());
    try {
        db.search(NotebookApp::safe_fts_query(search_text));
    } catch (const SearchStartError& e) {
        return QString::fromStdString(e.engine_message());
    }
    ADD_FAILURE() << "the engine accepted " << search_text;
    return {};
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool modal_over_window = false;
};

// Reads the open message box and presses the button whose caption is `press`.
std::shared_ptr<SeenBox> read_box_and_press(const QString& press) {
    auto seen = std::make_shared<SeenBox>();
    when_modal_dialog_opens([seen, press](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->modal_over_window = box->isModal() && box->parentWidget() != nullptr;
        QAbstractButton* to_press = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seen->buttons << button->text().remove('&');
            if (button->text().remove('&') == press) {
                to_press = button;
            }
        }
        ASSERT_NE(to_press, nullptr) << press.toStdString();
        to_press->click();
    });
    return seen;
}

TEST_F(RealDialogs, WarningHasItsTitleMessageAndOneRussianButton) {
    start_shown();
    auto seen = read_box_and_press("OK");
    QTest::mouseClick(button("add_button"), Qt::LeftButton);
    EXPECT_EQ(seen->title, "Ошибка");
    EXPECT_EQ(seen->text, "Заметка не может быть пустой!");
    EXPECT_EQ(seen->icon, QMessageBox::Warning);
    EXPECT_EQ(seen->buttons, QStringList{"OK"});
    EXPECT_TRUE(seen->modal_over_window);
}

TEST_F(RealDialogs, QuestionAnsweredNoThenYes) {
    store({{"2024-01-01 10:00:00", "удаляемая"}, {"2024-01-02 10:00:00", "остаётся"}});
    start_shown();

    select_rows({1});
    auto no = read_box_and_press("Нет");
    QTest::mouseClick(button("delete_button"), Qt::LeftButton);
    EXPECT_EQ(no->title, "Подтверждение");
    EXPECT_EQ(no->text, "Удалить выбранную заметку?");
    EXPECT_EQ(no->icon, QMessageBox::Question);
    EXPECT_EQ(no->buttons.size(), 2);
    EXPECT_TRUE(no->buttons.contains("Да") && no->buttons.contains("Нет")) << no->buttons.join(",").toStdString();
    EXPECT_EQ(stored_rows().size(), 2U);

    auto yes = read_box_and_press("Да");
    QTest::mouseClick(button("delete_button"), Qt::LeftButton);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"остаётся"}));
    EXPECT_EQ(stored_rows().size(), 1U);
}

TEST_F(RealDialogs, PromptRoundTripsAMultiLineNoteUnchanged) {
    const std::string text = "первая строка\nвторая строка\n\n  четвёртая с отступом";
    store({{"2024-01-01 10:00:00", text}});
    start_shown();
    select_rows({0});

    struct SeenPrompt {
        QString title, label, value;
        QStringList buttons;
    };
    auto seen = std::make_shared<SeenPrompt>();
    when_modal_dialog_opens([seen](QWidget* dialog) {
        auto* prompt = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(prompt, nullptr);
        seen->title = prompt->windowTitle();
        seen->label = prompt->labelText();
        seen->value = prompt->textValue();
        for (QAbstractButton* b : prompt->findChild<QDialogButtonBox*>()->buttons()) {
            seen->buttons << b->text().remove('&');
        }
        prompt->accept();
    });
    QTest::mouseClick(button("edit_button"), Qt::LeftButton);

    EXPECT_EQ(seen->title, "Редактировать заметку");
    EXPECT_EQ(seen->label, "Введите новую заметку:");
    EXPECT_EQ(seen->value.toStdString(), text);
    EXPECT_TRUE(seen->buttons.contains("OK") && seen->buttons.contains("Отмена"))
        << seen->buttons.join(",").toStdString();
    EXPECT_EQ(stored_rows(), (std::vector<NoteRow>{{1, "2024-01-01 10:00:00", text}}));
}

TEST_F(RealDialogs, ARejectedSearchShowsOneErrorBoxAndKeepsTheList) {
    store({{"2024-01-01 10:00:00", "купить молоко"}, {"2024-01-02 10:00:00", "позвонить маме"}});
    start_shown();
    type_text(search_field(), "мол");
    ASSERT_EQ(shown_texts(), (std::vector<std::string>{"купить молоко"}));

    // "?" after a word leaves that word to search for: no box.
    auto unexpected = when_modal_dialog_opens([](QWidget* dialog) { dialog->close(); }, 300);
    type_text(search_field(), " ?");
    unexpected->wait();
    EXPECT_FALSE(unexpected->acted) << "\"мол ?\" still holds a search word and must not be rejected";
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"купить молоко"}));
    search_field()->clear();

    // A lone "?" leaves no search word at all: the engine rejects the empty expression.
    auto error = read_box_and_press("OK");
    type_text(search_field(), "?");
    EXPECT_EQ(error->title, "Ошибка поиска");
    EXPECT_EQ(error->text, "Неверный запрос для поиска: " + engine_rejection(home.notebook(), "?"));
    EXPECT_EQ(error->icon, QMessageBox::Critical);
    EXPECT_EQ(error->buttons, QStringList{"OK"});
    // The list still shows what the cleared field showed: every note.
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"позвонить маме", "купить молоко"}));

    // No second box follows for the same keystroke.
    auto second = when_modal_dialog_opens([](QWidget* dialog) { dialog->close(); }, 300);
    second->wait();
    EXPECT_FALSE(second->acted);
}

// A screen reader learns of a dialog's window while it is open and asks after it again once it has
// closed (Orca 48 on every key press): the toolkit's bridge finds it by its accessibility id, and
// warns on the standard error stream for an id that no longer resolves. Each dialog a user closes
// therefore stays known by its id. Opened again, the question has its focus on «Да» once more,
// wherever the user left it the time before.
TEST_F(RealDialogs, ClosedDialogsStayKnownToScreenReadersAndOpenAgainAsNew) {
    store({{"2024-01-01 10:00:00", "первая"}, {"2024-01-02 10:00:00", "вторая"}});
    start_shown();

    struct Opened {
        QAccessible::Id id = 0;
        QString focused;
    };
    const auto open_and_press = [](const QString& press) {
        auto opened = std::make_shared<Opened>();
        when_modal_dialog_opens([opened, press](QWidget* dialog) {
            opened->id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(dialog));
            // The dialog's own focus child: the application's focus reaches it only once the
            // window system has activated the dialog, which may come after this runs.
            auto* focused = qobject_cast<QAbstractButton*>(dialog->focusWidget());
            opened->focused = focused != nullptr ? focused->text().remove('&') : QString();
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove('&') == press) {
                    button->setFocus();
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << press.toStdString();
        });
        return opened;
    };

    auto warning = open_and_press("OK");
    QTest::mouseClick(button("add_button"), Qt::LeftButton);
    select_rows({1});
    auto first_question = open_and_press("Нет");
    QTest::mouseClick(button("delete_button"), Qt::LeftButton);
    auto second_question = open_and_press("Нет");
    QTest::mouseClick(button("delete_button"), Qt::LeftButton);
    QApplication::processEvents();

    for (const auto& [what, opened] : {std::pair{"the warning", warning}, std::pair{"the question", first_question}}) {
        ASSERT_NE(opened->id, 0U) << what;
        EXPECT_NE(QAccessible::accessibleInterface(opened->id), nullptr) << what << " is gone since it closed";
    }
    EXPECT_EQ(first_question->focused, "Да");
    EXPECT_EQ(second_question->focused, "Да") << "the question opened with the focus where the user left it";
    EXPECT_EQ(stored_rows().size(), 2U);
}

// The message of a box is a label whose text the user can select; the toolkit reports each change of
// that text as a text event of the label, and its accessibility bridge warns on the standard error
// stream for a text event whose object has no text to read. The label reads as static text named by
// its message, and as text holding the same words.
TEST_F(RealDialogs, AMessageReadsAsTextAndAsItsName) {
    start_shown();
    struct Read {
        bool found = false;
        QAccessible::Role role = QAccessible::NoRole;
        QString name, text;
        bool has_text = false;
        bool read_only = false;
    };
    auto read = std::make_shared<Read>();
    when_modal_dialog_opens([read](QWidget* dialog) {
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(message);
        if (message != nullptr && label != nullptr) {
            read->found = true;
            read->role = label->role();
            read->name = label->text(QAccessible::Name);
            read->read_only = label->state().readOnly;
            if (QAccessibleTextInterface* text = label->textInterface()) {
                read->has_text = true;
                read->text = text->text(0, text->characterCount());
            }
        }
        dialog->close();
    });
    QTest::mouseClick(button("add_button"), Qt::LeftButton);

    ASSERT_TRUE(read->found) << "the warning has no message label";
    EXPECT_EQ(read->role, QAccessible::StaticText);
    EXPECT_EQ(read->name, "Заметка не может быть пустой!");
    EXPECT_TRUE(read->read_only);
    EXPECT_TRUE(read->has_text) << "the message label has no text for the toolkit's text events";
    EXPECT_EQ(read->text, "Заметка не может быть пустой!");
}

// The window system asks to close the window while a dialog blocks it, as the toolkit's Wayland
// platform of Qt 6.8 asks for the compositor: a close event on the window system's queue, which Qt
// itself drops for a blocked window. The dialog closes as cancelled, then the window closes, and
// the note stays as it was.
TEST_F(RealDialogs, AQueuedCloseOfTheBlockedWindowClosesTheDialogAndThenTheWindow) {
    const struct {
        const char* dialog;
        const char* button;
    } cases[] = {{"the warning", "add_button"}, {"the question", "delete_button"}, {"the prompt", "edit_button"}};
    store({{"2024-01-01 10:00:00", "остаётся"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        start_shown();
        select_rows({0});

        struct Seen {
            bool dialog_closed = false;
            bool window_closed = false;
        };
        auto seen = std::make_shared<Seen>();
        auto opened = when_modal_dialog_opens([this, seen](QWidget* dialog) {
            const QPointer<QWidget> guard(dialog);
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window->windowHandle());
            QWindowSystemInterface::flushWindowSystemEvents();
            // What the close request queued runs with the events posted by now.
            QCoreApplication::processEvents();
            seen->dialog_closed = guard == nullptr || !guard->isVisible();
            seen->window_closed = !window->isVisible();
            if (!seen->dialog_closed) {
                guard->close(); // the request was lost: end the dialog, or the test would wait forever
            }
        });
        QTest::mouseClick(button(c.button), Qt::LeftButton);

        EXPECT_TRUE(opened->acted) << "the dialog did not open";
        EXPECT_TRUE(seen->dialog_closed) << "the close request left the dialog open";
        EXPECT_TRUE(seen->window_closed) << "the close request left the window open";
        EXPECT_EQ(stored_rows(), (std::vector<NoteRow>{{1, "2024-01-01 10:00:00", "остаётся"}}));
    }
}

} // namespace
