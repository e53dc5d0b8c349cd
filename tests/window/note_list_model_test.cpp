// The list model answers the view's questions about its cells itself, without the base class's calls
// back into its counts: the answers must stay those of a table model of the same size.
#include "list/note_list_model.h"
#include "packed_rows.h"

#include <QAbstractTableModel>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A table model of the base class's own answers, with the same counts.
class ReferenceTable final : public QAbstractTableModel {
public:
    explicit ReferenceTable(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : NoteListModel::ColumnCount;
    }
    QVariant data(const QModelIndex& /*index*/, int /*role*/) const override { return {}; }

private:
    int rows_;
};

} // namespace

TEST(NoteListModel, IndexesAndFlagsAreThoseOfATableOfItsSize) {
    NoteListModel model;
    model.replace_rows(std::make_shared<const NoteRows>(packed_rows({{3, "2024-01-03 10:00:00", "третья"},
                                                                     {2, "2024-01-02 10:00:00", "вторая"},
                                                                     {1, "2024-01-01 10:00:00", "первая"}})));
    const ReferenceTable reference(3);
    const QModelIndex parent = model.index(0, 0);
    const QModelIndex reference_parent = reference.index(0, 0);
    ASSERT_TRUE(parent.isValid());

    for (int row = -1; row <= 3; ++row) {
        for (int column = -1; column <= NoteListModel::ColumnCount; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            const QModelIndex index = model.index(row, column);
            const QModelIndex expected = reference.index(row, column);
            EXPECT_EQ(index.isValid(), expected.isValid());
            EXPECT_EQ(index.row(), expected.row());
            EXPECT_EQ(index.column(), expected.column());
            EXPECT_EQ(model.flags(index), reference.flags(expected));
            EXPECT_FALSE(model.index(row, column, parent).isValid()) << "no cell has children";
            EXPECT_FALSE(reference.index(row, column, reference_parent).isValid());
        }
    }
    EXPECT_EQ(model.flags(reference.index(0, 0)), Qt::NoItemFlags) << "another model's index";

    model.replace_rows(std::make_shared<const NoteRows>());
    EXPECT_FALSE(model.index(0, 0).isValid()) << "the rows replaced, the old ones are gone";
}
