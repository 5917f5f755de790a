// Renders a framed management page and a confirmation over it in both looks
// to PNGs under the temp directory, for eyeballing; it checks only that the
// pictures were written.
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/dialog/popconfirm.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Builds a six-row table from three company names that repeat by row % 3. The table has no parent
// yet; the layout it is added to gives it one.
QWidget* buildTable()
{
    ManagementTableParams params;
    params.headers = {QStringLiteral("公司名称"), QStringLiteral("编码"), QStringLiteral("状态"), QStringLiteral("操作")};
    const QStringList names{QStringLiteral("杭州云栖科技有限公司"), QStringLiteral("北京星河"), QStringLiteral("深圳南山")};
    // Columns pair with the headers by position, so both lists need the same length and order. The
    // callback holds its own copy of the names because it is used after this function has
    // returned.
    params.columns = {
        TableColumn::growing(150, 260, [names](int row) -> std::optional<QString> { return names[row % 3]; }),
        TableColumn::growing(80, 160), TableColumn::fixed(90), TableColumn::fixed(150)};
    params.rowCount = 6;
    params.rowHeight = 52;
    params.showIndex = true;
    // Receives the widget that stood in the cell before, or null, and hands it on for reuse. Row
    // 4, for example, shows names[1], "C1004" and 启用, while rows 0 and 3 show 停用.
    params.cellBuilder = [names](int row, int column, QWidget* previous) -> QWidget* {
        switch (column) {
        case 0: return TableValue::reuse(previous, names[row % 3]);
        case 1: return TableValue::reuse(previous, QStringLiteral("C%1").arg(1000 + row));
        case 2: return TableValue::reuse(previous, row % 3 == 0 ? QStringLiteral("停用") : QStringLiteral("启用"));
        default: {
            // The buttons do not depend on the row, so an existing pair can be returned unchanged.
            if (previous != nullptr) {
                return previous;
            }
            auto* actions = new QWidget;
            // Constructed on the actions widget, the layout makes the buttons its children, so
            // they are deleted together with it.
            auto* buttons = new QHBoxLayout(actions);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->addWidget(new ActionButton(QStringLiteral("编辑"), [] {}));
            buttons->addWidget(new ActionButton(QStringLiteral("删除"), [] {}, {.type = QStringLiteral("default"), .solid = false, .danger = true, .icon = {}}));
            return actions;
        }
        }
    };
    return new ManagementTable(params);
}

// Assembles the whole page in the light or dark look: toolbar, table and pager in one column,
// framed by a panel with a title and an export button. The caller owns the returned window, and
// everything added to its layouts goes with it.
QWidget* buildPage(bool light)
{
    auto* window = new QWidget;
    WorkspaceAppearance(light).applyTo(window);
    window->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(window);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new ManagementToolbar({.onSearch = [](const QString&) {},
                                             .placeholder = QStringLiteral("搜索公司名称或编码"),
                                             .query = {},
                                             .createLabel = QStringLiteral("添加"),
                                             .onCreate = [] {},
                                             .showSearch = true,
                                             .showSearchButton = true,
                                             .enabled = true,
                                             .leading = {},
                                             .searchKey = QStringLiteral("management-search"),
                                             .maxLength = std::nullopt}));
    column->addWidget(buildTable());
    // Takes up the spare height, so the table stays under the toolbar and the pager sits at the
    // bottom.
    column->addStretch();
    // With 101 entries at 20 per page there are six pages. Page 2 has a neighbour on both sides,
    // so neither step button is drawn at an end of the list.
    column->addWidget(new TablePagination({.page = 2, .pageSize = 20, .total = 101, .busy = false,
                                           .onPageChanged = [](int) {}, .onPageSizeChanged = [](int) {}}));
    auto* title = new QLabel(QStringLiteral("公司管理"));
    outer->addWidget(new WorkPanel(content, title, {new ActionButton(QStringLiteral("导出"), [] {})}));
    window->resize(900, 700);
    return window;
}

// Takes four pictures in each look, eight in all: the bare page, then the page under each of three
// overlays. An overlay is closed with Escape before the next one opens, so that they do not pile
// up in the pictures. Each picture is a grab of the page widget, which includes only the page and
// its child widgets.
TEST(TablePageScreenshot, PageAndConfirmationInBothLooks)
{
    for (bool light : {true, false}) {
        // Declared first in the loop body, so the page outlives the results of the three overlay
        // calls kept below it.
        std::unique_ptr<QWidget> page(buildPage(light));
        page->show();
        // Lets pending layout and show events run, so the grab catches the settled page.
        testsupport::drainEvents();
        const QString stem = testsupport::picturePath(light ? QStringLiteral("corvane-page-light") : QStringLiteral("corvane-page-dark"));
        // save() returns false when the file cannot be written, and the assertion then ends the
        // test for both looks.
        ASSERT_TRUE(page->grab().save(stem + QStringLiteral(".png")));
        auto confirm = confirmAction(page.get(), QStringLiteral("确定删除公司“杭州云栖科技有限公司”吗？删除后不可恢复。"));
        testsupport::drainEvents();
        ASSERT_TRUE(page->grab().save(stem + QStringLiteral("-confirm.png")));
        // The key goes to whichever widget holds the focus, so the dialog must have taken it
        // during the drain above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        testsupport::drainEvents();

        auto password = showAdminPasswordDialog(page.get());
        testsupport::drainEvents();
        // Typing first means the picture shows the field filled in. The field is looked up by
        // object name, so the name here has to match the dialog's.
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("admin-password-field")), QStringLiteral("1234"));
        ASSERT_TRUE(page->grab().save(stem + QStringLiteral("-password.png")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        testsupport::drainEvents();

        // Searches the whole tree below the page and takes the last action button as the anchor
        // for the small confirmation. last() needs a non-empty list, so the page must keep at
        // least one such button.
        auto* remove = page->findChildren<ActionButton*>().last();
        auto pop = showPopconfirm(remove, QStringLiteral("确定删除收支分类“餐饮”（FOOD）吗？"), QStringLiteral("确认删除"));
        testsupport::drainEvents();
        ASSERT_TRUE(page->grab().save(stem + QStringLiteral("-popconfirm.png")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        testsupport::drainEvents();
    }
    testsupport::drainEvents(); // the last confirmation, gone with its page, still answers its caller
}

} // namespace
