// The management table as a screen reader reads it: a table with counts,
// column headers and cell texts, long contents as a cell's description, and
// row actions whose names say their row.

#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"

#include "support/event_loop.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Puts a three-row company table in a shown page and reads it back through Qt's accessibility
// interfaces, as a screen reader would. The callbacks made by params() look into the fixture's
// rows when they are called, so a test changes the table by editing rows and syncing again. The
// checks go from node() to the table interface and its cells, or through actionName() to the
// buttons of the last column. Accessibility columns count the number column as 0, while the
// builder and cellWidget() start at the first data column, so the two differ by one.
struct Company {
    QString name;
    QString code;
    QString note;
};

// 公司名称, 公司编码, 备注 (narrow), 操作 (编辑 and 删除), with numbers.
class CompanyTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.resize(700, 400);
        auto* layout = new QVBoxLayout(&page);
        table = new ManagementTable;
        layout->addWidget(table);
        table->sync(params());
        page.show();
        testsupport::drainEvents();
    }

    ManagementTableParams params()
    {
        ManagementTableParams p;
        p.headers = {QStringLiteral("公司名称"), QStringLiteral("公司编码"), QStringLiteral("备注"), QStringLiteral("操作")};
        p.columns = {TableColumn::growing(120, 200, [this](int row) { return std::optional<QString>(rows[row].name); }),
                     TableColumn::fixed(100), TableColumn::fixed(80), TableColumn::fixed(160)};
        p.rowCount = static_cast<int>(rows.size());
        p.showIndex = true;
        // Keyed by code and not by name, so a renamed company keeps its row and the widgets in it.
        p.rowKey = [this](int row) { return rows[row].code; };
        p.cellBuilder = [this](int row, int column, QWidget* previous) -> QWidget* {
            const Company& c = rows[row];
            switch (column) {
            case 0:
                return TableValue::reuse(previous, c.name);
            case 1:
                return TableValue::reuse(previous, c.code);
            case 2:
                return TableValue::reuse(previous, c.note);
            default: {
                QWidget* actions = previous;
                // The buttons are made for a new cell only. A reused cell goes back untouched, so
                // after a rename nothing here updates the names of its actions; that has to come
                // from the table.
                if (actions == nullptr) {
                    actions = new QWidget;
                    auto* row = new QHBoxLayout(actions);
                    row->setContentsMargins(0, 0, 0, 0);
                    auto* edit = new ActionButton(QStringLiteral("编辑"), [] {});
                    edit->setObjectName(QStringLiteral("edit"));
                    auto* remove = new ActionButton(QStringLiteral("删除"), [] {});
                    remove->setObjectName(QStringLiteral("remove"));
                    // A name that differs from the button's text, so that the test can tell which
                    // of the two the row's name is added to.
                    remove->setAccessibleName(QStringLiteral("删除公司"));
                    row->addWidget(edit);
                    row->addWidget(remove);
                }
                return actions;
            }
            }
        };
        return p;
    }

    QAccessibleInterface* node() const { return QAccessible::queryAccessibleInterface(table); }
    // As a reader reaches it: through the table's cell (the number column is column 0).
    QString actionName(int row, const char* key) const
    {
        // The cell is asked for first and the result dropped, because the names are read as they
        // stand once a reader has reached the cell. Column 4 here and column 3 below are the same
        // 操作 column.
        node()->tableInterface()->cellAt(row, 4);
        auto* button = table->cellWidget(row, 3)->findChild<QWidget*>(QString::fromLatin1(key));
        // A button that is not found gives an empty name, which fails the comparison in the test.
        return button != nullptr ? QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name) : QString();
    }

    // The three notes differ on purpose: one fits its 80 px column, one is far too long for it,
    // and one is empty.
    std::vector<Company> rows{{QStringLiteral("华东星辰科技"), QStringLiteral("HDXC"), QStringLiteral("短")},
                              {QStringLiteral("西南云帆物流"), QStringLiteral("XNYF"),
                               QStringLiteral("合同每年续签一次，财务对账按季度进行，联系人为采购部王经理")},
                              {QStringLiteral("北方启明能源"), QStringLiteral("BFQM"), QString()}};
    QWidget page;
    ManagementTable* table = nullptr;
};

