// The Plimo management module of the whole client against the development
// backend: opened from the sidebar, its chain list loads and a chain is deleted
// with the administrator password.

#include "dev_backend_app.h"

#include "projects/ui/plimo_configuration_view.h"
#include "projects/ui/plimo_management_page.h"

#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/table/management_table.h"

#include "support/dev_backend_projects.h"
#include "support/test_pictures.h"

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

class PlimoManagementEndToEnd : public testsupport::DevBackendApp {};

} // namespace

TEST_F(PlimoManagementEndToEnd, OpensFromTheSidebarAndDeletesAChain)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:开发管理")) != nullptr; }));
    QTest::mouseClick(shownWidget(QStringLiteral("menu-MENU:开发管理")), Qt::LeftButton);

    projects::PlimoManagementPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = qobject_cast<projects::PlimoManagementPage*>(shownWidget(QStringLiteral("plimo-management-page")));
        return page != nullptr && page->viewModel(projects::PlimoConfigurationKind::models)->data().has_value();
    }));
    // The screen draws the page on the turn after it arrived.
    EXPECT_TRUE(waitUntil([&] { return page->view()->table() && page->view()->table()->params().rowCount == 12; }));

    QTest::mouseClick(page->tabs()->segment(1), Qt::LeftButton);
    auto* chains = page->viewModel(projects::PlimoConfigurationKind::chains);
    ASSERT_TRUE(waitUntil([&] {
        return page->view()->viewModel().kind() == projects::PlimoConfigurationKind::chains && page->view()->table() &&
               page->view()->table()->params().rowCount == 3;
    }));
    const auto items = chains->items();
    int row = -1;
    for (int i = 0; i < items.size(); ++i) {
        row = items[i].name() == QStringLiteral("夜间低成本链") ? i : row;
    }
    ASSERT_GE(row, 0);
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
    ASSERT_TRUE(waitUntil([&] { return chains->data() && chains->data()->total == 2 && !chains->mutating(); }));
    EXPECT_EQ(server.requestsTo("/api/projects/plimo/route-chains/2003/delete").size(), 1u);
    window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR", testsupport::picturePath(QString())) + "/plimo-end-to-end.png");
}
