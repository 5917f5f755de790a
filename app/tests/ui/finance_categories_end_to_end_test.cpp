// The whole client against the development backend: the demo account opens
// the category page (the ledger opens it from inside; here the workspace's
// navigation does) and sees the tree with the library's icons.

#include "dev_backend_app.h"

#include "finance/ui/catalogues/finance_categories_view.h"

using testsupport::drainEvents;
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

namespace {

// A row's icon menu is the innermost layer of the page opened from the
// ledger: one Escape closes the menu alone, the next one the page.
TEST_F(FinanceCategoriesEndToEnd, EscapeWithARowsIconMenuOpenClosesOnlyTheMenu)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    QCoro::connect(workspace()->openModule(QStringLiteral("FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT")), root, [] {});
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-categories-view")) != nullptr; }));
    auto* view = qobject_cast<finance::FinanceCategoriesView*>(shownWidget(QStringLiteral("finance-categories-view")));
    ASSERT_TRUE(waitUntil([view] { return view->rows().size() == 5; })) << toast().toStdString();
    const QString picker = QStringLiteral("category-icon-picker-") + view->rows().first().first.id.value();
    ASSERT_TRUE(waitUntil([&] { return shownWidget(picker) != nullptr; }));
    QWidget* trigger = shownWidget(picker);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    trigger->setFocus(Qt::MouseFocusReason); // as the press on it does on a desktop
    QTest::mouseClick(trigger, Qt::LeftButton, {}, trigger->rect().center());
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-icon-menu")) != nullptr; }));
    ASSERT_TRUE(view->isAncestorOf(QApplication::focusWidget()))
        << "the page keeps the focus; the pop-up has the keys: "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");

    // The pop-up takes the key (it holds the keyboard).
    QTest::keyClick(shownWidget(QStringLiteral("finance-icon-menu")), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-icon-menu")) == nullptr; }));
    drainEvents(std::chrono::milliseconds(100));
    EXPECT_NE(shownWidget(QStringLiteral("finance-categories-view")), nullptr) << "the page stays";

    // A desktop gives the focus back to the trigger as the pop-up closes; offscreen does not.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    shownWidget(picker)->setFocus(Qt::PopupFocusReason);
    QTest::keyClick(shownWidget(picker), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-categories-view")) == nullptr; }))
        << "the next Escape closes the page";
}

} // namespace
