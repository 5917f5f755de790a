/*
 * Tests how the management table turns ManagementTableParams into widths, headers and rows. The
 * first part checks resolveTableColumnWidths() alone, with numbers; the rest syncs real tables,
 * then resizes, scrolls, clicks or re-syncs them and looks at the widgets and geometry that
 * result. Cells pass through a builder that gets the previous widget back, which is how the tests
 * follow reuse by key. Helpers such as textTable(), actionTable() and keyedGrowingRows() make the
 * params; several tests swap single fields before the sync. The recurring sizes are a 42 px header
 * and a 1 px border on each side.
 */
#include "foundation/ui/layout/placed_visibility.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <tuple>
#include <utility>

using namespace foundation;

namespace {

// As a column's maximum it means no cap: such a column can take up all the surplus the others
// leave.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One call of resolveTableColumnWidths() and its result. The three vectors run in parallel, one
// entry per column.
struct WidthCase {
    const char* name;
    std::vector<TableColumn> columns;
    // Measured widths, 0 for a fixed column, whose width comes from the column itself.
    std::vector<double> natural;
    // The width to fill; 0 stands for unbounded, where each column just keeps its base width.
    double available;
    std::vector<double> expected;
};

// GoogleTest finds this by name and prints it for a failing parameter; without it the struct would
// be dumped as raw bytes.
void PrintTo(const WidthCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColumnWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidths, Resolve)
{
    const WidthCase& c = GetParam();
    const std::vector<double> widths = resolveTableColumnWidths(c.columns, c.natural, c.available);
    // An assertion that stops here, as the loop below indexes both vectors by the same i.
    ASSERT_EQ(widths.size(), c.expected.size());
    for (size_t i = 0; i < widths.size(); ++i) {
        // Compared with a tolerance, since some cases split a width into thirds.
        EXPECT_NEAR(widths[i], c.expected[i], 1e-6) << "column " << i;
    }
}

// A base width is the natural width held within minimum and maximum. If the bases exceed the
// space, columns give way by what they have above their minimum: 100 + 150 + 250 is 100 over 400,
// the two open columns can give 100 and 200, so they lose 33.3 and 66.7. If even the minimums do
// not fit (120 + 150 in 200), the bases stay. Surplus goes to open columns, here by width: 40 over
// 100 and 300 splits into 10 and 30. A capped column passes its rest on, and with none left open
// every column grows, fixed ones too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnWidths,
    ::testing::Values(
        WidthCase{"UnboundedKeepsBase", {TableColumn::fixed(120), {1, 80, 200, {}}}, {0, 150}, 0, {120, 150}},
        WidthCase{"NaturalClampedToBounds", {{1, 80, 200, {}}, {1, 80, 200, {}}}, {30, 500}, 0, {80, 200}},
        WidthCase{"TooNarrowKeepsBase", {TableColumn::fixed(120), {1, 150, kInf, {}}}, {0, 300}, 200, {120, 300}},
        WidthCase{"NarrowGivesWayDownToTheMinimumsByTheExcess",
                  {TableColumn::fixed(100), {1, 50, kInf, {}}, {1, 50, kInf, {}}},
                  {0, 150, 250},
                  400,
                  {100, 150 - 100.0 / 3, 250 - 200.0 / 3}},
        WidthCase{"ShareByWeight", {{1, 0, kInf, {}}, {1, 0, kInf, {}}}, {100, 300}, 440, {110, 330}},
        WidthCase{"FixedKeepsMinWhileGrowingOpen", {TableColumn::fixed(60), {1, 80, 200, {}}}, {0, 100}, 200,
                  {60, 140}},
        WidthCase{"CappedColumnPassesRestOn", {{1, 0, 110, {}}, {1, 0, kInf, {}}}, {100, 100}, 300, {110, 190}},
        WidthCase{"AllCappedSpreadsOverEveryColumnByWidth",
                  {TableColumn::fixed(100), {1, 50, 100, {}}},
                  {0, 80},
                  400,
                  {200, 200}},
        WidthCase{"OnlyFixedColumnsSpreadByWidth", {TableColumn::fixed(100), TableColumn::fixed(300)}, {0, 0}, 800,
                  {200, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnWidthsSum, AddsUpToAvailableWidthWhenSpreading)
{
    // The bases add up to 90 + 91.5 + 77.7 + 40.2 = 299.4, below each width tried, so every pass
    // has surplus to spread. The second column has no cap and can take what the capped ones must
    // refuse.
    const std::vector<TableColumn> columns{{1, 0, 133.3, {}}, {2, 10, kInf, {}}, TableColumn::fixed(77.7),
                                           {0.5, 40, 41, {}}};
    for (double available : {400.0, 733.33, 1000.1, 5000.0}) {
        const auto widths = resolveTableColumnWidths(columns, {90, 91.5, 0, 40.2}, available);
        // The sum has to be exact to rounding error: widths rounded one by one would leave a gap
        // or an overflow at the table's edge.
        EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), available, 1e-9) << available;
        EXPECT_NEAR(widths[2], 77.7, 1e-9) << "fixed column stays while others are open";
    }
}

// The plain table most tests start from: an open column of texts and a fixed 100 px one. Rows past
// the end of texts read "x", so a test can ask for many rows without listing them.
ManagementTableParams textTable(int rows, std::vector<QString> texts = {})
{
    ManagementTableParams p;
    p.headers = {QStringLiteral("名称"), QStringLiteral("说明")};
    // Holds its own copy of the texts, as the params and the table use it after this function has
    // returned. It serves the measuring and the cells alike, so what is measured is what is shown.
    auto textOf = [texts](int row) -> std::optional<QString> {
        if (static_cast<size_t>(row) < texts.size()) {
            return texts[static_cast<size_t>(row)];
        }
        return QStringLiteral("x");
    };
    p.columns = {TableColumn::growing(10, kInf, textOf), TableColumn::fixed(100)};
    p.rowCount = rows;
    p.rowHeight = 40;
    p.cellBuilder = [textOf](int row, int column, QWidget* previous) -> QWidget* {
        return TableValue::reuse(previous, column == 0 ? textOf(row).value_or(QString()) : QStringLiteral("-"));
    };
    return p;
}

TEST(ManagementTableMeasure, NaturalWidthFollowsLongestLineOfFirst200Rows)
{
    ManagementTable table;
    // In whole pixels, as the cells lay their texts out.
    const double header = std::ceil(ManagementTable::textWidth(table.font(), QStringLiteral("名称"))) + 20;
    const double wide = std::ceil(ManagementTable::textWidth(table.font(), QStringLiteral("a much longer line of text")));
    const double shortLine = std::ceil(ManagementTable::textWidth(table.font(), QStringLiteral("short")));

    struct Case {
        const char* name;
        std::vector<QString> texts;
        bool sortable;
        double expected;
    };
    // Index 200 is the 201st row, the first one past the rows that are measured. Its long text
    // must leave the column at the width of the header.
    std::vector<QString> late(201, QString());
    late[200] = QStringLiteral("a much longer line of text");
    const std::vector<Case> cases{
        {"header only", {QString(), QString(), QString()}, false, header + 1},
        {"two lines widen by the longer", {QStringLiteral("short\na much longer line of text")}, false,
         std::max(header, wide + 20) + 1},
        {"row 201 never widens", late, false, header + 1},
        {"sortable header adds 20", {QString()}, true, header + 20 + 1},
        {"short text", {QStringLiteral("short")}, false, std::max(header, shortLine + 20) + 1},
    };
    // One table runs through all cases, so each sync must also replace what the one before had
    // measured; the last case is narrower than the second.
    for (const Case& c : cases) {
        ManagementTableParams p = textTable(static_cast<int>(c.texts.size()), c.texts);
        if (c.sortable) {
            p.sortableColumns = {0};
        }
        table.sync(p);
        const auto natural = table.measure();
        ASSERT_EQ(natural.size(), 2u) << c.name;
        EXPECT_NEAR(natural[0], c.expected, 1e-6) << c.name;
        EXPECT_EQ(natural[1], 0) << c.name << ": fixed columns are not measured";
    }
}

TEST(ManagementTableLayout, EmptyFixedTableIsHeaderHighAndNumberingStartsAtIndexStart)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* table = new ManagementTable(textTable(0));
    layout->addWidget(table);
    // The stretch takes the spare height of the 500 px page, so the table stands at the height it
    // asks for.
    layout->addStretch();
    page.resize(600, 500);
    page.show();
    EXPECT_EQ(table->height(), 42 + 2);

