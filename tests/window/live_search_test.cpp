/*
 * Drives the search field by keys, pastes and direct setting of its text, and checks which notes
 * the list then shows. The fixture stores five notes, starts the program and counts resets of the
 * list's model, so a test can tell how many times a search refilled the list as well as what it
 * found. Two tests open a second connection to the same notebook file, one to damage the search
 * index and one to hold a write transaction open while the user types.
 */
#include "failure_report.h"
#include "notebook_fixture.h"
#include "stderr_capture.h"
#include "typing.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <sqlite3.h>

namespace {

class LiveSearch : public NotebookFixture {
protected:
    void SetUp() override {
        store({{"2024-01-01 10:00:00", "Купить молоко"},
               {"2024-02-01 10:00:00", "Мокрый снег"},
               {"2024-03-01 10:00:00", "молния над морем"},
               {"2024-04-01 10:00:00", "MILK shake"},
               {"2024-05-01 10:00:00", "позвонить маме"}});
        start();
        // Attached only after start(), so resets during the start are not counted and the tests
        // count from zero.
        refills = std::make_unique<QSignalSpy>(tree()->model(), &QAbstractItemModel::modelReset);
    }

    // Typed text is added to what the field already holds: "м", then "о", searches for "мо".
    std::vector<std::string> after_typing(const QString& text) {
        type_text(search_field(), text);
        return shown_texts();
    }

