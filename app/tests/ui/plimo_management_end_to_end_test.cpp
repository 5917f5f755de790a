// The Plimo management module of the whole client against the development
// backend: opened from the sidebar, its chain list loads and a chain is deleted
// with the administrator password.

#include "dev_backend_app.h"

#include "projects/ui/plimo_configuration_view.h"
#include "projects/ui/plimo_management_page.h"

#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/table/management_table.h"

#include "support/dev_backend_projects.h"
#include "support/shown_part.h"
#include "support/test_pictures.h"

#include <QLabel>
#include <QRegularExpression>

using testsupport::shownPart;
using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class PlimoManagementEndToEnd : public testsupport::DevBackendApp {};

} // namespace

// Starts with the models, moves to the chains and deletes one by name, then checks the toast, the
// remaining total and the request that was sent.
TEST_F(PlimoManagementEndToEnd, OpensFromTheSidebarAndDeletesAChain)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:开发管理")) != nullptr; }));
    QTest::mouseClick(shownWidget(QStringLiteral("menu-MENU:开发管理")), Qt::LeftButton);

    projects::PlimoManagementPage* page = nullptr;
    // The lambda fills in the outer pointer as it polls, so the page is ready for use once the
    // wait has succeeded.
    ASSERT_TRUE(waitUntil([&] {
        page = qobject_cast<projects::PlimoManagementPage*>(shownWidget(QStringLiteral("plimo-management-page")));
        return page != nullptr && page->viewModel(projects::PlimoConfigurationKind::models)->data().has_value();
    }));
    // The screen draws the page on the turn after it arrived.
    EXPECT_TRUE(waitUntil([&] { return page->view()->table() && page->view()->table()->params().rowCount == 12; }));

    QTest::mouseClick(page->tabs()->segment(1), Qt::LeftButton);
    auto* chains = page->viewModel(projects::PlimoConfigurationKind::chains);
    // Both the kind and the row count are needed: the table may still show the 12 models just
    // after the tab click, whereas the chains have 3 rows.
    ASSERT_TRUE(waitUntil([&] {
        return page->view()->viewModel().kind() == projects::PlimoConfigurationKind::chains && page->view()->table() &&
               page->view()->table()->params().rowCount == 3;
    }));
    const auto items = chains->items();
    // Stays -1 when the name is not found, which the assertion below catches before the value is
    // used. The position in the items is used directly as the table row, so both must have the
    // same order.
    int row = -1;
    for (int i = 0; i < items.size(); ++i) {
        row = items[i].name() == QStringLiteral("夜间低成本链") ? i : row;
    }
    ASSERT_GE(row, 0);
    // Each row's button has the same object name, so the search starts from the cell of the wanted
    // row. A search from the table could return another chain's button.
    QWidget* remove = page->view()->table()->cellWidget(row, 3)->findChild<QWidget*>(QStringLiteral("row-delete"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());

    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("admin-password-field")) != nullptr; }));
    QWidget* field = shownWidget(QStringLiteral("admin-password-field"));
    QTest::keyClicks(field, QString::fromLatin1(testsupport::kDevPlimoAdminPassword));
    QTest::keyClick(field, Qt::Key_Return);

    auto* toasts = window->findChild<foundation::AppToastHost*>();
    ASSERT_NE(toasts, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return toasts->current() != nullptr && toasts->current()->message() == QStringLiteral("降级链已删除");
    }));
    // The total falls from 3 to 2 and the mutation must be over before the requests are counted.
    ASSERT_TRUE(waitUntil([&] { return chains->data() && chains->data()->total == 2 && !chains->mutating(); }));
    EXPECT_EQ(server.requestsTo("/api/projects/plimo/route-chains/2003/delete").size(), 1u);
    // Unlike an optional grab, this picture is always attempted: without the variable the default
    // picture path is used.
    window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR", testsupport::picturePath(QString())) + "/plimo-end-to-end.png");
}

