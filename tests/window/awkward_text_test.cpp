// Text that is easy to mangle, added through the input and confirmed in the edit prompt: what is
// stored is what the user confirmed, and the list shows exactly what is stored.
#include "notebook_fixture.h"

#include <QTextDocument>

namespace {

QString with(std::initializer_list<QString> parts) {
    QString out;
    for (const QString& part : parts) {
        out += part;
    }
    return out;
}

const QChar nul(0);
const QChar lone_high_surrogate(0xD800);
const QString thumbs_up_255 = [] {
    QString out;
    for (int i = 0; i < 255; ++i) {
        out += QString::fromUtf8("👍🏽").left(2); // one code point, two UTF-16 units
    }
    return out;
}();

struct AwkwardCase {
    const char* name;
    QString confirmed;
    std::string stored; // UTF-8
};

void PrintTo(const AwkwardCase& c, std::ostream* os) {
    *os << c.name;
}

class AwkwardText : public NotebookFixture, public testing::WithParamInterface<AwkwardCase> {
protected:
    void expect_stored_and_shown(const std::string& expected) {
        const std::vector<NoteRow> stored = stored_rows();
        ASSERT_EQ(stored.size(), 1U);
        EXPECT_EQ(stored[0].note, expected);
        EXPECT_EQ(shown_rows(), stored);
        EXPECT_EQ(dialogs->shown_of({Kind::Warning}), ShownDialogs{});
    }
};

TEST_P(AwkwardText, AddedThroughTheInput) {
    start();
    note_input()->setPlainText(GetParam().confirmed);
    app->add_note();
    expect_stored_and_shown(GetParam().stored);
}

TEST_P(AwkwardText, ConfirmedInThePrompt) {
    store({{"2024-01-01 10:00:00", "before"}});
    start();
    select_rows({0});
    dialogs->text_answers.emplace_back(GetParam().confirmed);
    app->edit_selected_note();
    expect_stored_and_shown(GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AwkwardText,
    testing::Values(AwkwardCase{"quotes_and_semicolons", R"(it's "quoted"; 'a';b)", R"(it's "quoted"; 'a';b)"},
                    AwkwardCase{"sql_injection", "'); DROP TABLE notes; --", "'); DROP TABLE notes; --"},
                    AwkwardCase{"nul_inside", with({"до", nul, "после"}), std::string("до\0после", 15)},
                    AwkwardCase{"lone_surrogate_becomes_replacement", with({"a", lone_high_surrogate, "b"}),
                                "a\uFFFDb"},
                    AwkwardCase{"emoji_255", thumbs_up_255, thumbs_up_255.toStdString()},
                    AwkwardCase{"bidi_and_zero_width", "\u202Eשלום\u202C\u200Bмир\u200D\uFEFF",
                                "\u202Eשלום\u202C\u200Bмир\u200D\uFEFF"},
                    AwkwardCase{"line_separator_kept", "a\u2028b", "a\u2028b"},
                    AwkwardCase{"other_breaks_kept", "a\vb\fc\u0085d", "a\vb\fc\u0085d"}),
    [](const testing::TestParamInfo<AwkwardCase>& case_info) { return std::string(case_info.param.name); });

// The input is a text editor: it turns "\r\n" and "\r" into its own line breaks, which are stored
// as "\n". The prompt, a one-line field, keeps them as they are.
TEST_F(NotebookFixture, CarriageReturnsAreLineBreaksInTheInputAndKeptInThePrompt) {
    start();
    note_input()->setPlainText("1\r\n2\r3\n4");
    ASSERT_EQ(note_input()->document()->blockCount(), 4);
    app->add_note();
    EXPECT_EQ(stored_rows()[0].note, "1\n2\n3\n4");

    select_rows({0});
    dialogs->text_answers.emplace_back(QString("1\r\n2\r3"));
    app->edit_selected_note();
    EXPECT_EQ(stored_rows()[0].note, "1\r\n2\r3");
    EXPECT_EQ(shown_rows(), stored_rows());
}

} // namespace
