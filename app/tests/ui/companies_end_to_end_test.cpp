// The whole client against the development backend: the demo account opens
// the companies from the sidebar, adds a company and opens a module for one.

#include "dev_backend_app.h"

#include "tenancy/ui/tenants/tenants_view.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/picker/menu_selector.h"
#include "foundation/ui/table/management_toolbar.h"

#include "support/typing.h"

#include <QLabel>
#include <QLineEdit>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// Both helpers look widgets up by object name at the moment of the call, so a page that is rebuilt
// between two steps leaves no stale pointer behind.
class CompaniesEndToEnd : public testsupport::DevBackendApp {
protected:
    // Null while the page is not shown or is of another type, which lets the waits below poll it.
    static tenancy::TenantsView* view()
    {
        return qobject_cast<tenancy::TenantsView*>(shownWidget(QStringLiteral("tenants-view")));
    }
    // Waits until the widget is shown and enabled, since most targets appear after a reply from
    // the backend. A failed assertion leaves this helper, not the test that called it.
    static void click(const QString& name)
    {
        QWidget* w = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (w = shownWidget(name)) != nullptr && w->isEnabled(); })) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

TEST_F(CompaniesEndToEnd, TheDemoAccountAddsACompanyAndOpensAModule)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);

    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:系统管理")) != nullptr; }));
    QWidget* menu = shownWidget(QStringLiteral("menu-MENU:系统管理"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("workspace-level2")) != nullptr; }));
    // The companies page may open by itself with the menu. It gets half a second for that, and is
    // otherwise chosen by name.
    if (!waitUntil([] { return view() != nullptr; }, std::chrono::milliseconds(500))) {
        chooseModule(QStringLiteral("公司管理"));
    }
    // Here and below, the toast's text goes into the failure message, so an error the client
    // showed is seen in the test's output.
    ASSERT_TRUE(waitUntil([] { return view() != nullptr; })) << toast().toStdString();
    // A row on screen shows that the list has loaded, not just the page around it. The same
    // company gets its module below.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("tenant-row-20100")) != nullptr; })) << toast().toStdString();

    // Add a company with its first administrator and see the account made.
    QTest::mouseClick(view()->findChild<foundation::ManagementToolbar*>()->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("edit-name")) != nullptr; }));
    auto* name = qobject_cast<foundation::AppTextField*>(shownWidget(QStringLiteral("edit-name")));
    name->lineEdit()->setFocus();
    testsupport::typeText(name->lineEdit(), QStringLiteral("海河之星文化"));
    auto* nickname = qobject_cast<foundation::AppTextField*>(shownWidget(QStringLiteral("edit-nickname")));
    nickname->lineEdit()->setFocus();
    testsupport::typeText(nickname->lineEdit(), QStringLiteral("周敏"));
    click(QStringLiteral("editor-save"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("created-account-dialog")) != nullptr; })) << toast().toStdString();
    // The test typed no username; this one comes with the account that saving created.
    EXPECT_EQ(qobject_cast<QLabel*>(shownWidget(QStringLiteral("created-account-username")))->text(),
              QStringLiteral("admin19000"));
    click(QStringLiteral("created-account-confirm"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("created-account-dialog")) == nullptr; }));
    // The total is the one after the addition, so it depends on the companies the backend starts
    // with.
    EXPECT_EQ(view()->viewModel()->data()->total, 27);

    // Open 企业邮箱 for good for the first customer company.
    click(QStringLiteral("tenant-modules-20100"));
    // The groups open from the outside in, because the inner one's button can be clicked once its
    // parent is expanded.
    click(QStringLiteral("module-expand-MENU:团队协作"));
    click(QStringLiteral("module-expand-MENU:团队协作:沟通"));
    click(QStringLiteral("module-open-60001"));
    click(QStringLiteral("app-date-shortcut-永久"));
    click(QStringLiteral("app-date-time-confirm"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("module-status-60001")) != nullptr; })) << toast().toStdString();
    // The same address may have been asked more than once, so the loop keeps the last body.
    // Without any request it stays empty and the comparison fails. The shortcut 永久 has to arrive
    // as a null end, not as a far-off date.
    std::string body;
    for (const auto& request : server.requestsTo("/api/platform/tenants/20100/entitlements/60001")) {
        body = request.body;
    }
    EXPECT_EQ(body, R"({"status":"ENABLED","starts_at":null,"expires_at":null})");
    // A picture is written just when the variable names a folder; events run for 300 ms first so
    // that the window can settle.
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        testsupport::drainEvents(std::chrono::milliseconds(300));
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/company-grants.png");
    }
}

} // namespace