TEST_F(PlimoManagementEndToEnd, TheModelsKeepTheirColumnWidthsTheirWholeTextsAndTheirActionsInView)
{
    start();
    // The flexible columns share the window's width, so a fixed size is set before the table is
    // drawn to keep the measurements repeatable.
    window->resize(1600, 1000);
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:开发管理")) != nullptr; }));
    QTest::mouseClick(shownWidget(QStringLiteral("menu-MENU:开发管理")), Qt::LeftButton);
    projects::PlimoManagementPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = qobject_cast<projects::PlimoManagementPage*>(shownWidget(QStringLiteral("plimo-management-page")));
        return page != nullptr && page->view()->table() && page->view()->table()->params().rowCount == 12;
    }));
    foundation::ManagementTable* table = page->view()->table();
    testsupport::drainEvents(std::chrono::milliseconds(200));

    // The widths the screen gives: 序号 60, then the flexible ones within their bounds.
    const struct {
        double min;
        double max;
    } bounds[] = {{60, 60}, {120, 1e9}, {100, 260}, {64, 160}, {120, 1e9}, {80, 80}, {80, 80}, {140, 1e9}, {120, 120}, {230, 230}};
    ASSERT_EQ(table->columnWidths().size(), std::size(bounds));
    for (size_t i = 0; i < std::size(bounds); ++i) {
        // The small tolerance absorbs floating-point rounding in the shared-out widths.
        EXPECT_GE(table->columnWidths()[i], bounds[i].min - 1e-6) << "column " << i;
        EXPECT_LE(table->columnWidths()[i], bounds[i].max + 1e-6) << "column " << i;
    }
    int rows = 0;
    for (int row = 0; row < 12; ++row) {
        QWidget* actions = table->cellWidget(row, 8);
        QWidget* attachment = table->cellWidget(row, 6);
        // Rows outside the view may have no cell widget or a hidden one; they are passed over and
        // not counted.
        if (actions == nullptr || !actions->isVisible()) {
            continue;
        }
        ++rows;
        QWidget* remove = actions->findChild<QWidget*>(QStringLiteral("row-delete"));
        ASSERT_NE(remove, nullptr);
        // Sideways, 删除 is whole (rows scrolled out of the view vertically are not looked at).
        const QRect whole(remove->mapTo(window.get(), QPoint(0, 0)), remove->size());
        // Both rectangles are in window coordinates, so a button cut off at the side differs from
        // its whole rectangle in the left or right edge.
        const QRect shown = shownPart(remove, window.get());
        if (shown.height() == whole.height()) {
            EXPECT_EQ(shown.left(), whole.left()) << "row " << row;
            EXPECT_EQ(shown.right(), whole.right()) << "row " << row << ": 删除 is in view";
        }
        // The limits wrap in a narrow column rather than lose digits at its edge.
        auto* label = qobject_cast<QLabel*>(attachment);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->wordWrap());
        const QFontMetrics metrics(label->font());
        // Text can wrap only between words, so each piece must fit the label by itself. Splitting
        // at spaces and the full-width colon turns "A：10 B" into "A", "10" and "B".
        for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("[\\s：]+")), Qt::SkipEmptyParts)) {
            EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << word.toStdString();
        }
    }
    // Without a minimum, the loop would pass even if it had skipped every row.
    EXPECT_GE(rows, 5);

    // A search that leaves one provider keeps the sortable 厂商 header whole.
    auto* search = qobject_cast<QLineEdit*>(shownWidget(QStringLiteral("management-search")));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("o3"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->view()->table() && page->view()->table()->params().rowCount == 1; }));
    testsupport::drainEvents(std::chrono::milliseconds(100));
    // The table is fetched from the view again, so the check does not depend on the earlier
    // pointer outliving the search.
    auto* provider = page->view()->table()->findChild<QAbstractButton*>(QStringLiteral("table-sort-2"));
    ASSERT_NE(provider, nullptr);
    // The button must hold its text and 20 more pixels: a text 28 pixels wide needs a button of at
    // least 48.
    EXPECT_GE(provider->width(), QFontMetrics(provider->font()).horizontalAdvance(provider->text()) + 4 + 16)
        << provider->font().pixelSize() << " px";
}
