// The whole client against the development backend: the demo account opens
// the category page (the ledger opens it from inside; here the workspace's
// navigation does) and sees the tree with the library's icons.

#include "dev_backend_app.h"

#include "finance/ui/catalogues/finance_categories_view.h"

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

class FinanceCategoriesEndToEnd : public testsupport::DevBackendApp {};

TEST_F(FinanceCategoriesEndToEnd, TheDemoAccountOpensTheCategoryPage)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([this] { return workspaceShown(); }));

    QCoro::connect(workspace()->openModule(QStringLiteral("FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT")), root, [] {});
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-categories-view")) != nullptr; }));
    auto* view = qobject_cast<finance::FinanceCategoriesView*>(shownWidget(QStringLiteral("finance-categories-view")));
    ASSERT_TRUE(waitUntil([view] { return view->rows().size() == 5; })) << toast().toStdString();
    EXPECT_EQ(view->rows().first().first.label(), QStringLiteral("普丽摩"));
    // The demo account may edit: every row has its icon selector.
    EXPECT_TRUE(waitUntil([view] {
        return shownWidget(QStringLiteral("category-icon-picker-") + view->rows().first().first.id.value()) != nullptr;
    }));
    EXPECT_EQ(server.requestsTo("/api/finance/icons").size(), 1u);
}

} // namespace