    // The numbers count from indexStart, so a later page of a list can go on where the last one
    // ended: row 0 shows 21. The height becomes 42 + 200 + 2 = 244.
    ManagementTableParams p = textTable(5);
    p.showIndex = true;
    p.indexStart = 21;
    table->sync(p);
    // The layout answers a changed size hint through a posted event, so the new height is there
    // only after a turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(table->height(), 42 + 5 * 40 + 2);
    // In cellWidget() the numbering column is -1 and data columns keep their indices. In measure()
    // and columnWidths() it comes first instead, at index 0, and moves the data columns up by one.
    auto* number = qobject_cast<QLabel*>(table->cellWidget(0, -1));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(), QStringLiteral("21"));
    EXPECT_EQ(table->measure()[0], 0) << "the numbering column is never measured";
    EXPECT_EQ(table->columnWidths()[0], 60);
    // The widths fill the table inside its border, 1 px on the left and 1 px on the right, with
    // the numbering column counted in.
    EXPECT_NEAR(std::accumulate(table->columnWidths().begin(), table->columnWidths().end(), 0.0), table->width() - 2, 1e-6);
}

TEST(ManagementTableLayout, WideColumnsScrollSidewaysWithPermanentThumb)
{
    ManagementTable table;
    ManagementTableParams p = textTable(3);
    // Fixed columns cannot give way, so 800 px of them in the 498 px inside the border must
    // scroll.
    p.columns = {TableColumn::fixed(400), TableColumn::fixed(400)};
    table.sync(p);
    table.resize(500, 300);
    table.show();
    EXPECT_EQ(table.body()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    table.body()->horizontalScrollBar()->setValue(100);
    EXPECT_EQ(table.header()->x(), -100) << "the header follows the body sideways";

    table.resize(802, 300);  // exactly fits inside the 1-pixel border
    EXPECT_EQ(table.body()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Two wide columns, then a row's state and its action button.
ManagementTableParams actionTable(int rows, int* pressed)
{
    // The columns need 300 + 300 + 100 + 120 = 820 px. The caller's pressed must outlive the
    // table, because the buttons keep the pointer; the tests declare it before the table for that
    // reason.
    ManagementTableParams p;
    p.headers = {QStringLiteral("名称"), QStringLiteral("说明"), QStringLiteral("状态"), QStringLiteral("操作")};
    p.columns = {TableColumn::fixed(300), TableColumn::fixed(300), TableColumn::fixed(100), TableColumn::fixed(120)};
    p.rowCount = rows;
    p.rowHeight = 40;
    p.cellBuilder = [pressed](int row, int column, QWidget* previous) -> QWidget* {
        if (column < 3) {
            return TableValue::reuse(previous, QStringLiteral("r%1c%2").arg(row).arg(column));
        }
        auto* button = qobject_cast<QPushButton*>(previous);
        if (button == nullptr) {
            button = new QPushButton(QStringLiteral("编辑"));
            button->setObjectName(QStringLiteral("edit-%1").arg(row));
            // Connected once, when the button is made, with the row it had then. Connecting a
            // reused button again would add a second handler for each sync.
            QObject::connect(button, &QPushButton::clicked, [pressed, row] { *pressed = row; });
        }
        return button;
    };
    return p;
}

// A widget's place in the table's own coordinates, whatever scrolled containers lie between. The
// widget must be inside the table, as mapTo() requires.
QRect inTable(const QWidget* widget, const ManagementTable& table)
{
    return QRect(widget->mapTo(&table, QPoint(0, 0)), widget->size());
}

TEST(ManagementTablePinning, StateAndActionColumnsStayInViewWhileTheOthersScrollUnderThem)
{
    int pressed = -1;
    ManagementTable table;
    table.sync(actionTable(3, &pressed));
    table.resize(500, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    // The params leave pinnedColumns alone, so this is what the table holds by default when its
    // columns do not fit.
    EXPECT_EQ(table.firstPinnedColumn(), 2) << "状态 and 操作 are held";
    EXPECT_EQ(table.columnWidths(), (std::vector<double>{300, 300, 100, 120})) << "widths stay as given";

    QScrollBar* bar = table.body()->horizontalScrollBar();
    // The table without its border on the left and right, where a held column may not reach.
    const QRect visible = table.rect().adjusted(1, 0, -1, 0);
    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        const QRect state = inTable(table.headerCell(2), table);
        const QRect actions = inTable(table.headerCell(3), table);
        EXPECT_TRUE(visible.contains(state) && visible.contains(actions)) << "scrolled to " << value;
        EXPECT_LT(state.right(), actions.left()) << "the held columns keep their order";
        QWidget* edit = table.cellWidget(0, 3);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(visible.contains(inTable(edit, table))) << "row action at " << value;
        // Set back before each click, so a press from an earlier scroll position cannot pass for
        // this one.
        pressed = -1;
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        EXPECT_EQ(pressed, 0) << "the held action takes the click at " << value;
    }
    // Scrolled to the end, every column sits where it would without holding:
    // 1 px of border, the columns before it, the cell's inset, less the scroll.
    EXPECT_EQ(inTable(table.headerCell(3), table).left(), 1 + 700 + 10 - bar->maximum());
    EXPECT_EQ(inTable(table.headerCell(0), table).left(), 1 + 10 - bar->maximum());

    // A table wide enough for its columns holds nothing.
    table.resize(900, 300);
    // An index equal to the number of columns means that none is held. Here 898 px inside the
    // border are enough for the 820 of the columns.
    EXPECT_EQ(table.firstPinnedColumn(), 4);
    EXPECT_EQ(table.body()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(ManagementTablePinning, ScreensChooseTheHeldColumnsOrNone)
{
    int pressed = -1;
    ManagementTable table;
    ManagementTableParams p = actionTable(1, &pressed);
    // The number counts from the right: 1 holds 操作 alone, so the first held column is 3, and 0
    // gives 4, past the last.
    p.pinnedColumns = 1;
    table.sync(p);
    table.resize(500, 300);
    table.show();
    EXPECT_EQ(table.firstPinnedColumn(), 3);
    p.pinnedColumns = 0;
    table.sync(p);
    EXPECT_EQ(table.firstPinnedColumn(), 4);
    // With nothing held and the bar at its start, the cell lies at 1 + 700 + 10 = 711, beyond the
    // 500 px of the table.
    EXPECT_GT(inTable(table.headerCell(3), table).left(), table.width()) << "unheld, the actions scroll out of view";
}

TEST(ManagementTableLayout, LongTextNeverWidensItsColumnPastTheTable)
{
    ManagementTable table;
    // Far wider than the table. The open column may shrink down to its minimum of 10, so it gives
    // way to 498 px beside the fixed 100, and the text is cut inside it.
    const QString description = QString(255, QChar(0x8bf4));  // 255 × 说
    table.sync(textTable(2, {QStringLiteral("短"), description}));
    table.resize(600, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const auto& widths = table.columnWidths();
    EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), 598, 0.5) << "the columns fill the table";
    EXPECT_EQ(table.body()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    auto* cell = qobject_cast<TableValue*>(table.cellWidget(1, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->valueLine()->isElided());
    // What the cell cuts stays readable in full in its tooltip.
    EXPECT_EQ(cell->valueLine()->toolTip(), description);
}

TEST(ManagementTableSort, HeaderTapsCycleThroughThreeStates)
{
    // One step of the cycle: descending, ascending, then the default order. The expected value is
    // what onSort receives: false for descending, true for ascending, and nothing for the default
    // order.
    struct Case {
        const char* name;
        std::optional<int> sortColumn;
        bool ascending;
        std::optional<bool> expected;
        const char* tooltip;
        const char* value;
    };
    const std::vector<Case> cases{
        {"unsorted asks descending", std::nullopt, true, false, "点击按名称降序排列", "默认排序"},
        {"other column sorted", 1, true, false, "点击按名称降序排列", "默认排序"},
        {"descending asks ascending", 0, false, true, "点击按名称升序排列", "降序"},
        {"ascending asks default", 0, true, std::nullopt, "点击恢复默认排序", "升序"},
    };
    ManagementTable table;
    table.resize(600, 300);
    table.show();
    for (const Case& c : cases) {
        std::vector<std::pair<int, std::optional<bool>>> calls;
        ManagementTableParams p = textTable(2);
        p.sortableColumns = {0};
        p.sortColumnIndex = c.sortColumn;
        p.sortAscending = c.ascending;
        // Refers to this pass's calls. The sync that follows replaces the handler of the pass
        // before, whose list is already gone, and so has to come before the click.
        p.onSort = [&calls](int column, std::optional<bool> ascending) { calls.emplace_back(column, ascending); };
        table.sync(p);
        auto* sort = table.findChild<QAbstractButton*>(QStringLiteral("table-sort-0"));
        ASSERT_NE(sort, nullptr) << c.name;
        EXPECT_EQ(sort->toolTip(), QString::fromUtf8(c.tooltip)) << c.name;
        EXPECT_EQ(sort->accessibleDescription(), QString::fromUtf8(c.value)) << c.name;
        QTest::mouseClick(sort, Qt::LeftButton);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].first, 0) << c.name;
        EXPECT_EQ(calls[0].second, c.expected) << c.name;
        // Column 1 is not in sortableColumns, so it gets no control.
        EXPECT_EQ(table.findChild<QAbstractButton*>(QStringLiteral("table-sort-1")), nullptr);
    }
}

TEST(ManagementTableSort, BuiltHeaderReplacesSortControl)
{
    ManagementTable table;
    ManagementTableParams p = textTable(2);
    p.sortableColumns = {0, 1};
    p.onSort = [](int, std::optional<bool>) {};
    // Returning null leaves a column to the table. So column 0 gets the label in place of its sort
    // control, and column 1 keeps its own, though both are sortable.
    p.headerBuilder = [](int column, QWidget* previous) -> QWidget* {
        if (column != 0) {
            return nullptr;
        }
        return previous != nullptr ? previous : new QLabel(QStringLiteral("自定义"));
    };
    table.sync(p);
    EXPECT_EQ(table.findChild<QWidget*>(QStringLiteral("table-sort-0")), nullptr);
    EXPECT_NE(table.findChild<QWidget*>(QStringLiteral("table-sort-1")), nullptr);
    QWidget* custom = table.header()->findChildren<QLabel*>().value(0);
    table.sync(p);
    EXPECT_EQ(table.header()->findChildren<QLabel*>().value(0), custom) << "a built header is reused";
}

TEST(ManagementTableRows, SyncReusesRowWidgetsByKeySoFocusSurvives)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* table = new ManagementTable;
    layout->addWidget(table);
    page.resize(600, 400);
    page.show();
    QList<QString> keys{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // The callbacks refer to keys itself, not to a copy: after keys changes they answer for the
    // new order, and the sync that follows tells the table about it.
    auto params = [&keys] {
        ManagementTableParams p;
        p.headers = {QStringLiteral("名称")};
        p.columns = {TableColumn::growing(100)};
        p.rowCount = static_cast<int>(keys.size());
        p.rowHeight = 40;
        p.rowKey = [&keys](int row) { return keys[row]; };
        p.cellBuilder = [&keys](int row, int, QWidget* previous) -> QWidget* {
            auto* edit = qobject_cast<QLineEdit*>(previous);
            if (edit == nullptr) {
                edit = new QLineEdit;
            }
            // Only the placeholder is written on reuse. Setting the text here would wipe what the
            // user has typed.
            edit->setPlaceholderText(keys[row]);
            return edit;
        };
        return p;
    };
    table->sync(params());
    auto* editB = qobject_cast<QLineEdit*>(table->cellWidget(1, 0));
    ASSERT_NE(editB, nullptr);
    // Focus and typed text are state that lives in the widget alone, so they show whether the sync
    // moved this very widget or built another.
    editB->setFocus();
    QTest::keyClicks(editB, QStringLiteral("typed"));

    keys = {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
    table->sync(params());
    EXPECT_EQ(table->cellWidget(0, 0), editB) << "row b moved to index 0 with its widget";
    // Asked of the page and not of the application, so the answer does not depend on the window
    // being active.
    EXPECT_EQ(page.focusWidget(), editB);
    EXPECT_EQ(editB->text(), QStringLiteral("typed"));
    // The moved row must also take its new place: b was second and now starts at the top of the
    // body.
    EXPECT_EQ(table->rowWidget(0)->y(), 0);
}

// A re-sync repaints only what it changes: what the window shows afterwards
// is what a fresh paint of it would show, for new texts, reordered and
// removed rows, and a row that turns disabled (its tint is the canvas's).
TEST(ManagementTableRows, AResyncLeavesOnScreenWhatAFreshPaintShows)
{
    for (const bool growing : {false, true}) {
        SCOPED_TRACE(growing ? "growing rows" : "fixed rows");
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* table = new ManagementTable;
        layout->addWidget(table);
        page.resize(500, 320);
        QList<QString> keys{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        QString disabled;
        QString suffix;
        // Everything is captured by reference, so each call describes the keys, the disabled row
        // and the suffix as they are at that moment.
        auto params = [&] {
            ManagementTableParams p;
            p.headers = {QStringLiteral("名称"), QStringLiteral("说明")};
            p.columns = {TableColumn::growing(100), TableColumn::growing(100)};
            p.rowCount = static_cast<int>(keys.size());
            p.rowHeight = 40;
            p.autoRowHeight = growing;
            p.rowKey = [&keys](int row) { return keys[row]; };
            p.rowDisabled = [&](int row) { return keys[row] == disabled; };
            p.cellBuilder = [&](int row, int column, QWidget* previous) -> QWidget* {
                return TableValue::reuse(previous, keys[row] + QString::number(column) + suffix);
            };
            return p;
        };
        table->sync(params());
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(20);

        // Reads the pixels really on the screen. A part the table forgot to repaint still shows
        // its old content here, while grab() below draws the page anew.
        const auto shown = [&page] {
            QCoreApplication::processEvents();  // what is pending is painted, nothing more
            return page.screen()->grabWindow(page.winId()).toImage();
        };
        const auto fresh = [&page] { return page.grab().toImage().convertToFormat(QImage::Format_RGB32); };

        // One sync with every kind of change: d goes, the others swap places, a turns disabled and
        // all texts get longer.
        keys = {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")};
        disabled = QStringLiteral("a");
        suffix = QStringLiteral("新");
        table->sync(params());
        QTest::qWait(20);
        QImage onScreen = shown().convertToFormat(QImage::Format_RGB32);
        // Both pictures are brought to one format and one pixel ratio, so that the comparison
        // turns on their pixels.
        onScreen.setDevicePixelRatio(1);
        QImage painted = fresh();
        painted.setDevicePixelRatio(1);
        EXPECT_EQ(onScreen, painted);

        // The way back matters as well: the tint lies on the canvas around the cells, so it needs
        // a repaint of its own when the row is enabled again.
        disabled.clear();
        table->sync(params());
        QTest::qWait(20);
        onScreen = shown().convertToFormat(QImage::Format_RGB32);
        onScreen.setDevicePixelRatio(1);
        painted = fresh();
        painted.setDevicePixelRatio(1);
        EXPECT_EQ(onScreen, painted) << "the tint goes with the disabled look";
    }
}

// A builder that shows or hides its cells by a right: a new cell never becomes
// a window of its own, a hidden one stays hidden once placed, and a reused one
// follows the right both ways.
TEST(ManagementTableRows, CellsShownOrHiddenByTheirBuilderNeverBecomeWindows)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* table = new ManagementTable;
    layout->addWidget(table);
    page.resize(600, 400);
    page.show();
    bool allowed = true;
    auto params = [&allowed] {
        ManagementTableParams p;
        p.headers = {QStringLiteral("操作")};
        p.columns = {TableColumn::growing(100)};
        p.rowCount = 2;
        p.rowHeight = 40;
        p.rowKey = [](int row) { return QString::number(row); };
        p.cellBuilder = [&allowed](int, int, QWidget* previous) -> QWidget* {
            QWidget* cell = previous != nullptr ? previous : new QPushButton(QStringLiteral("编辑"));
            // A new cell has no parent yet, and showing a widget without a parent opens it as a
            // window. The wish is therefore given through this call and takes effect once the cell
            // is in its row.
            setVisibleWhenPlaced(cell, allowed);
            return cell;
        };
        return p;
    };
    // Counts visible top-level widgets except the page. The tests compare it with the count
    // before, as other windows of the process may be open.
    const auto windows = [&page] {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            count += w != &page && w->isVisible() ? 1 : 0;
        }
        return count;
    };
    const int before = windows();
    table->sync(params());
    EXPECT_EQ(windows(), before) << "no cell was shown before it had its row";
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(table->cellWidget(row, 0)->isVisible());
    }

    allowed = false;
    table->sync(params());
    EXPECT_FALSE(table->cellWidget(0, 0)->isVisible()) << "a reused cell hides";
    allowed = true;
    table->sync(params());
    EXPECT_TRUE(table->cellWidget(0, 0)->isVisible()) << "and shows again";

    // Rows built hidden from the start: placed, yet hidden.
    auto* fresh = new ManagementTable;
    // Placed and shown before its first sync, so its rows are built straight into a visible
    // window.
    layout->addWidget(fresh);
    fresh->show();
    allowed = false;
    fresh->sync(params());
    EXPECT_EQ(windows(), before);
    ASSERT_NE(fresh->cellWidget(1, 0), nullptr);
    EXPECT_FALSE(fresh->cellWidget(1, 0)->isVisible());
    // The hidden cell does belong to the page: it is hidden by the builder's wish, not left behind
    // without a parent.
    EXPECT_EQ(fresh->cellWidget(1, 0)->window(), &page);
    allowed = true;
    fresh->sync(params());
    EXPECT_TRUE(fresh->cellWidget(1, 0)->isVisible());
}

TEST(ManagementTableRows, FixedModeBuildsOnlyRowsNearTheViewport)
{
    ManagementTable table;
    int built = 0;
    ManagementTableParams p = textTable(1000);
    // Counts calls, one for each cell, also when a widget is reused.
    p.cellBuilder = [&built](int row, int, QWidget* previous) -> QWidget* {
        ++built;
        return TableValue::reuse(previous, QString::number(row));
    };
    table.sync(p);
    table.resize(600, 42 + 2 + 400);
    table.show();
    // The 400 px of view hold ten rows of 40. The bound allows for 30 rows of two cells, which
    // leaves room for a margin around the view and is still far from 2000.
    EXPECT_LT(built, 2 * 30);
    // The body is as high as all 1000 rows, built or not, so the scroll bar covers the whole list.
    EXPECT_EQ(table.body()->widget()->height(), 40 * 1000);
    // At 20000 px row 500 is at the top and row 505 in view. Row 0 is far away by then, and its
    // widgets are gone: cellWidget() gives null for a row that is not built.
    table.body()->verticalScrollBar()->setValue(40 * 500);
    ASSERT_NE(table.cellWidget(505, 0), nullptr);
    EXPECT_EQ(qobject_cast<TableValue*>(table.cellWidget(505, 0))->valueLine()->fullText(), QStringLiteral("505"));
    EXPECT_EQ(table.cellWidget(0, 0), nullptr);
}

TEST(ManagementTableRows, AutoRowHeightGrowsWithContent)
{
    ManagementTable table;
    ManagementTableParams p = textTable(3);
    p.autoRowHeight = true;
    p.alignment = Qt::AlignTop | Qt::AlignLeft;
    p.cellBuilder = [](int row, int column, QWidget* previous) -> QWidget* {
        if (row == 1 && column == 1) {
            auto* tall = previous != nullptr ? previous : new QWidget;
            // A fixed height, which the row has to respect; the cells of the other rows fit into
            // the 40 px minimum.
            tall->setFixedHeight(90);
            return tall;
        }
        return TableValue::reuse(previous, QStringLiteral("v"));
    };
    table.sync(p);
    table.resize(600, 400);
    table.show();
    EXPECT_EQ(table.rowRect(0).height(), 40);
    // The tallest cell decides: 90 px and one more for the row, 91. Row 2 then starts at 40 + 91 =
    // 131.
    EXPECT_EQ(table.rowRect(1).height(), 91);
    EXPECT_EQ(table.rowRect(2).top(), 40 + 91);
    EXPECT_EQ(table.cellWidget(1, 0)->y(), 0) << "top alignment";
}

TEST(ManagementTableRows, GrowingRowsFarBelowTheViewShowWhenScrolledTo)
{
    // All rows exist, as their heights come from their cells, but only those
    // near the view are shown; scrolling shows the others in time, placed
    // and filled, and a sync keeps them in place by key.
    ManagementTable table;
    ManagementTableParams p = textTable(300);
    p.autoRowHeight = true;
    p.rowKey = [](int row) { return QStringLiteral("k%1").arg(row); };
    p.cellBuilder = [](int row, int, QWidget* previous) -> QWidget* {
        // Every odd row has a second line, so heights need not be equal and a row's place cannot
        // be had by multiplying.
        return TableValue::reuse(previous, QStringLiteral("行 %1").arg(row), row % 2 ? std::optional(QStringLiteral("次")) : std::nullopt);
    };
    table.sync(p);
    table.resize(600, 42 + 2 + 400);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    ASSERT_NE(table.rowWidget(0), nullptr);
    ASSERT_NE(table.rowWidget(299), nullptr);
    EXPECT_TRUE(table.rowWidget(0)->isVisible());
    EXPECT_FALSE(table.rowWidget(299)->isVisible());
    // Taken while its row is still hidden, to check later that scrolling shows this widget and
    // does not replace it.
    QWidget* far = table.cellWidget(250, 0);
    QScrollBar* bar = table.body()->verticalScrollBar();
    // Scrolled a step at a time, as a wheel would, every row in view is shown.
    while (bar->value() < table.rowRect(250).top()) {
        // Steps of 120 px are shorter than the 400 px view, so each row on the way comes into view
        // and is checked there. The target is asked for again on every turn.
        bar->setValue(bar->value() + 120);
        const int top = bar->value();
        for (int row = 0; row < 300; ++row) {
            const QRect area = table.rowRect(row);
            // QRect::bottom() is the last pixel inside: a row of 40 px at 0 ends at 39 and is out
            // of view once the scroll value is 40.
            if (area.bottom() >= top && area.top() < top + 400) {
                ASSERT_TRUE(table.rowWidget(row)->isVisible()) << "row " << row << " at " << top;
            }
        }
    }
    EXPECT_TRUE(far->isVisible());
    EXPECT_GT(far->width(), 100) << "placed in its column";
    EXPECT_EQ(qobject_cast<TableValue*>(far)->valueLine()->fullText(), QStringLiteral("行 250"));
    table.sync(p);
    EXPECT_EQ(table.cellWidget(250, 0), far);
    EXPECT_TRUE(far->isVisible());
}

TEST(ManagementTableRows, RowsOutOfSightShowTheTextsOfTheLastSyncOnceShown)
{
    // Rows re-synced while out of sight, far below the view or with the
    // whole table hidden as on another page, show their new texts once
    // shown: whole, or cut under a tooltip where the column is too narrow.
    auto params = [](const QString& name, const QString& note) {
        ManagementTableParams p = textTable(300);
        p.autoRowHeight = true;
        p.cellBuilder = [name, note](int row, int column, QWidget* previous) -> QWidget* {
            return TableValue::reuse(previous, column == 0 ? name.arg(row) : note);
        };
        return p;
    };
    auto lines = [](const ManagementTable& table, int row) {
        return std::pair{qobject_cast<TableValue*>(table.cellWidget(row, 0))->valueLine(),
                         qobject_cast<TableValue*>(table.cellWidget(row, 1))->valueLine()};
    };
    const QString longNote = QStringLiteral("一段放不下一百像素宽的列的很长的说明文字");
    QWidget window;
    window.resize(600, 42 + 2 + 400);
    auto* table = new ManagementTable(params(QStringLiteral("行 %1"), QStringLiteral("-")), &window);
    table->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Makes sure that row 250 is out of sight, or the sync below would prove nothing about hidden
    // rows.
    ASSERT_FALSE(table->rowWidget(250)->isVisible());

    table->sync(params(QStringLiteral("新的行 %1"), longNote));
    // Scrolling shows the row, and the lines must be right at once: no events are processed
    // between this and the checks.
    table->body()->verticalScrollBar()->setValue(table->rowRect(250).top());
    ASSERT_TRUE(table->rowWidget(250)->isVisible());
    auto [name, note] = lines(*table, 250);
    EXPECT_EQ(name->text(), QStringLiteral("新的行 250"));
    EXPECT_FALSE(name->isElided());
    // The note's column is 100 px wide, inset included, so the long text is cut and moves to the
    // tooltip.
    EXPECT_TRUE(note->isElided());
    EXPECT_TRUE(note->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(note->toolTip(), longNote);

    table->hide();
    table->sync(params(QStringLiteral("第三次 %1"), QStringLiteral("短")));
    table->show();
    std::tie(name, note) = lines(*table, 250);
    EXPECT_EQ(name->text(), QStringLiteral("第三次 250"));
    EXPECT_EQ(note->text(), QStringLiteral("短"));
    EXPECT_FALSE(note->isElided());
    // The tooltip has to go with the cut; one kept from the earlier sync would show a text the
    // cell no longer has.
    EXPECT_TRUE(note->toolTip().isEmpty());
}

TEST(ManagementTableRows, SlicedGrowingRowsBuildTheViewFirstAndEndAsIfBuiltAtOnce)
{
    // Rows of three heights; with sliced building the first frame has only
    // the rows near the view, scrolling far builds what it reaches, and once
    // the later turns are done every row stands where building all at once puts it.
    auto params = [](bool sliced, int* built) {
        ManagementTableParams p = textTable(300);
        p.autoRowHeight = true;
        p.buildInSlices = sliced;
        p.rowKey = [](int row) { return QStringLiteral("k%1").arg(row); };
        p.cellBuilder = [built](int row, int column, QWidget* previous) -> QWidget* {
            if (column == 1) {
                ++*built;
                auto* tall = previous != nullptr ? previous : new QWidget;
                tall->setFixedHeight(row % 3 == 0 ? 90 : row % 3 == 1 ? 20 : 55);
                return tall;
            }
            return TableValue::reuse(previous, QStringLiteral("行 %1").arg(row));
        };
        return p;
    };
    int builtAtOnce = 0;
    // The reference, built in one go; the sliced table must end with the same row rectangles.
    ManagementTable whole(params(false, &builtAtOnce));
    whole.resize(600, 42 + 2 + 400);
    whole.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&whole));

    int built = 0;
    ManagementTable table(params(true, &built));
    table.resize(600, 42 + 2 + 400);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_LT(built, 60) << "only rows near the view before the first frame";
    ASSERT_NE(table.rowWidget(0), nullptr);
    EXPECT_TRUE(table.rowWidget(0)->isVisible());
    EXPECT_GT(table.pendingRows(), 0);

    QScrollBar* bar = table.body()->verticalScrollBar();
    // Jumps over rows that are not built yet, so their place rests on heights still unknown. The
    // row reached is therefore looked up by position afterwards and not worked out beforehand.
    bar->setValue(bar->maximum() * 9 / 10);
    int reached = -1;
    for (int row = 0; row < 300 && reached < 0; ++row) {
        if (table.rowRect(row).contains(QPoint(5, bar->value() + 10))) {
            reached = row;
        }
    }
    ASSERT_GT(reached, 200);
    ASSERT_NE(table.rowWidget(reached), nullptr) << "scrolling builds the rows it reaches";
    EXPECT_TRUE(table.rowWidget(reached)->isVisible());

    ASSERT_TRUE(QTest::qWaitFor([&table] { return table.pendingRows() == 0; }, 5000));
    // Exactly one build per row: those fetched early by the scroll are not built again when the
    // slices come to them.
    EXPECT_EQ(built, 300);
    for (int row = 0; row < 300; ++row) {
        ASSERT_EQ(table.rowRect(row), whole.rowRect(row)) << "row " << row;
    }
    QWidget* kept = table.cellWidget(250, 1);
    table.sync(params(true, &built));
    // Checked before the slices have run again: the last row must be in its final place right
    // after the sync, without falling back to provisional heights.
    EXPECT_EQ(table.rowRect(299), whole.rowRect(299));
    ASSERT_TRUE(QTest::qWaitFor([&table] { return table.pendingRows() == 0; }, 5000));
    EXPECT_EQ(table.cellWidget(250, 1), kept) << "a re-sync keeps each row's widgets by key";
}

// Growing rows keyed "k<n>", of three heights that go with the key, whose
// first cell shows the key; built in slices, slow enough that a page takes several.
ManagementTableParams keyedGrowingRows(const QStringList& keys, bool sliced)
{
    // Makes the same rows for both ways of building, so a sliced table can be compared with one
    // built at once. The lambdas own their copy of keys, and the caller may change its list
    // between syncs.
    ManagementTableParams p = textTable(static_cast<int>(keys.size()));
    p.autoRowHeight = true;
    p.buildInSlices = sliced;
    p.rowKey = [keys](int row) { return keys.at(row); };
    p.cellBuilder = [keys, sliced](int row, int column, QWidget* previous) -> QWidget* {
        if (column == 1) {
            auto* tall = previous != nullptr ? previous : new QWidget;
            // The number after the "k" sets the height, so a row takes it along when the order
            // changes: k300 gets 90, k301 gets 20 and k302 gets 55. A height left at its old index
            // would show in the comparison.
            const int n = keys.at(row).mid(1).toInt();
            tall->setFixedHeight(n % 3 == 0 ? 90 : n % 3 == 1 ? 20 : 55);
            return tall;
        }
        if (sliced) {
            // 30 µs a row make at least 27 ms for 900 rows. Without the delay the building could
            // end in one turn and the tests would never meet a half-built table.
            QThread::usleep(30);
        }
        return TableValue::reuse(previous, keys.at(row));
    };
    return p;
}

// The end is left out: keysOf(600, 900) gives the 300 keys k600 to k899.
QStringList keysOf(int from, int to)
{
    QStringList keys;
    for (int n = from; n < to; ++n) {
        keys << QStringLiteral("k%1").arg(n);
    }
    return keys;
}

// Row by row, the same place, content and (where shown) cells as a table
// built in one go, every row in view shown, and no row widget left over.
void expectLaidOutAsAtOnce(const ManagementTable& table, const ManagementTable& whole, const QStringList& keys)
{
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_EQ(table.pendingRows(), 0);
    const int top = table.body()->verticalScrollBar()->value();
    ASSERT_EQ(top, whole.body()->verticalScrollBar()->value());
    for (int row = 0; row < keys.size(); ++row) {
        ASSERT_EQ(table.rowRect(row), whole.rowRect(row)) << "row " << row;
        QWidget* built = table.rowWidget(row);
        ASSERT_NE(built, nullptr) << "row " << row;
        EXPECT_EQ(built->geometry(), whole.rowWidget(row)->geometry()) << "row " << row;
        // 400 is the height of the view in both tables: 444 less the header and the border.
        if (built->geometry().intersects(QRect(0, top, built->width(), 400))) {
            EXPECT_TRUE(built->isVisible()) << "row " << row;
        }
        for (int column : {0, 1}) {
            if (built->isVisible() && whole.rowWidget(row)->isVisible()) { // rows out of sight place cells when shown
                EXPECT_EQ(table.cellWidget(row, column)->geometry(), whole.cellWidget(row, column)->geometry())
                    << "row " << row << " column " << column;
            }
        }
        EXPECT_EQ(qobject_cast<TableValue*>(table.cellWidget(row, 0))->valueLine()->fullText(), keys.at(row));
    }
    EXPECT_EQ(table.body()->widget()->height(), whole.body()->widget()->height());
    // The body's direct children are the row widgets, so their number must equal the number of
    // keys. Rows dropped by a sync but never removed would raise it.
    EXPECT_EQ(table.body()->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
              keys.size());
}

TEST(ManagementTableRows, RowsBuiltInSlicesEndWhereBuildingAtOnceLeavesThemThroughScrollsAndResyncs)
{
    // Enough rows for several slices; between the turns the view is
    // scrolled, and a re-sync drops and reorders rows while slices go on.
    QWidget window;
    window.resize(1300, 460);
    auto* whole = new ManagementTable(&window);
    auto* table = new ManagementTable(&window);
    whole->setGeometry(0, 0, 600, 444);
    table->setGeometry(650, 0, 600, 444);
    QStringList keys = keysOf(0, 900);
    whole->sync(keyedGrowingRows(keys, false));
    table->sync(keyedGrowingRows(keys, true));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Runs the event loop one turn at a time and looks in between, so a test can stop in the
    // middle of the building. The limit of 2000 turns ends the wait if the condition never comes
    // true.
    auto turnUntil = [](auto done) {
        for (int turn = 0; turn < 2000 && !done(); ++turn) {
            QCoreApplication::processEvents();
        }
    };
    turnUntil([table] { return table->pendingRows() == 0; });
    expectLaidOutAsAtOnce(*table, *whole, keys);

    // Scrolled half way; re-synced without the rows k300..k599 and with k600.. first.
    for (ManagementTable* t : {whole, table}) {
        t->body()->verticalScrollBar()->setValue(t->rowRect(450).top());
    }
    // 600 rows remain. k600 to k899 move from the end to the start, so every row that is kept
    // changes its index.
    keys = keysOf(600, 900) + keysOf(0, 300);
    whole->sync(keyedGrowingRows(keys, false));
    table->sync(keyedGrowingRows(keys, true));
    // A re-sync goes in slices too, even for rows that had been built before. The count is taken
    // before the first turn and serves to notice the first slice.
    const int pending = table->pendingRows();
    ASSERT_GT(pending, 0);
    // Stops after the first slice that makes progress, so the scroll below happens with rows still
    // pending.
    turnUntil([table, pending] { return table->pendingRows() < pending; });
    ASSERT_GT(table->pendingRows(), 0) << "still building in slices";
    // Scrolling while slices go on builds the rows scrolled to.
    QScrollBar* bar = table->body()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int last = static_cast<int>(keys.size()) - 1;
    ASSERT_NE(table->rowWidget(last), nullptr);
    EXPECT_TRUE(table->rowWidget(last)->isVisible());
    EXPECT_EQ(qobject_cast<TableValue*>(table->cellWidget(last, 0))->valueLine()->fullText(), keys.at(last));

    // Back to one order in the middle of building, scrolled near the top.
    keys = keysOf(0, 300) + keysOf(600, 900);
    whole->sync(keyedGrowingRows(keys, false));
    table->sync(keyedGrowingRows(keys, true));
    // A few turns only, to get into the building without finishing it.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
    for (ManagementTable* t : {whole, table}) {
        // Each table is asked for its own row 100, since the two may still disagree about where it
        // is. Once all heights are known, both must have arrived at the same scroll value.
        t->body()->verticalScrollBar()->setValue(t->rowRect(100).top());
    }
    turnUntil([table] { return table->pendingRows() == 0; });
    // What is in view stayed where it was while the rows above it took their heights.
    EXPECT_EQ(table->body()->verticalScrollBar()->value(), whole->body()->verticalScrollBar()->value());
    expectLaidOutAsAtOnce(*table, *whole, keys);
}

TEST(ManagementTableRows, GrowingRowsSharingAKeyEachTakeTheirOwnHeight)
{
    // Keys "k0 k1 k1 k3": the second k1 gets widgets of its own, and its own
    // height, built at once or in slices alike.
    const QStringList keys{QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k1"), QStringLiteral("k3")};
    for (const bool sliced : {false, true}) {
        ManagementTableParams p = keyedGrowingRows(keys, sliced);
        // Heights by row and not by key here, so the two rows with the key k1 differ. Were they to
        // share widgets or a remembered height, row 2 could not be 91 px high while row 1 stays at
        // 40.
        p.cellBuilder = [](int row, int column, QWidget* previous) -> QWidget* {
            if (column == 1) {
                auto* tall = previous != nullptr ? previous : new QWidget;
                tall->setFixedHeight(row == 2 ? 90 : 20);
                return tall;
            }
            return TableValue::reuse(previous, QString::number(row));
        };
        ManagementTable table(p);
        table.resize(600, 42 + 2 + 400);
        table.show();
        EXPECT_EQ(table.rowRect(2).height(), 91) << "sliced " << sliced;
        EXPECT_EQ(table.rowRect(3).top(), 40 + 40 + 91) << "sliced " << sliced;
    }
}

TEST(ManagementTableRows, SlicedRowsInViewAreShownInTheFirstFrameAfterTheTableIsSized)
{
    // Synced while still at a child's default size, then sized and shown:
    // the first frame holds every row the view shows, the others follow.
    QWidget window;
    window.resize(700, 500);
    auto* table = new ManagementTable(&window);
    // The table cannot yet know how many rows its view will hold, so those built now may be too
    // few; the resize or the show has to add the rest.
    table->sync(keyedGrowingRows(keysOf(0, 400), true));
    table->setGeometry(0, 0, 600, 444);
    window.show(); // no turn of the event loop yet
    ASSERT_GT(table->pendingRows(), 0);
    // Goes down the rows until one starts below the 400 px view. As nothing has turned the event
    // loop, each of them must have been built by the calls above.
    for (int row = 0; table->rowRect(row).top() < 400; ++row) {
        ASSERT_NE(table->rowWidget(row), nullptr) << "row " << row;
        EXPECT_TRUE(table->rowWidget(row)->isVisible()) << "row " << row;
    }
}

TEST(ManagementTableRows, DisabledRowIsDimmedAndStillTakesClicks)
{
    ManagementTable table;
    int clicks = 0;
    ManagementTableParams p = textTable(2);
    p.rowDisabled = [](int row) { return row == 1; };
    p.cellBuilder = [&clicks](int, int, QWidget* previous) -> QWidget* {
        // Returned as it is, so the click handler stays connected once and one click counts as
        // one.
        if (previous != nullptr) {
            return previous;
        }
        auto* button = new QPushButton(QStringLiteral("编辑"));
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        return button;
    };
    table.sync(p);
    table.resize(600, 400);
    table.show();
    // The dimming is an effect on the row's widget, so the cells in it fade together and stay
    // enabled for clicks.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(table.rowWidget(1)->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.68);
    EXPECT_EQ(table.rowWidget(0)->graphicsEffect(), nullptr);
    QTest::mouseClick(table.cellWidget(1, 0), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(TableLineText, ElidesWithTooltipOnlyWhenTooWide)
{
    TableLine line(QStringLiteral("一段很长很长很长很长很长的说明文字"));
    line.resize(40, 20);
    line.show();
    EXPECT_TRUE(line.isElided());
    EXPECT_EQ(line.toolTip(), line.fullText());
    EXPECT_TRUE(line.text().endsWith(QChar(0x2026)));
    EXPECT_FALSE(line.isSelectable());

    // The size hint is that of the full text even while the line is cut, or the line could never
    // grow back to show it all.
    line.resize(line.sizeHint().width(), 20);
    EXPECT_FALSE(line.isElided());
    EXPECT_TRUE(line.toolTip().isEmpty());
    EXPECT_EQ(line.text(), line.fullText());
    EXPECT_TRUE(line.isSelectable());
    QTest::mouseMove(&line, QPoint(5, 5));
    // The flags are read after the pointer has moved over the line, so a line that takes them on
    // only then passes as well.
    EXPECT_TRUE(line.textInteractionFlags() & Qt::TextSelectableByMouse);
}

// A line shows only the text before the first break, with "…" for the rest, so 400 px of room
// change nothing. "\r\n" goes as one break, and a text that starts with a break leaves only the
// "…". The tooltip has the text with its breaks.
TEST(TableLineText, TextOfSeveralLinesIsCutHoweverWideTheCell)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("甲\n乙"), QStringLiteral("甲…")},
        {QStringLiteral("甲\r\n乙"), QStringLiteral("甲…")},
        {QStringLiteral("\n乙"), QStringLiteral("…")},
    };
    for (const auto& c : cases) {
        TableLine line(c.text);
        line.resize(400, 20);
        line.show();
        EXPECT_TRUE(line.isElided()) << c.text.toStdString();
        EXPECT_EQ(line.text(), c.shown) << c.text.toStdString();
        EXPECT_EQ(line.toolTip(), c.text) << c.text.toStdString();
        EXPECT_FALSE(line.isSelectable()) << c.text.toStdString();
        QTest::mouseMove(&line, QPoint(5, 5));
        EXPECT_EQ(line.textInteractionFlags(), Qt::NoTextInteraction) << c.text.toStdString();
    }
}

// The app's theme as it runs: a 14 px application font and a style sheet,
// which keeps a widget's own font from reaching the widgets inside it.
class ThemedTable : public ::testing::Test {
protected:
    void SetUp() override { AppTheme::install(AppTheme::of(true)); }
    // The theme is set for the whole application, so it is installed again for whatever test comes
    // next.
    void TearDown() override { AppTheme::install(AppTheme::of(true)); }

    // A window whose table is exactly as wide as its measured columns need.
    static ManagementTable* snugTable(QWidget& window, const ManagementTableParams& p)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* table = new ManagementTable(p);
        layout->addWidget(table);
        // The look comes before the measuring, as the font it brings decides how wide the texts
        // are.
        WorkspaceAppearance(true).applyTo(&window);
        window.resize(800, 400);
        window.show();
        const auto natural = table->measure();
        // The measured widths add up to what the columns need; rounding up and 2 px of border make
        // the window just wide enough. Any pixel missing in the measuring would then cut a text.
        window.resize(static_cast<int>(std::ceil(std::accumulate(natural.begin(), natural.end(), 0.0))) + 2, 400);
        QCoreApplication::processEvents();
        return table;
    }
};

TEST_F(ThemedTable, CellTextsThatFitTheirMeasuredColumnAreNotCut)
{
    ManagementTableParams p;
    p.headers = {QStringLiteral("公司名称"), QStringLiteral("工号"), QStringLiteral("备注")};
    const std::vector<QString> names{QStringLiteral("华东星辰科技有限公司"), QStringLiteral("北京云帆数据服务有限公司")};
    const std::vector<QString> numbers{QStringLiteral("A-1024"), QStringLiteral("B-77")};
    auto column = [](std::vector<QString> texts) {
        return TableColumn::growing(10, kInf, [texts](int row) -> std::optional<QString> {
            return texts[static_cast<size_t>(row)];
        });
    };
    // The third column is measured from other texts than the "-" it shows, and only the first two
    // are checked below.
    p.columns = {column(names), column(numbers), column({QStringLiteral("短"), QStringLiteral("一")})};
    p.sortableColumns = {1};
    p.onSort = [](int, std::optional<bool>) {};
    p.rowCount = 2;
    p.rowHeight = 40;
    p.cellBuilder = [&](int row, int b, QWidget* previous) -> QWidget* {
        const auto& texts = b == 0 ? names : numbers;
        return TableValue::reuse(previous, b == 2 ? QStringLiteral("-") : texts[static_cast<size_t>(row)],
                                 b == 0 ? std::optional<QString>(QStringLiteral("华东区")) : std::nullopt);
    };
    QWidget window;
    ManagementTable* table = snugTable(window, p);

    for (int row = 0; row < 2; ++row) {
        for (int b = 0; b < 2; ++b) {
            auto* cell = qobject_cast<TableValue*>(table->cellWidget(row, b));
            ASSERT_NE(cell, nullptr);
            EXPECT_FALSE(cell->valueLine()->isElided()) << cell->valueLine()->fullText().toStdString();
            // Under a style sheet a cell could be drawn in another font than the table's, which is
            // the one used for measuring, and the widths would no longer match.
            EXPECT_EQ(cell->valueLine()->font().pixelSize(), table->font().pixelSize()) << "drawn as measured";
        }
    }
    // The sort header shows its whole text beside its icon.
    auto* sort = table->findChild<QAbstractButton*>(QStringLiteral("table-sort-1"));
    ASSERT_NE(sort, nullptr);
    // The text needs 4 px of gap and 16 px of icon beside it, the 20 that a sortable header adds
    // to its measured width.
    EXPECT_GE(sort->width(), QFontMetrics(sort->font()).horizontalAdvance(sort->text()) + 4 + 16);
    EXPECT_EQ(sort->font().pixelSize(), table->font().pixelSize());
}

QImage headerPicture(ManagementTable* table)
{
    // A change of look or size leaves events behind; they are handled first, so the picture shows
    // the settled header.
    QCoreApplication::processEvents();
    return table->grab(QRect(0, 0, table->width(), table->header()->height() + 1)).toImage();
}

TEST_F(ThemedTable, HeaderAfterAThemeSwitchLooksAsAFreshTableOfThatLook)
{
    ManagementTableParams p = textTable(3);
    p.sortableColumns = {0};
    p.onSort = [](int, std::optional<bool>) {};
    for (const bool toLight : {false, true}) {
        QWidget switched;
        auto* layout = new QVBoxLayout(&switched);
        auto* table = new ManagementTable(p);
        layout->addWidget(table);
        WorkspaceAppearance(!toLight).applyTo(&switched);
        switched.resize(600, 300);
        switched.show();
        // The picture is dropped. It makes the header paint once in the old look, so that anything
        // kept from that painting is there to go stale at the switch.
        headerPicture(table);
        WorkspaceAppearance(toLight).applyTo(&switched);

        QWidget fresh;
        auto* freshLayout = new QVBoxLayout(&fresh);
        auto* freshTable = new ManagementTable(p);
        freshLayout->addWidget(freshTable);
        WorkspaceAppearance(toLight).applyTo(&fresh);
        fresh.resize(600, 300);
        fresh.show();

        const QImage after = headerPicture(table);
        const QImage expected = headerPicture(freshTable);
        EXPECT_EQ(after, expected) << (toLight ? "dark to light" : "light to dark");
        const QPoint inside(table->width() - 20, table->header()->height() / 2);
        // Equal pictures could both be wrong, so one pixel is held against the palette too. It
        // lies 20 px from the right edge at half height, on the bare ground of the last column.
        EXPECT_EQ(after.pixelColor(inside), kitColors(freshTable).surfaceHighest) << (toLight ? "dark to light" : "light to dark");
    }
}

} // namespace
