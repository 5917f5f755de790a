// Renders a management page in both looks to PNGs under the temp directory,
// for eyeballing; it checks only that the pictures were written.
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Returns a page without a parent, which the caller must delete. Its content is fixed sample data
// worked out from the row number, so each run shows the same table.
QWidget* buildPage(bool light)
{
    auto* page = new QWidget;
    WorkspaceAppearance(light).applyTo(page);
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    // The window colour is put on top of whatever palette the appearance left, so this has to come
    // after applyTo(). Auto-fill then paints the page with it.
    p.setColor(QPalette::Window, light ? QColor(0xE8, 0xE8, 0xE8) : QColor(0x18, 0x18, 0x18));
    page->setPalette(p);
    auto* layout = new QVBoxLayout(page);
    ManagementTableParams params;
    params.headers = {QStringLiteral("公司名称"), QStringLiteral("编码"), QStringLiteral("联系人"),
                      QStringLiteral("状态"), QStringLiteral("操作")};
    const QStringList names{QStringLiteral("杭州云栖科技有限公司"), QStringLiteral("北京星河"),
                            QStringLiteral("上海浦东新区一家名字特别特别长的贸易有限公司"), QStringLiteral("深圳南山")};
    // One entry for each of the five headers, in the same order. The first two also get a function
    // returning a row's text, which matches what cellBuilder shows in that column. The names are
    // captured by value because these functions outlive the local list.
    params.columns = {
        TableColumn::growing(150, 260, [names](int row) -> std::optional<QString> { return names[row % 4]; }),
        TableColumn::growing(80, 160, [](int row) -> std::optional<QString> { return QStringLiteral("C%1").arg(1000 + row); }),
        TableColumn::growing(100), TableColumn::fixed(90), TableColumn::fixed(120)};
    params.rowCount = 12;
    params.rowHeight = 52;
    params.showIndex = true;
    // Column 1 is marked as sorted downwards for the picture only: the handler is empty and the
    // cells follow the row number, from C1000 to C1011.
    params.sortableColumns = {1};
    params.sortColumnIndex = 1;
    params.sortAscending = false;
    params.onSort = [](int, std::optional<bool>) {};
    params.rowDisabled = [](int row) { return row == 2; };
    // Each call may be handed the widget that filled the cell before, or null. Text cells pass it
    // on to TableValue::reuse(), and the last column keeps its button and makes one only when
    // there is none. With four names, the very long one falls on rows 2, 6 and 10.
    params.cellBuilder = [names](int row, int column, QWidget* previous) -> QWidget* {
        switch (column) {
        case 0: return TableValue::reuse(previous, names[row % 4]);
        case 1: return TableValue::reuse(previous, QStringLiteral("C%1").arg(1000 + row));
        case 2: return TableValue::reuse(previous, QStringLiteral("张三"), QStringLiteral("138 0000 %1").arg(1000 + row));
        // Rows 0, 3, 6 and 9 read as stopped. This is independent of rowDisabled, which picks row
        // 2 alone.
        case 3: return TableValue::reuse(previous, row % 3 == 0 ? QStringLiteral("停用") : QStringLiteral("启用"));
        default: return previous != nullptr ? previous : new QPushButton(QStringLiteral("编辑"));
        }
    };
    layout->addWidget(new ManagementTable(params));
    layout->addStretch();
    page->resize(900, 640);
    return page;
}

TEST(KitScreenshot, ManagementPageInBothLooks)
{
    for (bool light : {true, false}) {
        // The page has no parent, so the pointer deletes it at the end of each round, before the
        // other look is built.
        std::unique_ptr<QWidget> page(buildPage(light));
        page->show();
        const QString path =
            testsupport::picturePath(light ? QStringLiteral("corvane-table-light.png") : QStringLiteral("corvane-table-dark.png"));
        ASSERT_TRUE(page->grab().save(path));
    }
}

} // namespace