TEST_F(CompanyTable, ReportsCountsHeadersAndCellTexts)
{
    QAccessibleInterface* t = node();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->role(), QAccessible::Table);
    QAccessibleTableInterface* grid = t->tableInterface();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->columnCount(), 5) << "the number column and the four of the screen";
    EXPECT_EQ(grid->columnDescription(0), QStringLiteral("序号"));
    EXPECT_EQ(grid->columnDescription(1), QStringLiteral("公司名称"));
    // A row is described by the text of its first data column, neither by its number nor by its
    // key.
    EXPECT_EQ(grid->rowDescription(1), QStringLiteral("西南云帆物流"));

    QAccessibleInterface* cell = grid->cellAt(1, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("XNYF"));
    EXPECT_EQ(cell->parent(), t) << "a cell's parent is the table, so a reader can move by row and column";
    QAccessibleTableCellInterface* position = cell->tableCellInterface();
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->rowIndex(), 1);
    EXPECT_EQ(position->columnIndex(), 2);
    const QList<QAccessibleInterface*> headers = position->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0]->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(headers[0]->text(QAccessible::Name), QStringLiteral("公司编码"));
    EXPECT_EQ(grid->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("1"));

    // The tree holds the headers and the cells, each once, in reading order.
    ASSERT_EQ(t->childCount(), 5 * 4);
    EXPECT_EQ(t->child(0)->text(QAccessible::Name), QStringLiteral("序号"));
    EXPECT_EQ(t->child(5 + 1)->text(QAccessible::Name), QStringLiteral("华东星辰科技"));
    // Headers take the first five places, so a cell's index is columns × (row + 1) + column: for
    // row 1, column 2 that is 5 × 2 + 2 = 12 of the 20 children.
    EXPECT_EQ(t->indexOfChild(cell), 5 * 2 + 2);
}

TEST_F(CompanyTable, LongContentsAreTheDescriptionNotTheName)
{
    QAccessibleInterface* cell = node()->tableInterface()->cellAt(1, 3);
    ASSERT_NE(cell, nullptr);
    const QString full = rows[1].note;
    const QString name = cell->text(QAccessible::Name);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LT(name.size(), full.size()) << "the cell's name is what it shows: " << name.toStdString();
    // The full text is compared with the row's own note, so nothing is lost where the cell shows
    // less.
    EXPECT_EQ(cell->text(QAccessible::Description), full);
    // A short text is the name alone.
    QAccessibleInterface* shortCell = node()->tableInterface()->cellAt(0, 3);
    EXPECT_EQ(shortCell->text(QAccessible::Name), QStringLiteral("短"));
    EXPECT_TRUE(shortCell->text(QAccessible::Description).isEmpty());
}

TEST_F(CompanyTable, RowActionsSayTheirRowAndFollowIt)
{
    EXPECT_EQ(actionName(0, "edit"), QStringLiteral("编辑 华东星辰科技"));
    EXPECT_EQ(actionName(0, "remove"), QStringLiteral("删除公司 华东星辰科技")) << "a name the screen gave is kept";
    EXPECT_EQ(actionName(2, "edit"), QStringLiteral("编辑 北方启明能源"));

    // A renamed company: the same widgets, named after the new name, once.
    rows[0].name = QStringLiteral("华东星辰控股");
    // The second sync changes no data. It would show up a name that is extended again from its
    // already extended form, with the company in it twice.
    table->sync(params());
    table->sync(params());
    EXPECT_EQ(actionName(0, "edit"), QStringLiteral("编辑 华东星辰控股"));
    EXPECT_EQ(actionName(0, "remove"), QStringLiteral("删除公司 华东星辰控股"));
}

} // namespace