    // The reverse of the order in which SetUp stores them, since the newest date comes first.
    const std::vector<std::string> all_notes = {"позвонить маме", "MILK shake", "молния над морем", "Мокрый снег",
                                                "Купить молоко"};
    std::unique_ptr<QSignalSpy> refills;
};

using Texts = std::vector<std::string>;

TEST_F(LiveSearch, EachKeystrokeNarrowsToWordPrefixesNewestFirst) {
    // "м" leaves out only "MILK shake", whose M is Latin. "мо" then drops "позвонить маме", and
    // "мол" drops "Мокрый снег".
    EXPECT_EQ(after_typing("м"), (Texts{"позвонить маме", "молния над морем", "Мокрый снег", "Купить молоко"}));
    EXPECT_EQ(after_typing("о"), (Texts{"молния над морем", "Мокрый снег", "Купить молоко"}));
    EXPECT_EQ(after_typing("л"), (Texts{"молния над морем", "Купить молоко"}));
    EXPECT_EQ(refills->count(), 3);

    QTest::keyClick(search_field(), Qt::Key_Backspace);
    EXPECT_EQ(shown_texts(), (Texts{"молния над морем", "Мокрый снег", "Купить молоко"}));
    QTest::keyClick(search_field(), Qt::Key_Backspace);
    QTest::keyClick(search_field(), Qt::Key_Backspace);
    EXPECT_EQ(shown_texts(), all_notes) << "deleting the last character shows every note";
    EXPECT_EQ(refills->count(), 6);
}

TEST_F(LiveSearch, WordsMatchOnlyFromTheirStartInAnyOrderAndCase) {
    // A note must match all the words: "купить хлеб" finds nothing although "Купить" matches.
    // "локо" stands only inside "молоко", so it finds nothing either. The ideographic and no-break
    // spaces around "мам" separate words as plain spaces do.
    const std::vector<std::pair<QString, Texts>> cases = {
        {"локо", {}},
        {"молоко купить", {"Купить молоко"}},
        {"купить хлеб", {}},
        {"КУПИТЬ", {"Купить молоко"}},
        {"milk", {"MILK shake"}},
        {"Shake MI", {"MILK shake"}},
        {"   ", all_notes},
        {"\u3000мам\u00A0", {"позвонить маме"}},
    };
    for (const auto& [text, expected] : cases) {
        search_field()->setText(text);
        EXPECT_EQ(shown_texts(), expected) << text.toStdString();
    }
}

TEST_F(LiveSearch, EveryWriteRunsTheSearchExactlyOnce) {
    type_text(search_field(), "м");
    EXPECT_EQ(refills->count(), 1);

    // Pasted after the typed "м", this completes "молния"; five characters arriving together make
    // one refill, not five.
    QApplication::clipboard()->setText("олния");
    search_field()->paste();
    EXPECT_EQ(refills->count(), 2);
    EXPECT_EQ(shown_texts(), (Texts{"молния над морем"}));

    search_field()->selectAll();
    search_field()->cut();
    EXPECT_EQ(refills->count(), 3);
    EXPECT_EQ(shown_texts(), all_notes);

    // Clearing runs the search once more even though the field is already empty.
    app->clear_input();
    EXPECT_EQ(refills->count(), 4);
    app->clear_input();
    EXPECT_EQ(refills->count(), 5);
    EXPECT_EQ(shown_texts(), all_notes);
}

// Pastes no one would type: each is searched as the words it holds, with no dialog. How fast is
// measured by the benchmark (`make bench`, case search_paste).
TEST_F(LiveSearch, HostilePastesAreSearchedAsTheirWords) {
    QString megabyte;
    // The piece is 12 characters long, so the loop stops after 83,334 repetitions, at 1,000,008
    // characters. Its punctuation has a meaning in the full-text query language and must not reach
    // the engine as syntax.
    while (megabyte.size() < 1'000'000) {
        megabyte += "молния\"*(:^ ";
    }
    const std::vector<std::pair<QString, Texts>> pastes = {
        {megabyte, {"молния над морем"}},
        {"note: NEAR(молния) OR \"x\" AND NOT ^y", {}},
        // A lone surrogate from a broken paste is no character of a word.
        {QString("мол") + QChar(0xD800) + QString("ния"), {"молния над морем"}},
        // Marks and invisible controls inside words are dropped, the letters around them kept.
        {QString::fromUtf8("м\u0301олния \u202Eмор\u200Bем"), {"молния над морем"}},
    };
    for (const auto& [text, found] : pastes) {
        // A paste goes in at the cursor, so without this it would be joined to the previous case's
        // text.
        search_field()->clear();
        QApplication::clipboard()->setText(text);
        search_field()->paste();
        EXPECT_EQ(shown_texts(), found) << text.left(40).toStdString();
        for (const auto& shown : dialogs->shown) {
            ADD_FAILURE() << "unexpected dialog: " << shown.message.toStdString();
        }
    }
}

TEST_F(LiveSearch, AFailureOtherThanARejectedQueryGoesToTheErrorStream) {
    type_text(search_field(), "мол");
    // The list before the failure; a search that fails must leave it as it is.
    const Texts before = shown_texts();
    {
        // Damage the index behind the program's back: the engine reports corruption.
        SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE notes_fts_data SET block = x'ffffffff' WHERE id > 10");
    }
    StderrCapture capture;
    type_text(search_field(), "н");
    const std::string errors = capture.text();

    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(reports_failure(errors, "search_notes", SQLITE_CORRUPT));
    EXPECT_EQ(shown_texts(), before);
}

TEST_F(LiveSearch, SearchingWhileAnotherProgramWritesShowsTheCommittedNotes) {
    SQLite::Database other(home.notebook().string(), SQLite::OPEN_READWRITE);
    // Takes the write lock at once and holds it until COMMIT, so the first search runs while
    // another connection is writing.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO notes (date, note) VALUES ('2030-01-01 00:00:00', 'молоко не записано')");
    type_text(search_field(), "мол");
    // The new note also has a word starting with "мол"; it is missing only because it is not
    // committed yet.
    EXPECT_EQ(shown_texts(), (Texts{"молния над морем", "Купить молоко"}));
    EXPECT_TRUE(dialogs->shown.empty());
    other.exec("COMMIT");
    // The next keystroke searches again, now for "моло". This drops "молния над морем" and finds
    // the committed note, which its 2030 date puts on top.
    type_text(search_field(), "о");
    EXPECT_EQ(shown_texts(), (Texts{"молоко не записано", "Купить молоко"}));
}

} // namespace
