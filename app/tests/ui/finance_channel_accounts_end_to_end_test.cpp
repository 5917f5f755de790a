// The whole client against the development backend: the demo account opens
// the channel accounts page (the ledger opens it from inside; here the
// workspace's navigation does), edits an account in its drawer and sees the
// bill-sync section its rights allow.

#include "dev_backend_app.h"

#include "finance/ui/catalogues/account_editor.h"
#include "finance/ui/catalogues/finance_channel_accounts_view.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"

#include "support/typing.h"

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

class FinanceChannelAccountsEndToEnd : public testsupport::DevBackendApp {};

TEST_F(FinanceChannelAccountsEndToEnd, TheDemoAccountEditsAnAccountAndSeesItsBillSync)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([this] { return workspaceShown(); }));

    QCoro::connect(workspace()->openModule(QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT")), root, [] {});
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-channel-accounts-view")) != nullptr; }));
    auto* view = qobject_cast<finance::FinanceChannelAccountsView*>(
        shownWidget(QStringLiteral("finance-channel-accounts-view")));
    ASSERT_TRUE(waitUntil([view] { return view->table() != nullptr && view->table()->params().rowCount == 8; }))
        << toast().toStdString();
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("channel-account-open-8101")) != nullptr; }));

    // The demo account holds the sync module, so the Alipay drawer shows its configuration.
    QTest::mouseClick(shownWidget(QStringLiteral("channel-account-open-8101")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("alipay-auto-sync")) != nullptr; }));
    auto* editor = qobject_cast<finance::AccountEditor*>(shownWidget(QStringLiteral("channel-account-editor")));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->syncEditable());
    EXPECT_NE(shownWidget(QStringLiteral("credential-file-alipay_root_certificate")), nullptr);

    auto* name = qobject_cast<foundation::AppTextField*>(shownWidget(QStringLiteral("channel-account-short_name")));
    ASSERT_NE(name, nullptr);
    name->lineEdit()->setFocus();
    name->lineEdit()->selectAll();
    testsupport::typeText(name->lineEdit(), QStringLiteral("主收款"));
    QTest::mouseClick(shownWidget(QStringLiteral("channel-account-save")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("channel-account-drawer")) == nullptr; }))
        << toast().toStdString();
    ASSERT_TRUE(waitUntil([this] {
        for (const auto& r : server.requestsTo("/api/finance/channel-accounts/8101")) {
            if (r.method == "PUT") {
                return true;
            }
        }
        return false;
    }));

    // A status switch goes through and the row shows the server's state.
    auto* status = qobject_cast<foundation::AppSwitch*>(shownWidget(QStringLiteral("channel-account-status-8105")));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(waitUntil([status] { return status->isEnabled(); }));
    QTest::mouseClick(status, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] {
        auto* now = qobject_cast<foundation::AppSwitch*>(shownWidget(QStringLiteral("channel-account-status-8105")));
        return now != nullptr && !now->value();
    }));
}

} // namespace
