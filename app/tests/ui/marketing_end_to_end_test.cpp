// The whole client against the development backend: the demo account opens
// growth marketing from the sidebar and pays out a withdraw request.

#include "dev_backend_app.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_count_badge.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// Climbs from the named badge widget through its parents, itself included, until one casts to
// AppCountBadge, because the count sits on that widget. A badge that is not shown gives 0, so the
// waits for 5 and 4 cannot be met by a missing one.
int sidebarCount()
{
    for (QWidget* w = shownWidget(QStringLiteral("menu-badge-MENU:增长营销")); w != nullptr; w = w->parentWidget()) {
        if (auto* badge = qobject_cast<foundation::AppCountBadge*>(w)) {
            return badge->count();
        }
    }
    return 0;
}

// Compares the whole text, line breaks included, so an account and its channel line must be given
// together. Labels that exist but are hidden do not count.
bool labelShown(QWidget* within, const QString& text)
{
    for (auto* label : within->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text) {
            return true;
        }
    }
    return false;
}

class MarketingEndToEnd : public testsupport::DevBackendApp {};

TEST_F(MarketingEndToEnd, TheDemoAccountPaysOutAWithdrawRequest)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);

    // The starting count must be settled before anything is paid: the later wait for 4 proves the
    // payout only because the badge stood at 5 here.
    ASSERT_TRUE(waitUntil([] { return sidebarCount() == 5; })) << sidebarCount();
    QWidget* menu = shownWidget(QStringLiteral("menu-MENU:增长营销"));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("withdraw-kol-70001")) != nullptr; })) << toast().toStdString();
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        testsupport::drainEvents(std::chrono::milliseconds(300));
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/marketing-workspace.png");
    }

    auto* withdraw = qobject_cast<foundation::AppButton*>(shownWidget(QStringLiteral("withdraw-kol-70001")));
    ASSERT_NE(withdraw, nullptr);
    EXPECT_EQ(withdraw->toolTip(), QStringLiteral("提现申请 3 笔"));
    QTest::mouseClick(withdraw, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("withdraw-request-approve-90001")) != nullptr; }));
    QWidget* dialog = shownWidget(QStringLiteral("marketing-withdraw-requests-dialog"));
    ASSERT_NE(dialog, nullptr);
    // Alipay, e-mail and WeChat accounts together: the general headers and channel lines.
    EXPECT_TRUE(labelShown(dialog, QStringLiteral("收款账号")));
    EXPECT_TRUE(labelShown(dialog, QStringLiteral("13800138000\n支付宝")));

    QTest::mouseClick(shownWidget(QStringLiteral("withdraw-request-approve-90001")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("admin-password-field")) != nullptr; }));
    QTest::keyClicks(shownWidget(QStringLiteral("admin-password-field")), QStringLiteral("123456"));
    QTest::keyClick(shownWidget(QStringLiteral("admin-password-field")), Qt::Key_Return);

    // The dialog found before the password step is searched again, so the request's new state has
    // to appear in the same dialog, which must outlive the password prompt.
    ASSERT_TRUE(waitUntil([&] { return labelShown(dialog, QStringLiteral("打款中...")); })) << toast().toStdString();
    EXPECT_EQ(shownWidget(QStringLiteral("withdraw-request-approve-90001")), nullptr);
    ASSERT_TRUE(waitUntil([] { return sidebarCount() == 4; })) << sidebarCount();
    // Read only after the badge has dropped, when the decision has been answered. The size check
    // guards the index below, and the body is compared as text, so key order and spacing matter.
    const auto decisions = server.requestsTo("/api/growth-marketing/plimo/withdraw-tasks/90001/decision");
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].body, R"({"approve":true,"admin_password":"123456"})");
    // Success raises no toast; the changed row and the badge are the only signs of it.
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/marketing-withdraw.png");
    }
}

} // namespace
